/*
 * Checks where the runtime, temporary and configuration folders are placed, and that the first two
 * are private to the user. Each test points an environment variable at a temporary directory
 * through ScopedEnv, then calls the folder function. The functions must therefore read the
 * environment at the time of the call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/win/Folders.h"
#include "platform/win/WinTypes.h"

using namespace platform::win;

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // If stat fails, the zeroed structure gives mode 0, which cannot pass for the expected 0700.
    return st.st_mode & 0777;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The initializers save the old value before the body overwrites it. Whether it was set is
    // kept apart, because an unset variable and an empty one both read as an empty array.
    ScopedEnv(const char* name, const QString& value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

}  // namespace

TEST(Folders, RuntimeFolderIsCreatedPrivate) {
    QTemporaryDir dir;
    // Neither "nested" nor "run" exists yet, so both levels have to be created.
    const QString path = dir.path() + QStringLiteral("/nested/run");
    ScopedEnv env("TAVRIN_RUNTIME_DIR", path);
    EXPECT_EQ(RuntimeFolder(), path);
    EXPECT_EQ(modeOf(path), mode_t(0700));
}

TEST(Folders, LooseModeOfOwnFolderIsTightened) {
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    ScopedEnv env("TAVRIN_RUNTIME_DIR", dir.path());
    EXPECT_EQ(RuntimeFolder(), dir.path());
    EXPECT_EQ(modeOf(dir.path()), mode_t(0700));
}

TEST(Folders, FolderOwnedByAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/theirs");
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4242, 4242), 0);
    {
        ScopedEnv env("TAVRIN_RUNTIME_DIR", path);
        // Cleared first so that the error checked below must come from this call.
        SetLastError(ERROR_SUCCESS);
        EXPECT_TRUE(RuntimeFolder().isEmpty());
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    {
        ScopedEnv env("XDG_CACHE_HOME", dir.path());
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/tavrin/tmp")));
        ASSERT_EQ(
            ::chown(QFile::encodeName(dir.path() + QStringLiteral("/tavrin/tmp")).constData(), 4242, 4242),
            0);
        EXPECT_TRUE(GetTempPath().isEmpty());
    }
}

TEST(Folders, SymlinkInPlaceOfTheFolderIsRefused) {
    QTemporaryDir dir;
    const QString link = dir.path() + QStringLiteral("/run");
    // The link leads to a directory this user owns, so it is the link itself that must cause the
    // refusal.
    ASSERT_TRUE(QFile::link(dir.path(), link));
    ScopedEnv env("TAVRIN_RUNTIME_DIR", link);
    EXPECT_TRUE(RuntimeFolder().isEmpty());
}

TEST(Folders, TemporaryFolderEndsWithSlashAndComesBackWhenRemoved) {
    QTemporaryDir dir;
    ScopedEnv env("XDG_CACHE_HOME", dir.path());
    const QString tmp = GetTempPath();
    EXPECT_EQ(tmp, dir.path() + QStringLiteral("/tavrin/tmp/"));
    EXPECT_EQ(modeOf(tmp), mode_t(0700));
    // The second call has to create the folder again and not just repeat a path it worked out
    // earlier.
    ASSERT_TRUE(QDir(tmp).removeRecursively());
    EXPECT_EQ(GetTempPath(), tmp);
    EXPECT_TRUE(QFileInfo(tmp).isDir());
}

TEST(Folders, ConfigFolderFollowsItsOverride) {
    QTemporaryDir dir;
    ScopedEnv env("TAVRIN_CONFIG_DIR", dir.path() + QStringLiteral("/cfg"));
    EXPECT_EQ(ConfigFolder(), dir.path() + QStringLiteral("/cfg"));
}
