/*
 * Reads a folder path by its "\" separators: "Inbox\Projects\" counts 2 levels, so GetPathLevel
 * answers for n 0 and 1.
 */
#include "common/engine/FolderPathLevels.h"

int CountPathLevels(const QString& path) {
    const qsizetype first = path.indexOf(QLatin1Char('\\'));
    if (first < 1) return 0;
    return int(path.count(QLatin1Char('\\')));
}

QString GetPathLevel(const QString& path, int n) {
    if (n < 0) return {};
    qsizetype start = 0;
    qsizetype end = path.indexOf(QLatin1Char('\\'), 1);
    for (int level = 0; level < n && end >= 0; ++level) {
        start = end + 1;
        end = path.indexOf(QLatin1Char('\\'), start);
    }
    // Text after the last "\" is not a level.
    if (end < 0) return {};
    return path.mid(start, end - start);
}
