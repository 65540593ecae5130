/*
 * Checks how a directory path is split into levels and how those levels are created on disk.
 * LevelsOf is tested on text alone, while CreateDirectoryPath runs against a temporary directory
 * that is removed when each test ends.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/engine/DirectoryManager.h"

namespace {

TEST(DirectoryManager, LevelsAreAskedForOutermostFirst) {
    struct Case {
        const char* path;
        QStringList levels;
    };
    // Each level is the path up to one slash, then the whole path. Leading slashes yield no level
    // of their own, a trailing slash repeats the last directory with the slash on, and a text with
    // nothing to split yields an empty list.
    const Case cases[] = {
        {"/Target/Sub", {"/Target", "/Target/Sub"}},
        {"/Target/Sub/", {"/Target", "/Target/Sub", "/Target/Sub/"}},
        {"//server/share/dir", {"//server", "//server/share", "//server/share/dir"}},
        {"relative/dir", {"relative", "relative/dir"}},
        {"/single", {"/single"}},
        {"/", {}},
        {"bare", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDirectoryManager::LevelsOf(QString::fromUtf8(c.path)), c.levels) << c.path;
}

TEST(DirectoryManager, CreatesEveryMissingLevel) {
    QTemporaryDir root;
    const QString path = root.path() + QStringLiteral("/a/b c/d");
    EXPECT_TRUE(CDirectoryManager().CreateDirectoryPath(path));
    EXPECT_TRUE(QFileInfo(path).isDir());
    // Existing levels are no failure.
    EXPECT_TRUE(CDirectoryManager().CreateDirectoryPath(path + QLatin1Char('/')));
}

TEST(DirectoryManager, RefusesBareNamesAndEmptyPaths) {
    QTemporaryDir root;
    // A bare name would be created relative to the current directory, so that is moved to where
    // the last check looks.
    QDir::setCurrent(root.path());
    EXPECT_FALSE(CDirectoryManager().CreateDirectoryPath(QStringLiteral("bare")));
    EXPECT_FALSE(CDirectoryManager().CreateDirectoryPath(QString()));
    EXPECT_FALSE(QFileInfo::exists(root.path() + QStringLiteral("/bare")));
}

// The result does not tell whether the directory exists; a caller that needs to know must look, as
// the last check does. A plain file in the place of a parent makes the creation fail.
TEST(DirectoryManager, ReportsSuccessEvenWhenALevelCannotBeMade) {
    QTemporaryDir root;
    QFile blocker(root.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(CDirectoryManager().CreateDirectoryPath(root.path() + QStringLiteral("/file/sub")));
    EXPECT_FALSE(QFileInfo(root.path() + QStringLiteral("/file/sub")).isDir());
}

}  // namespace
