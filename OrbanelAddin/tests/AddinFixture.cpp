/*
 * Prepares the registration, button entries and probe programs for a test and collects what the
 * probes log. The constructor must come first, as it names the log and registers the library.
 * After that, entry installs a probe and describes it, writeEntries stores the description, and
 * waitForStarts polls the log once the add-in has acted.
 */
#include "AddinFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include "platform/com/InprocServer.h"
#include "platform/win/Registry.h"

using namespace platform::win;

AddinFixture::AddinFixture() {
    m_log = folder.filePath(QStringLiteral("starts.log"));
    // Started programs inherit the environment, so the log path must be set before any probe runs.
    qputenv("TAVRIN_PROBE_LOG", QFile::encodeName(m_log));
    EXPECT_EQ(platform::com::RegisterServerLibrary(libraryPath(), true), platform::com::S_OK);
}

QString AddinFixture::libraryPath() { return QStringLiteral(TAVRIN_ADDIN_LIBRARY); }

QString AddinFixture::installProbe(const QByteArray& name) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    // QFile::copy does not overwrite, so a second entry with the same name reuses the installed
    // probe.
    if (!QFile::exists(path)) {
        EXPECT_TRUE(QFile::copy(QStringLiteral(TAVRIN_ADDIN_PROBE), path));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

ButtonEntry AddinFixture::entry(const QByteArray& name, std::optional<QByteArray> cmdLine) {
    return {name, name + " caption", name + " tip", QFile::encodeName(installProbe(name)),
            std::move(cmdLine)};
}

void AddinFixture::writeEntries(const std::vector<ButtonEntry>& entries) {
    for (const ButtonEntry& e : entries) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orbanel Atl\\" + e.key, &key),
                  ERROR_SUCCESS);
        const auto set = [&](const char* name, const QByteArray& value) {
            // The closing zero is part of the stored size: "face" is written as 5 bytes.
            const QByteArray data = value + '\0';
            ASSERT_EQ(RegSetValueExA(key, name, REG_SZ, data.constData(), DWORD(data.size())), ERROR_SUCCESS);
        };
        set("Icon", "face");
        set("Caption", e.caption);
        if (!e.toolTip.isEmpty()) set("ToolTip", e.toolTip);
        set("ExeName", e.exeName);
        // An empty command line is written and differs from none, because the add-in tests only
        // whether the value exists.
        if (e.cmdLine) set("CmdLine", *e.cmdLine);
        RegCloseKey(key);
    }
}

QStringList AddinFixture::waitForStarts(int count, int milliseconds) const {
    QDeadlineTimer deadline(milliseconds);
    QStringList lines;
    // The log is read at least once, even with a timeout of 0. Each pass replaces the lines, so on
    // expiry the last ones read are returned.
    do {
        QFile log(m_log);
        if (log.open(QIODevice::ReadOnly)) {
            lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (lines.size() >= count) break;
        }
        QCoreApplication::processEvents();
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    // Probes are separate processes and may log in any order; sorting gives tests a fixed one.
    lines.sort();
    return lines;
}
