/*
 * Builds the growing prefixes of a path and asks for each in turn, because QDir::mkdir makes one
 * level and needs its parent to exist.
 */
#include "common/engine/DirectoryManager.h"

#include <QDir>

QStringList CDirectoryManager::LevelsOf(const QString& path) {
    if (path.isEmpty() || !path.contains(QLatin1Char('/'))) return {};
    qsizetype start = 0;
    while (start < path.size() && path.at(start) == QLatin1Char('/')) ++start;
    const QString prefix = path.left(start);
    const QStringList parts = path.mid(start).split(QLatin1Char('/'));
    QStringList levels;
    QString current;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // "//a/b/c" gives "//a", "//a/b" and "//a/b/c"; a path of slashes alone gives no level.
        current = i == 0 ? prefix + parts.at(0) : current + QLatin1Char('/') + parts.at(i);
        if (current == prefix) continue;  // the root itself
        levels.append(current);
    }
    return levels;
}

bool CDirectoryManager::CreateDirectoryPath(QString path) {
    if (path.isEmpty() || !path.contains(QLatin1Char('/'))) return false;
    QDir dir;
    for (const QString& level : LevelsOf(path)) dir.mkdir(level);  // answers are not examined
    return true;
}
