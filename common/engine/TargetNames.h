// The names under which an attachment is saved: the target folder with its sub-folder levels,
// the new file name with its collision counter, and the entry and archive names of a zip save.
// Every limit counts UTF-16 units. No value, rule token or attachment name can make a name
// that leaves the target folder: separators are removed from every part, and a name that
// would be "." or ".." becomes "{_}".
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include "common/engine/RenamingInstance.h"

constexpr int kMaxFolderPathLength = 240;
constexpr int kShortenedFolderPathLength = 236;
constexpr int kMaxFullPathLength = 255;

// What a rule says about the target folder.
struct FolderTemplate {
    int createSubFolders = 0;
    QString targetFolder;
    QString dateFormat;
    QStringList subFolderVariables;
};

// What a rule says about the new name.
struct NameTemplate {
    int renamingMode = 0;
    QStringList nameVariables;
    QString dateFormat;
};

// The one door of every path the engine writes under a rule's target folder: `path` cleaned,
// when it lies inside `root` (compared with root + "/", so "/out-x" is not inside "/out") and no
// level below the root, the path's own place included, is a symbolic link, dangling or not. A
// link planted there would redirect the write; the root itself and what lies above it are the
// user's. Empty when that does not hold.
QString ConfinedTargetPath(const QString& root, const QString& path);

// The root under which `path` was made from a rule's target folder: the folder itself (its end
// as BuildTargetFolder trims it), or, when a long path was cut inside it, the deepest of its
// levels that the path keeps whole.
QString TargetRootOf(const QString& targetFolder, const QString& path);

// A rule's token made fit to stand inside a name.
QString CleanToken(const QString& token);

// The target folder path, its directories made; empty when no usable folder could be made
// (too long even with the folder token, a path without "/", or one that ConfinedTargetPath
// refuses). With `madeThisRun`, a folder already made and confined in it is not made or
// looked at again, and one made now is added.
QString BuildTargetFolder(const FolderTemplate& rule, const RenamingValues& values,
                          const QString& folderToken, QSet<QString>* madeThisRun = nullptr);

enum class NewNameResult {
    Built,      // `name` holds the name to save under
    Skip,       // the file exists and the rule says not to save it; `name` is empty
    Exhausted,  // no free numbered name within the counter's bound; `name` is empty
};

// The new file name in `folderPath` for the attachment `values.fileName`.
NewNameResult BuildNewName(const QString& folderPath, const NameTemplate& rule, const QString& counterFormat,
                           int ifFileExists, const RenamingValues& values, const QString& fileToken,
                           QString& name);

// Numbers `name` from `counterStart` until folder + "/" + name + counter + extension is free,
// shortening the name when the path would pass 255 units. On success `name` ends with the
// counter; false (and `name` as far as it was shortened) when no free name could be found.
bool MakeUniqueName(const QString& folderPath, int counterStart, const QString& counterFormat, QString& name,
                    const QString& extension);

// The entry name inside a zip archive: 7-bit, no counter (the archiver numbers duplicates).
// `itemExtension` is the work item's own extension field.
QString BuildZippedEntryName(const QString& folderPath, const NameTemplate& rule,
                             const QString& itemExtension, const RenamingValues& values,
                             const QString& fileToken);

// The archive's name, without ".zip", from one template variable.
QString BuildZipName(const QString& variableName, const QString& zipToken, const QString& folderPath,
                     const QString& datePattern, const RenamingValues& values);

// Numbers an archive base name as the archiver numbers entries (blanks of the number made
// "0") until folder + "/" + base + counter + ".zip" is free. `counter` comes in as the first
// number to try and goes out as the one used. False when no free name could be found.
bool MakeUniqueArchiveName(QString& base, const QString& counterFormat, const QString& folderPath,
                           int& counter);
