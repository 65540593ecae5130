/*
 * Two table-driven tests fix the results of two static lookups: message class to folder class, and
 * folder class plus folder name to an image index. Each table row becomes a test of its own that
 * turns its UTF-8 literals into QString, makes one call and compares the result, so rows share no
 * state. The rows also pin the fallbacks: IPF.Note for an unmatched message class and image 10 for
 * an unmatched folder.
 */
#include <gtest/gtest.h>

#include "common/outlook/OrbanelOutlookFile.h"

namespace {

struct ClassCase {
    const char* messageClass;
    const char* folderClass;
};
// GoogleTest finds this overload through the namespace of ClassCase; without it a failing row
// would be shown as raw bytes.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << '"' << c.messageClass << '"'; }

class MessageClassTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(MessageClassTest, MapsToFolderClass) {
    EXPECT_EQ(COrbanelOutlookFile::MessageClassToFolderClass(QString::fromUtf8(GetParam().messageClass)),
              QString::fromUtf8(GetParam().folderClass));
}

// Matching ignores case but takes the whole string: "ipm.task" gives IPF.Task, while
// "IPM.Task.Extra" and " IPM.Task" with its leading blank fall back to IPF.Note.
INSTANTIATE_TEST_SUITE_P(
    Outlook, MessageClassTest,
    ::testing::Values(ClassCase{"IPM.Activity", "IPF.Journal"}, ClassCase{"IPM.StickyNote", "IPF.StickyNote"},
                      ClassCase{"IPM.Contact", "IPF.Contact"},
                      ClassCase{"ipm.appointment", "IPF.Appointment"}, ClassCase{"ipm.task", "IPF.Task"},
                      ClassCase{"IPM.JOURNAL", "IPF.Journal"}, ClassCase{"IPM.Note", "IPF.Note"},
                      ClassCase{"", "IPF.Note"}, ClassCase{"IPM.Task.Extra", "IPF.Note"},
                      ClassCase{" IPM.Task", "IPF.Note"}));

struct ImageCase {
    const char* folderClass;
    const char* name;
    int image;
};
void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << '"' << c.folderClass << "\" / \"" << c.name << '"';
}

class FolderImageTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(FolderImageTest, PicksTheImageIndex) {
    EXPECT_EQ(COrbanelOutlookFile::GetFolderImage(QString::fromUtf8(GetParam().folderClass),
                                                  QString::fromUtf8(GetParam().name)),
              GetParam().image)
        << GetParam().folderClass << " / " << GetParam().name;
}

// "Inbox" gives 3 under IPF.Note but 8 under IPF.Task, where the class alone decides. In the last
// row IPF.CONTACT stands first in the string, yet the result is the 8 of IPF.TASK: the order of
// the checks counts, not the position.
INSTANTIATE_TEST_SUITE_P(
    Outlook, FolderImageTest,
    ::testing::Values(ImageCase{"IPF.Note", "Inbox", 3}, ImageCase{"IPF.Note", "INBOX", 3},
                      ImageCase{"IPF.Note", "Outbox", 6}, ImageCase{"IPF.Note", "junk e-mail", 13},
                      ImageCase{"IPF.Note", "Sent Items", 7}, ImageCase{"IPF.Note", "DRAFTS", 2},
                      ImageCase{"IPF.Note", "Deleted Items", 11}, ImageCase{"IPF.Note", "Inbox2", 10},
                      ImageCase{"IPF.Note", " Inbox", 10}, ImageCase{"IPF.Note", "", 10},
                      ImageCase{"ipf.note", "inbox", 3}, ImageCase{"IPF.Task", "Inbox", 8},
                      ImageCase{"IPF.Contact", "Contacts", 9}, ImageCase{"IPF.Appointment", "Calendar", 1},
                      ImageCase{"IPF.StickyNote", "Notes", 5}, ImageCase{"IPF.Journal", "Journal", 4},
                      ImageCase{"IPF.Unknown", "Inbox", 10}, ImageCase{"", "Inbox", 10},
                      // The first part the class contains decides.
                      ImageCase{"IPF.Task.IPF.Note", "Inbox", 3},
                      ImageCase{"X.IPF.CONTACT.IPF.TASK", "x", 8}));

}  // namespace
