// Started by the tests through the add-in's buttons: appends its file name and its parameter
// text to the file TAVRIN_PROBE_LOG names, one line per start.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const QString name = QFileInfo(args.takeFirst()).fileName();
    QFile log(qEnvironmentVariable("TAVRIN_PROBE_LOG"));
    if (!log.open(QIODevice::Append)) return 1;
    log.write((name + QLatin1Char('|') + args.join(QLatin1Char(' ')) + QLatin1Char('\n')).toUtf8());
    return 0;
}
