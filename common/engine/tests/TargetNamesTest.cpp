/*
 * Checks how message values become paths: target folders, file names, archive entry names and
 * archive names, plus the numbering that avoids existing files. The fixture gives each test a
 * temporary folder on disk and a set of values, which the tests alter before calling the builders.
 * Two limits run through the expectations: a folder path may have 240 units, and folder, slash and
 * file name together 255. Longer results are cut and marked with a token, so many expected lengths
 * are sums that depend on the folder's length.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/control/CounterFormat.h"
#include "common/engine/TargetNames.h"

namespace {

QString u(const char16_t* s) { return QString::fromUtf16(s); }

// A failed assertion in a helper leaves only the helper, so the calling test still runs on.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// A folder path of exactly `length` units below `root`, made of levels of at most 50.
QString folderOfLength(const QString& root, int length) {
    // Builds only the string and creates nothing on disk. From a root of 20 units to a length of
    // 100, the first round adds a slash and 50 letters, giving 71, and the second a slash and 28,
    // giving 100. A root already at the length comes back unchanged.
    QString path = root;
    while (path.size() < length) {
        const int room = length - int(path.size()) - 1;
        path += QLatin1Char('/') + QString(std::min(room, 50), QLatin1Char('f'));
    }
    return path;
}

class TargetNames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        // The sender holds a colon and a slash on purpose: a cleaned level or name has to read
        // "Smith JK".
        m_values.folderName = QStringLiteral("Inbox");
        m_values.fileName = QStringLiteral("report.pdf");
        m_values.senderName = QStringLiteral("Smith: J/K");
        m_values.senderAddress = QStringLiteral("smith@example.com");
        m_values.subject = QStringLiteral("Quarterly results");
        m_values.receivedTime = platform::com::OleDateTime(2021, 3, 5, 14, 7, 9);
    }
    QString root() const { return m_root.path(); }

    // The new name for `fileName` in the root with the given renaming variables.
    QString newName(const QString& fileName, const QStringList& variables = {}, int ifFileExists = 0) {
        // Overwrites the fixture's file name, which stays changed for later calls in the same
        // test. An empty variable list switches renaming off. Only calls that should end in Built
        // can go through here, so clashes that skip or run out of numbers call BuildNewName
        // directly.
        m_values.fileName = fileName;
        NameTemplate rule{variables.isEmpty() ? 0 : 1, variables, QStringLiteral("yyyy-mm-dd")};
        QString name;
        EXPECT_EQ(BuildNewName(root(), rule, QString(), ifFileExists, m_values, QStringLiteral("###"), name),
                  NewNameResult::Built);
        return name;
    }

    QTemporaryDir m_root;
    RenamingValues m_values;
};

TEST_F(TargetNames, FolderWithoutSubFoldersLosesTrailingSlashesDotsAndBlanks) {
    // The leading 0 turns sub-folders off, so the sender adds no level although it is listed.
    // "/Target/ . ./" loses its last slash, then the dots and blanks, and stops at the slash
    // before them.
    FolderTemplate rule{
        0, root() + QStringLiteral("/Target/ . ./"), QString(), {QStringLiteral("Sender Name")}};
    // The rule's own trailing "/" goes first, then the dots and blanks.
    EXPECT_EQ(BuildTargetFolder(rule, m_values, QStringLiteral("###")), root() + QStringLiteral("/Target/"));
    // Both slashes go here, and with no slash in front of the dots and blanks the result ends in
    // the name itself.
    rule.targetFolder = root() + QStringLiteral("/Target . .//");
    EXPECT_EQ(BuildTargetFolder(rule, m_values, QStringLiteral("###")), root() + QStringLiteral("/Target"));
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("/Target")).isDir());
}

TEST_F(TargetNames, SubFolderLevelsAreCleanedValuesAndMade) {
    FolderTemplate rule{1,
                        root() + QStringLiteral("/T"),
                        QStringLiteral("yyyy-mm-dd"),
                        {QStringLiteral("Sender Name"), QStringLiteral("Message Date"),
                         QStringLiteral("Unknown"), QStringLiteral("Message Subject")}};
    // Nothing is left of this value after cleaning. Like the unknown variable, it becomes "{_}",
    // which keeps the number of levels equal to the number of variables.
    m_values.subject = QStringLiteral("????");
    const QString path = BuildTargetFolder(rule, m_values, QStringLiteral("###"));
    EXPECT_EQ(path, root() + QStringLiteral("/T/Smith JK/2021-03-05/{_}/{_}"));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// Within one run a folder is made once: later saves into it neither make nor look at it again.
TEST_F(TargetNames, AFolderMadeInARunIsNotMadeAgainInIt) {
    const FolderTemplate rule{1, root() + QStringLiteral("/T"), QString(), {QStringLiteral("Sender Name")}};
    QSet<QString> made;
    const QString path = BuildTargetFolder(rule, m_values, QStringLiteral("###"), &made);
    ASSERT_TRUE(QFileInfo(path).isDir());
    // Removing the folder behind the builder's back makes the set's effect visible: with the set
    // the path is returned but not recreated, without it the folder is made again.
    ASSERT_TRUE(QDir(path).removeRecursively());
    EXPECT_EQ(BuildTargetFolder(rule, m_values, QStringLiteral("###"), &made), path);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(BuildTargetFolder(rule, m_values, QStringLiteral("###")), path) << "outside the run";
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(TargetNames, HostileValuesStayBelowTheTargetFolder) {
    const QString hostile[] = {u(u".."),  u(u"../.."),  u(u"../../etc"), u(u"/etc/passwd"), u(u"a\\..\\b"),
                               u(u". ."), u(u"..\x01"), u(u"\x7f"),      u(u"C:\\Windows")};
    for (const QString& value : hostile) {
        m_values.senderName = value;
        FolderTemplate rule{1, root() + QStringLiteral("/T"), QString(), {QStringLiteral("Sender Name")}};
        const QString path = BuildTargetFolder(rule, m_values, QStringLiteral("###"));
        // The canonical path is empty for a folder that does not exist, so the prefix check also
        // proves that the folder was made. The root is made canonical too, as the temporary folder
        // may lie behind a link.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        EXPECT_TRUE(canonical.startsWith(QFileInfo(root()).canonicalFilePath() + QStringLiteral("/T/")))
            << value.toStdString() << " gave " << path.toStdString();
        // Two more slashes than the root, one for T and one for the value: separators inside a
        // value must not split it into levels.
        EXPECT_EQ(path.count(QLatin1Char('/')), root().count(QLatin1Char('/')) + 2) << value.toStdString();
    }
}

TEST_F(TargetNames, LongFolderPathsAreCutAndTokened) {
    // 250 units: the first 236, less trailing slashes, then the token.
    const QString target = folderOfLength(root(), 250);
    // With "###" the result has at most 236 + 3 = 239 units. The ten-unit token used further down
    // would give at least 235 + 10 = 245, even after a slash is dropped at the cut, so that call
    // returns an empty path.
    FolderTemplate rule{0, target, QString(), {}};
    const QString path = BuildTargetFolder(rule, m_values, QStringLiteral("###"));
    QString expected = target.left(236);
    while (expected.endsWith(QLatin1Char('/'))) expected.chop(1);
    EXPECT_EQ(path, expected + QStringLiteral("###"));
    EXPECT_TRUE(QFileInfo(path).isDir());

    // Exactly 240 is kept.
    const QString exact = folderOfLength(root(), 240);
    // The limit itself is allowed; cutting begins above it.
    EXPECT_EQ(BuildTargetFolder(FolderTemplate{0, exact, QString(), {}}, m_values, QStringLiteral("###")),
              exact);

    // A token that cannot bring the path to 240 gives no folder.
    EXPECT_EQ(BuildTargetFolder(rule, m_values, QString(10, QLatin1Char('#'))), QString());

    // A token cannot add levels or climb.
    const QString tokened = BuildTargetFolder(rule, m_values, QStringLiteral("/../x"));
    // The token loses its slashes, and the three units left still fit.
    EXPECT_EQ(tokened, expected + QStringLiteral("..x"));
}

TEST_F(TargetNames, ACutThatLeavesADotLevelNeverNamesAParent) {
    // The last level begins with dots; the cut keeps just ".." of it and the token is empty.
    QString target = folderOfLength(root(), 233) + QStringLiteral("/..abcdefghijkl");
    FolderTemplate rule{0, target, QString(), {}};
    // Guards the arithmetic of the set-up: if the cut fell elsewhere, the expectation below would
    // prove nothing.
    ASSERT_EQ(target.left(236).right(3), QStringLiteral("/.."));
    const QString path = BuildTargetFolder(rule, m_values, QString());
    EXPECT_EQ(path, target.left(236) + QStringLiteral("{_}"));
}

TEST_F(TargetNames, FolderWithoutSlashGivesNoPath) {
    EXPECT_EQ(
        BuildTargetFolder(FolderTemplate{0, QStringLiteral("Target"), QString(), {}}, m_values, QString()),
        QString());
    EXPECT_EQ(BuildTargetFolder(FolderTemplate{0, QString(), QString(), {}}, m_values, QString()), QString());
}

TEST_F(TargetNames, NewNamesOfHostileAttachmentNamesStayInTheFolder) {
    struct Case {
        QString fileName;
        QString expected;
    };
    // Separators, control characters and signs such as ":" or "?" are removed, and blanks around
    // the base and the extension are trimmed. "." and ".." become "{_}" because they name folders,
    // while "..." is an ordinary name and stays. Some literals are split in two because a
    // hexadecimal escape would otherwise take in the letters after it.
    const Case cases[] = {
        {u(u"report.pdf"), u(u"report.pdf")},
        {u(u"../x"), u(u"..x")},
        {u(u"a.b/c"), u(u"a.bc")},
        {u(u"a.b/../../c"), u(u"a.b....c")},
        {u(u".."), u(u"{_}")},
        {u(u"."), u(u"{_}")},
        {u(u"..."), u(u"...")},
        {u(u"x\x01y\x1f.p\x02"
           "df"),
         u(u"xy.pdf")},
        {u(u"???.pdf"), u(u"{_}.pdf")},
        {u(u"notes"), u(u"notes")},
        {u(u".profile"), u(u".profile")},
        {u(u"Grüße 日本.txt"), u(u"Grüße 日本.txt")},
        {u(u"  spaced  .pdf  "), u(u"spaced.pdf")},
        {u(u"a:b*c?.t<x>t"), u(u"abc.txt")},
    };
    for (const Case& c : cases) {
        const QString name = newName(c.fileName);
        EXPECT_EQ(name, c.expected) << c.fileName.toStdString();
        EXPECT_FALSE(name.contains(QLatin1Char('/'))) << c.fileName.toStdString();
        EXPECT_NE(name, QStringLiteral("."));
        EXPECT_NE(name, QStringLiteral(".."));
    }
}

TEST_F(TargetNames, RenamingJoinsCleanedValuesWithBlanks) {
    EXPECT_EQ(
        newName(QStringLiteral("report.pdf"), {QStringLiteral("Sender Name"), QStringLiteral("File Name")}),
        QStringLiteral("Smith JK report.pdf"));
    // An unknown variable gives the placeholder, and the attachment keeps its extension.
    EXPECT_EQ(newName(QStringLiteral("report.pdf"), {QStringLiteral("Nope")}), QStringLiteral("{_}.pdf"));
    m_values.subject = QStringLiteral("Ltd...");
    // The value's own dots stay in front of the extension, unlike in archive entry names, where
    // they are dropped.
    EXPECT_EQ(newName(QStringLiteral("report.pdf"), {QStringLiteral("Message Subject")}),
              QStringLiteral("Ltd....pdf"));
    m_values.subject = QStringLiteral("..");
    // Without an extension the value alone would be "..", so it is replaced.
    EXPECT_EQ(newName(QStringLiteral("noext"), {QStringLiteral("Message Subject")}), QStringLiteral("{_}"));
}

TEST_F(TargetNames, LongNamesAreCutToExactly255WithTheToken) {
    const QString folder = folderOfLength(root(), 240);
    ASSERT_TRUE(QDir().mkpath(folder));
    m_values.fileName = QString(40, QLatin1Char('b')) + QStringLiteral(".pdf");
    QString name;
    ASSERT_EQ(BuildNewName(folder, NameTemplate{}, QString(), 0, m_values, QStringLiteral("###"), name),
              NewNameResult::Built);
    // The folder and its slash take 241 of the 255 units, leaving 14: seven letters, three for the
    // token and four for ".pdf".
    EXPECT_EQ(name, QStringLiteral("bbbbbbb###.pdf"));
    EXPECT_EQ(folder.size() + 1 + name.size(), 255);

    // 300 units of name in a short folder.
    m_values.fileName = QString(300, QLatin1Char('n')) + QStringLiteral(".txt");
    ASSERT_EQ(BuildNewName(root(), NameTemplate{}, QString(), 0, m_values, QStringLiteral("###"), name),
              NewNameResult::Built);
    EXPECT_EQ(root().size() + 1 + name.size(), 255);
    EXPECT_TRUE(name.endsWith(QStringLiteral("###.txt")));

    // A token holding a separator cannot add a level.
    ASSERT_EQ(BuildNewName(root(), NameTemplate{}, QString(), 0, m_values, QStringLiteral("/../"), name),
              NewNameResult::Built);
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
    // Without its slashes the token is "..", and ".txt" follows it directly.
    EXPECT_TRUE(name.endsWith(QStringLiteral("...txt")));

    // A surrogate pair at the cut is dropped whole, never halved.
    QString pairs;
    // Each of these characters takes two units, so a cut counted in units can fall inside a pair.
    // Whether it does depends on the length of the temporary path.
    for (int i = 0; i < 150; ++i) pairs += u(u"\U0001F600");
    m_values.fileName = pairs + QStringLiteral(".txt");
    ASSERT_EQ(BuildNewName(root(), NameTemplate{}, QString(), 0, m_values, QStringLiteral("###"), name),
              NewNameResult::Built);
    EXPECT_FALSE(name.at(name.indexOf(QStringLiteral("###")) - 1).isHighSurrogate());
}

TEST_F(TargetNames, EachIfExistsMode) {
    touch(root() + QStringLiteral("/report.pdf"));
    QString name;
    m_values.fileName = QStringLiteral("report.pdf");
    struct Case {
        int mode;
        NewNameResult result;
        const char* name;
    };
    // Mode 0 numbers the name, 1 skips the file and 2 keeps the name although it exists; 7 behaves
    // like 2. The skip comes after a built name, so the empty string shows that the output is
    // cleared.
    const Case cases[] = {
        {0, NewNameResult::Built, "report01.pdf"},
        {1, NewNameResult::Skip, ""},
        {2, NewNameResult::Built, "report.pdf"},
        {7, NewNameResult::Built, "report.pdf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            BuildNewName(root(), NameTemplate{}, QString(), c.mode, m_values, QStringLiteral("###"), name),
            c.result)
            << c.mode;
        EXPECT_EQ(name.toStdString(), c.name) << c.mode;
    }
    touch(root() + QStringLiteral("/report01.pdf"));
    BuildNewName(root(), NameTemplate{}, QString(), 0, m_values, QStringLiteral("###"), name);
    EXPECT_EQ(name, QStringLiteral("report02.pdf"));
    BuildNewName(root(), NameTemplate{}, QStringLiteral("_%04x"), 0, m_values, QStringLiteral("###"), name);
    // Counting starts again at 1 because no file with this form of number exists yet.
    EXPECT_EQ(name, QStringLiteral("report_0001.pdf"));
    // A format that is not one integer conversion counts as "%02d", never reaches printf.
    BuildNewName(root(), NameTemplate{}, QStringLiteral("%s%n"), 0, m_values, QStringLiteral("###"), name);
    // 01 is taken by the file made above, so the fallback format arrives at 02.
    EXPECT_EQ(name, QStringLiteral("report02.pdf"));
    // A format with a separator in its text would leave the folder; it counts as "%02d".
    BuildNewName(root(), NameTemplate{}, QStringLiteral("/../%d"), 0, m_values, QStringLiteral("###"), name);
    EXPECT_EQ(name, QStringLiteral("report02.pdf"));
}

TEST_F(TargetNames, NumberingIsBounded) {
    QString name = QStringLiteral("report");
    touch(root() + QStringLiteral("/report") + QString::number(kMaxCounter) + QStringLiteral(".pdf"));
    // The only number left to try is taken, so the search ends instead of going past the maximum.
    EXPECT_FALSE(MakeUniqueName(root(), kMaxCounter, QStringLiteral("%d"), name, QStringLiteral(".pdf")));
    name = QStringLiteral("report");
    EXPECT_TRUE(MakeUniqueName(root(), kMaxCounter - 1, QStringLiteral("%d"), name, QStringLiteral(".pdf")));
    // The name is numbered although no plain "report.pdf" exists: MakeUniqueName does not try the
    // bare name first, so its caller has to find the clash.
    EXPECT_EQ(name, QStringLiteral("report") + QString::number(kMaxCounter - 1));
}

TEST_F(TargetNames, NumberingShortensANameAtTheLimit) {
    const QString folder = folderOfLength(root(), 240);
    ASSERT_TRUE(QDir().mkpath(folder));
    // folder + "/" + 10 + ".pdf" is 255; the counter needs two more units.
    QString name(10, QLatin1Char('r'));
    touch(folder + QLatin1Char('/') + name + QStringLiteral(".pdf"));
    ASSERT_TRUE(MakeUniqueName(folder, 1, QString(), name, QStringLiteral(".pdf")));
    // Two letters give way to the two digits, which keeps the path at 255.
    EXPECT_EQ(name, QStringLiteral("rrrrrrrr01"));
    // An extension the name cannot make room for ends the search.
    name = QStringLiteral("r");
    // The folder, slash and extension alone come to 261 units, so no shortening of the name can
    // help.
    EXPECT_FALSE(MakeUniqueName(folder, 1, QString(), name, QString(20, QLatin1Char('e'))));
}

TEST_F(TargetNames, ExhaustedNumberingFailsTheName) {
    const QString folder = folderOfLength(root(), 240);
    ASSERT_TRUE(QDir().mkpath(folder));
    // 240 + 1 + 14 is exactly 255. The extension with its dot leaves one unit for the name, too
    // few for a two-digit number, so numbering has to give up and the name comes back empty.
    m_values.fileName = QStringLiteral("r.") + QString(12, QLatin1Char('e'));
    touch(folder + QLatin1Char('/') + m_values.fileName);
    QString name;
    EXPECT_EQ(BuildNewName(folder, NameTemplate{}, QString(), 0, m_values, QString(), name),
              NewNameResult::Exhausted);
    EXPECT_EQ(name, QString());
}

TEST_F(TargetNames, EntryNamesAreSevenBitAndNeverCounted) {
    struct Case {
        QString fileName;
        QString itemExtension;
        QString expected;
    };
    // Characters outside 32 to 127 are dropped from the base and the extension alike, so a name
    // made only of such characters becomes "{_}". 127 itself is kept, as the last row shows.
    const Case cases[] = {
        {u(u"report.pdf"), u(u".pdf"), u(u"report.pdf")},
        {u(u"Résumé.pdf"), u(u".pdf"), u(u"Rsum.pdf")},
        {u(u"report.pdfé"), u(u".pdfé"), u(u"report.pdf")},
        {u(u"日本.txt"), u(u".txt"), u(u"{_}.txt")},
        {u(u".profile"), QString(), u(u".profile")},
        {u(u"a.b"), QString(), u(u"a.b")},
        {u(u"../x"), u(u"./x"), u(u"..x")},
        {u(u".."), u(u".."), u(u"{_}")},
        {u(u"a\x01.t\x7fxt"), u(u".t\x7fxt"), u(u"a.t\x7fxt")},
    };
    for (const Case& c : cases) {
        m_values.fileName = c.fileName;
        const QString entry =
            BuildZippedEntryName(root(), NameTemplate{}, c.itemExtension, m_values, QStringLiteral("###"));
        EXPECT_EQ(entry, c.expected) << c.fileName.toStdString();
        for (QChar ch : entry)
            EXPECT_TRUE(ch.unicode() >= 32 && ch.unicode() <= 127) << c.fileName.toStdString();
    }
    // An existing file of that name changes nothing: the archiver numbers entries.
    touch(root() + QStringLiteral("/report.pdf"));
    m_values.fileName = QStringLiteral("report.pdf");
    EXPECT_EQ(BuildZippedEntryName(root(), NameTemplate{}, QStringLiteral(".pdf"), m_values, QString()),
              QStringLiteral("report.pdf"));
}

TEST_F(TargetNames, EntryNameRenamingLosesTrailingDotsAndLongNamesGetTheToken) {
    m_values.subject = QStringLiteral("Ltd...");
    m_values.fileName = QStringLiteral("report.pdf");
    NameTemplate rule{1, {QStringLiteral("Message Subject"), QStringLiteral("Sender Name")}, QString()};
    // Each value loses its trailing dots before the joining, so none are left between "Ltd" and
    // the sender.
    EXPECT_EQ(BuildZippedEntryName(root(), rule, QStringLiteral(".pdf"), m_values, QString()),
              QStringLiteral("Ltd Smith JK.pdf"));

    m_values.fileName = QString(300, QLatin1Char('n')) + QStringLiteral(".txt");
    const QString entry =
        BuildZippedEntryName(root(), NameTemplate{}, QStringLiteral(".txt"), m_values, u(u"#é#"));
    // The token shrinks to "##" before the room is measured; counting its original three units
    // would leave the path one short of 255.
    EXPECT_EQ(root().size() + 1 + entry.size(), 255);
    EXPECT_TRUE(entry.endsWith(QStringLiteral("##.txt")));
}

TEST_F(TargetNames, ZipNamesFromOneVariable) {
    struct Case {
        QString subject;
        QString expected;
    };
    // Dots are dropped along with separators, so "../../x" comes down to "x". A value of forbidden
    // signs gives "{_}", but one made only of accented letters gives an empty name, which callers
    // have to expect.
    const Case cases[] = {
        {u(u"Budget: Q1/Q2"), u(u"Budget Q1Q2")},
        {u(u"...dots first"), u(u"dots first")},
        {u(u"Café crème"), u(u"Caf crme")},
        {u(u"éèà"), QString()},
        {u(u"???"), u(u"{_}")},
        {u(u"a\x01"
           "b"),
         u(u"ab")},
        {u(u"../../x"), u(u"x")},
    };
    for (const Case& c : cases) {
        m_values.subject = c.subject;
        EXPECT_EQ(BuildZipName(QStringLiteral("Message Subject"), QStringLiteral("###"), root(), QString(),
                               m_values),
                  c.expected)
            << c.subject.toStdString();
    }
    m_values.subject = QString(300, QLatin1Char('s'));
    // Seven units of the value and three of the token make ten, far below what the 255-unit limit
    // would allow here.
    EXPECT_EQ(
        BuildZipName(QStringLiteral("Message Subject"), QStringLiteral("###"), root(), QString(), m_values),
        QStringLiteral("sssssss###"));
    // The dot between year and month goes as well.
    EXPECT_EQ(BuildZipName(QStringLiteral("Message Date"), QStringLiteral("###"), root(),
                           QStringLiteral("yyyy.mm"), m_values),
              QStringLiteral("202103"));
}

TEST_F(TargetNames, ArchiveNamesAreNumberedAsTheArchiverNumbers) {
    touch(root() + QStringLiteral("/report01.zip"));
    struct Case {
        const char* format;
        const char* expected;
        int counter;
    };
    // Blanks that pad the number count as zeros. "%2d" turns 1 into " 1" and so "01", which is
    // taken, then 2 into "02". "%-3d" turns 1 into "1" with two blanks, read as "100", which is
    // free at once, so the counter stays 1. An empty or unusable format counts as "%02d".
    const Case cases[] = {
        {"%02d", "report02", 2},  {"", "report02", 2},   {"%2d", "report02", 2},
        {"%-3d", "report100", 1}, {"%s", "report02", 2},
    };
    for (const Case& c : cases) {
        // Base and counter are both input and output, so each row needs fresh ones.
        QString base = QStringLiteral("report");
        int counter = 1;
        ASSERT_TRUE(MakeUniqueArchiveName(base, QString::fromUtf8(c.format), root(), counter)) << c.format;
        EXPECT_EQ(base.toStdString(), c.expected) << c.format;
        EXPECT_EQ(counter, c.counter) << c.format;
    }
    QString base = QStringLiteral("report");
    int counter = kMaxCounter + 1;
    // A start above the maximum fails at once, even though free names exist.
    EXPECT_FALSE(MakeUniqueArchiveName(base, QString(), root(), counter));
}

}  // namespace
