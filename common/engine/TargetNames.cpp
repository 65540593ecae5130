/*
 * Works out where an attachment is saved and under which name, including the names of zip archives
 * and of the entries inside them. BuildTargetFolder joins, shortens, checks and creates the
 * folder; the name builders take a folder path because its length counts towards the full path
 * limit. They clean the template values, shorten what is too long and, for files and archives, try
 * counters until a name is free on disk. The name builders create no files. Failure shows as an
 * empty folder path, a false result or a NewNameResult other than Built.
 */
#include "common/engine/TargetNames.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/control/CounterFormat.h"
#include "common/engine/DirectoryManager.h"
#include "common/engine/NameCleaning.h"

namespace {

// A symbolic link counts as a file, a dangling one too: a name it holds is never free. One
// look at the name itself tells both; the counters probe many names per attachment.
bool exists(const QString& path) {
    // Text after a null character would be lost in the C string given to lstat, and a different
    // path would be examined.
    if (path.isEmpty() || path.contains(QChar(0))) return false;  // names no file
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

void removeTrailing(QString& text, QChar c) {
    while (text.endsWith(c)) text.chop(1);
}

// Dots and blanks are stripped in turn because removing one can uncover the other: "docs . ./"
// loses the slash, then a dot, a blank, a dot and a blank, and ends as "docs".
void trimFolderEnd(QString& path) {
    removeTrailing(path, QLatin1Char('/'));
    TrimTrailingWhiteSpace(path);
    while (path.endsWith(QLatin1Char('.'))) {
        removeTrailing(path, QLatin1Char('.'));
        TrimTrailingWhiteSpace(path);
    }
}

// The values of the variables, each cleaned by `clean`, joined with one blank.
QString joinedValues(const QStringList& variables, const RenamingValues& values, const QString& datePattern,
                     QString (*clean)(const QString&)) {
    QString joined;
    for (qsizetype i = 0; i < variables.size(); ++i) {
        if (i > 0) joined += QLatin1Char(' ');
        joined += clean(TemplateValue(variables.at(i), values, datePattern));
    }
    return joined;
}

void cleanNamePart(QString& text) {
    RemoveReservedChars(text);
    RemoveControlChars(text);
}

// Stricter than cleanNamePart, which it includes; used for archive names and for the names inside
// archives.
void cleanEntryPart(QString& text) {
    text = RemoveInvalidFileNameChars(text);
    cleanNamePart(text);
}

}  // namespace

QString CleanToken(const QString& token) {
    QString text = token;
    cleanNamePart(text);
    return text;
}

// Finds the deepest level of the target folder that still contains the path. Normally that is the
// target folder itself, but a shortened path may have been cut inside it: for target "/data/out"
// and path "/data/ouX1" the result is "/data".
QString TargetRootOf(const QString& targetFolder, const QString& path) {
    QString folder = targetFolder;
    trimFolderEnd(folder);
    const QString root = QDir::cleanPath(QFileInfo(folder.trimmed()).absoluteFilePath());
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (qsizetype at = root.size(); at > 0; at = root.lastIndexOf(QLatin1Char('/'), at - 1)) {
        const QString level = root.left(at);
        // The added slash makes the match end at a whole level, so "/data/out2" does not count as
        // lying in "/data/out".
        if (full == level || full.startsWith(level + QLatin1Char('/'))) return level;
    }
    return QStringLiteral("/");
}

// Gives the cleaned absolute path, or an empty string if it lies outside the root or passes
// through a symbolic link below it. Cleaning resolves ".." before the comparison, so
// "/data/../etc" is compared as "/etc". The root and the levels above it are not tested for links.
QString ConfinedTargetPath(const QString& root, const QString& path) {
    if (root.isEmpty() || path.isEmpty()) return {};
    const QString base = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (full == base) return full;
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!full.startsWith(prefix)) return {};
    // Tests each level below the root, and the whole path when the index reaches its end. For root
    // "/data" and path "/data/a/b" these are "/data/a" and "/data/a/b". Levels that do not exist
    // yet pass, so the test also works before the folders are made.
    for (qsizetype at = prefix.size(); at <= full.size(); ++at) {
        if (at < full.size() && full.at(at) != QLatin1Char('/')) continue;
        if (QFileInfo(full.left(at)).isSymLink()) return {};
    }
    return full;
}

