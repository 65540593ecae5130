/*
 * Follows the archive attribute through creation, clearing, writing and setting, then checks
 * folders and missing paths. The steps of the first test build on each other, since each
 * expectation depends on the attribute state left by the step before.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/win/FileAttributes.h"

using namespace platform::win;

TEST(FileAttributes, AFileHasTheArchiveAttributeUntilClearedAndAgainOnceWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("01022011.dat"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("head");
    file.close();

    EXPECT_EQ(GetFileAttributesW(path), FILE_ATTRIBUTE_ARCHIVE);
    // FILE_ATTRIBUTE_NORMAL stands for no other attribute, so setting it is how the archive
    // attribute is cleared.
    ASSERT_TRUE(SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(path), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(path) & FILE_ATTRIBUTE_ARCHIVE, 0u) << "stays cleared while unchanged";

    // Append keeps the old content, so this is a change to an existing file and not a new
    // creation.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("record");
    file.close();
    EXPECT_EQ(GetFileAttributesW(path), FILE_ATTRIBUTE_ARCHIVE) << "a write sets it again";

    ASSERT_TRUE(SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(SetFileAttributesW(path, FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesW(path), FILE_ATTRIBUTE_ARCHIVE);
}

TEST(FileAttributes, FoldersAndMissingFiles) {
    QTemporaryDir dir;
    EXPECT_EQ(GetFileAttributesW(dir.path()), FILE_ATTRIBUTE_DIRECTORY);
    // The call reports success for a folder although the attribute does not stick, as the next
    // check shows.
    EXPECT_TRUE(SetFileAttributesW(dir.path(), FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesW(dir.path()) & FILE_ATTRIBUTE_ARCHIVE, 0u) << "a folder never has it";

    const QString missing = dir.filePath(QStringLiteral("gone.dat"));
    EXPECT_EQ(GetFileAttributesW(missing), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(SetFileAttributesW(missing, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}
