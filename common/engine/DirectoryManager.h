// Makes every level of a folder path, outermost first, before anything is written into it.
// Levels the system refuses go unnoticed here: whoever writes into the folder finds out.
#pragma once

#include <QString>
#include <QStringList>

class CDirectoryManager {
public:
    virtual ~CDirectoryManager() = default;

    // False only for an empty path or one without any "/"; true otherwise, whatever the
    // system answered for each level.
    bool CreateDirectoryPath(QString path);

    // The folders CreateDirectoryPath asks for, in order: the leading "/" run kept in front of
    // the first level, then each level joined with "/" (a final "/" asks for the last level
    // once more, with the "/"). Empty for a path that is refused.
    static QStringList LevelsOf(const QString& path);
};