// The result is empty if the path stays too long, leaves its root, meets a link or cannot be
// created. The set of folders already made may be null; then every call does the full work.
QString BuildTargetFolder(const FolderTemplate& rule, const RenamingValues& values,
                          const QString& folderToken, QSet<QString>* madeThisRun) {
    QString path = rule.targetFolder;
    if (rule.createSubFolders == 1) {
        for (const QString& variable : rule.subFolderVariables)
            path += QLatin1Char('/') +
                    FitNameBytes(CleanSubFolderLevel(TemplateValue(variable, values, rule.dateFormat)),
                                 QString());
    }
    trimFolderEnd(path);
    // The token is added after the cut, so the result can still exceed the limit; the length is
    // tested again further down.
    if (path.size() > kMaxFolderPathLength) {
        path = LeftUnits(path, kShortenedFolderPathLength);
        removeTrailing(path, QLatin1Char('/'));
        path += CleanToken(folderToken);
        // The cut may end inside a level that begins with dots; alone it would name a parent.
        const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        if (last == QLatin1String(".") || last == QLatin1String("..")) path += kEmptyValueText;
    }
    if (path.size() > kMaxFolderPathLength) return QString();
    // A level that is a link is refused before anything is made below it, and once more after
    // the levels were made.
    const QString root = TargetRootOf(rule.targetFolder, path.trimmed());
    // The root is part of the key, so a path made under one root is not taken as checked under
    // another. An entry is added only after creation and both link checks, and a hit skips all
    // three.
    const QString made = root + QLatin1Char('\n') + path;
    if (madeThisRun && madeThisRun->contains(made)) return path.trimmed();
    if (ConfinedTargetPath(root, path.trimmed()).isEmpty()) return QString();
    if (!CDirectoryManager().CreateDirectoryPath(path)) return QString();
    if (ConfinedTargetPath(root, path.trimmed()).isEmpty()) return QString();
    if (madeThisRun) madeThisRun->insert(made);
    return path.trimmed();
}

// On success the name includes its counter suffix. Any shortening carries over to the following
// numbers, and on failure the name may be left shortened without a suffix.
bool MakeUniqueName(const QString& folderPath, int counterStart, const QString& counterFormat, QString& name,
                    const QString& extension) {
    for (int n = counterStart; n <= kMaxCounter; ++n) {
        const QString suffix = FormatCounter(counterFormat, n);
        QString candidate = folderPath + QLatin1Char('/') + name + suffix + extension;
        if (candidate.size() > kMaxFullPathLength) {
            // Only the name gives way; suffix and extension stay whole. If the path is 3
            // characters too long, the name loses 3, and if it has no more than 3 the search ends.
            const qsizetype excess = candidate.size() - kMaxFullPathLength;
            if (excess >= name.size()) return false;
            name = LeftUnits(name, name.size() - excess);
        }
        // The byte limit applies to the whole file name, so suffix and extension are counted too.
        // The candidate must be rebuilt afterwards, as the name may have changed.
        name = FitNameBytes(name, suffix + extension);
        if (name.isEmpty()) return false;
        candidate = folderPath + QLatin1Char('/') + name + suffix + extension;
        if (!exists(candidate)) {
            name += suffix;
            return true;
        }
    }
    return false;
}

