/*
 * Checks, over one table of paths, that CountPathLevels counts the pieces a backslash closes and
 * that GetPathLevel gives them by index from 0, with an empty string for an index past the end or
 * below 0.
 */
#include <gtest/gtest.h>

#include "common/engine/FolderPathLevels.h"

namespace {

struct LevelsCase {
    const char* path;
    int count;
    std::vector<const char*> levels;  // levels 0 .. count, the last one past the end (none without levels)
};

TEST(FolderPathLevels, CountsAndCutsTheLevelsThatABackslashCloses) {
    const LevelsCase cases[] = {
        {"Inbox\\Projects\\", 2, {"Inbox", "Projects", ""}},
        {"Inbox\\Projects", 1, {"Inbox", ""}},
        {"Inbox", 0, {""}},
        {"", 0, {""}},
        {"\\Inbox\\", 0, {}},
        {"Inbox\\\\Sub\\", 3, {"Inbox", "", "Sub", ""}},
        {"A\\B\\C\\D\\", 4, {"A", "B", "C", "D", ""}},
    };
    for (const LevelsCase& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(CountPathLevels(path), c.count) << c.path;
        for (std::size_t n = 0; n < c.levels.size(); ++n) {
            EXPECT_EQ(GetPathLevel(path, int(n)), QString::fromLatin1(c.levels[n]))
                << c.path << " level " << n;
        }
        EXPECT_EQ(GetPathLevel(path, -1), QString()) << c.path;
        EXPECT_EQ(GetPathLevel(path, 1000), QString()) << c.path;
    }
}

}  // namespace