NewNameResult BuildNewName(const QString& folderPath, const NameTemplate& rule, const QString& counterFormat,
                           int ifFileExists, const RenamingValues& values, const QString& fileToken,
                           QString& name) {
    // Cleared first, so the name is empty whenever the result is Skip or Exhausted.
    name.clear();
    const SplitName split = SplitAtLastDot(values.fileName);
    QString base = split.base;
    QString extension = split.extension;
    if (rule.renamingMode != 0 && !rule.nameVariables.isEmpty())
        base = joinedValues(rule.nameVariables, values, rule.dateFormat, CleanFileNamePart);
    // Falls back to the attachment's own name when the template gives nothing.
    if (base.isEmpty()) base = split.base;
    cleanNamePart(base);
    // A name made only of reserved characters would otherwise read as "exists, do not save".
    if (base.isEmpty()) base = kEmptyValueText;
    cleanNamePart(extension);

    if (folderPath.size() + 1 + base.size() + extension.size() > kMaxFullPathLength) {
        const QString token = CleanToken(fileToken);
        // Leaves room for folder, slash, token and extension in 255 characters. With a folder of
        // 200, a token of 6 and an extension of 4, the base keeps 44: 200 + 1 + 44 + 6 + 4 = 255.
        // At least one character is always asked for.
        const qsizetype keep =
            std::max<qsizetype>(1, 254 - extension.size() - token.size() - folderPath.size());
        base = LeftUnits(base, keep);
        // As part of the extension, the token survives the byte fitting below, and a counter is
        // placed in front of it.
        extension = token + extension;
    }
    base = base.trimmed();
    extension = extension.trimmed();
    // The extension is kept whole; the base gives way to fit the file system's byte limit.
    if (const QString fitted = FitNameBytes(base, extension); !fitted.isEmpty()) base = fitted.trimmed();
    if (GuardDotName(base + extension) != base + extension) {
        base = kEmptyValueText;
        extension.clear();
    }

    if (exists(folderPath + QLatin1Char('/') + base + extension)) {
        // With 0 a counter is tried from 1 upwards and with 1 the attachment is skipped; any other
        // value keeps the name that is already taken.
        if (ifFileExists == 0) {
            if (!MakeUniqueName(folderPath, 1, counterFormat, base, extension))
                return NewNameResult::Exhausted;
        } else if (ifFileExists == 1) {
            return NewNameResult::Skip;
        }
    }
    TrimTrailingWhiteSpace(base);
    name = base + extension;
    return NewNameResult::Built;
}

QString BuildZippedEntryName(const QString& folderPath, const NameTemplate& rule,
                             const QString& itemExtension, const RenamingValues& values,
                             const QString& fileToken) {
    // Without an item extension the whole file name is the base, dots included, and nothing is
    // split off.
    SplitName split =
        itemExtension.isEmpty() ? SplitName{values.fileName, QString()} : SplitAtLastDot(values.fileName);
    QString base = split.base;
    QString extension = split.extension;
    if (rule.renamingMode != 0 && !rule.nameVariables.isEmpty())
        base = joinedValues(rule.nameVariables, values, rule.dateFormat, CleanSubFolderLevel);
    if (base.isEmpty()) base = split.base;
    cleanEntryPart(base);
    if (base.isEmpty()) base = kEmptyValueText;
    cleanEntryPart(extension);

    const qsizetype length = folderPath.size() + 1 + base.size() + extension.size();
    if (length > kMaxFullPathLength) {
        QString token = fileToken;
        cleanEntryPart(token);
        // The token's own length is included, so the result meets the limit exactly. If the path
        // is 5 over and the token has 6 characters, the base loses 11 and gains 6. A base too
        // short for that is replaced by the token alone.
        const qsizetype excess = length + token.size() - kMaxFullPathLength;
        base = excess < base.size() ? base.left(base.size() - excess) : QString();
        base += token;
    }
    return GuardDotName(base + extension);
}

// Returns the name without ".zip", which MakeUniqueArchiveName appends; the 4 in the length test
// reserves room for it.
QString BuildZipName(const QString& variableName, const QString& zipToken, const QString& folderPath,
                     const QString& datePattern, const RenamingValues& values) {
    QString value = TemplateValue(variableName, values, datePattern);
    cleanNamePart(value);
    while (value.startsWith(QLatin1Char('.'))) value.remove(0, 1);
    if (value.isEmpty()) value = kEmptyValueText;
    if (folderPath.size() + 1 + value.size() + 4 > kMaxFullPathLength) value = LeftUnits(value, 7) + zipToken;
    // Cleaned once more because the token was added after the first pass.
    cleanEntryPart(value);
    return value;
}

// The counter belongs to the caller and stays at the number that was used, so a later call resumes
// there instead of trying the lower numbers again. On success the base includes the suffix but not
// ".zip".
bool MakeUniqueArchiveName(QString& base, const QString& counterFormat, const QString& folderPath,
                           int& counter) {
    for (; counter <= kMaxCounter; ++counter) {
        const QString suffix = FormatZipCounter(counterFormat, counter);
        QString candidate = folderPath + QLatin1Char('/') + base + suffix + QLatin1String(".zip");
        if (candidate.size() > kMaxFullPathLength) {
            const qsizetype excess = candidate.size() - kMaxFullPathLength;
            if (excess >= base.size()) return false;
            base = base.left(base.size() - excess);
            candidate = folderPath + QLatin1Char('/') + base + suffix + QLatin1String(".zip");
        }
        if (!exists(candidate)) {
            base += suffix;
            return true;
        }
    }
    return false;
}
