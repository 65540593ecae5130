/*
 * Checks the text and colour of the runs that BuildRuleDetailsText makes from a rule. A table of
 * cases drives one parameterized test: each case edits a fresh default rule, builds the runs and
 * compares the one behind a given label. A separate test looks at a whole rule for the order of
 * its headings and for lines that must be absent. Labels are compared with their leading line
 * breaks, tabs and trailing spaces, so a change in layout fails as well as a change in wording.
 * The rules are built in memory, and no state passes from one case to the next.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Selvorant/RuleDetailsText.h"

namespace {

// The run that follows the first run with the label's text; an empty run when there is none.
ST_DETAILS_RUN after(const std::vector<ST_DETAILS_RUN>& runs, const QString& label) {
    // Comparing i + 1 with the size keeps an empty vector from wrapping around and leaves out the
    // last run, which has no follower. When a label has no value, the result is simply the next
    // label; RenamingWithoutVariablesShowsNothing uses this by expecting the following label in
    // the label colour.
    for (std::size_t i = 0; i + 1 < runs.size(); ++i)
        if (runs[i].text == label) return runs[i + 1];
    // A missing label gives this readable placeholder, with a colour of all one bits, so the
    // failure output tells it apart from a value that is really empty.
    return {QStringLiteral("<no run after the label>"), 0xFFFFFFFF};
}

// Compares whole runs, not parts of them. A label with different tabs or spacing counts as absent,
// so the strings passed in must match the built text exactly for a negative check to mean
// something.
bool hasRun(const std::vector<ST_DETAILS_RUN>& runs, const QString& text) {
    for (const ST_DETAILS_RUN& run : runs)
        if (run.text == text) return true;
    return false;
}

// One row of the table: the change to make to a default rule, the label to look for and what must
// follow it.
struct DetailsCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // Takes captureless lambdas as well as the named functions below, which lets several cases
    // share one setup.
    std::function<void(ST_RULE_INFO&)> edit;
    const char* label;
    QString value;
    // Left out by the cases that expect an ordinary value; only a different colour has to be
    // written in a row.
    platform::ui::COLORREF colour = DETAILS_VALUE_COLOUR;
    // GoogleTest finds this function through the argument's type and prints the case name instead
    // of the raw bytes of the struct.
    friend void PrintTo(const DetailsCase& c, std::ostream* os) { *os << c.name; }
};

// Used directly as an edit and also called inside longer ones, because the archive details under
// test belong to a rule that compresses.
void compressed(ST_RULE_INFO& r) { r.archivePage.compress = 1; }
void scheduled(ST_RULE_INFO& r) {
    r.schedulingPage.isScheduled = 1;
    // Bit 0 is Monday: 0b10101 sets bits 0, 2 and 4, which the WeekDays case expects as " Mon ,
    // Wed , Fri".
    r.schedulingPage.weekDays = 0b10101;  // Monday, Wednesday, Friday
    // The one-digit minute and second show the zero padding, 14:07:09. The date below has a
    // different day and month, so "05/03/09" also proves that the day comes first.
    r.schedulingPage.startTime = platform::com::OleDateTime(2009, 3, 5, 14, 7, 9);
    r.schedulingPage.startDate = platform::com::OleDateTime(2009, 3, 5);
    // Written out so that the "NO" expected for this option doesn't rest on a default. The
    // rollback option isn't set here, so its case does check the default.
    r.schedulingPage.ignoreProcessed = 0;
}

// The text alone doesn't settle the colour: a missing source or target folder expects the
// not-given colour, while NoExcludedTypes or NoCategories expects the same words in the value
// colour.
const QString kNotGiven = QStringLiteral("Value not given");

class RuleDetails : public ::testing::TestWithParam<DetailsCase> {};

}  // namespace

TEST_P(RuleDetails, ShowsThePieceInItsColour) {
    // Starts from the defaults for each case, so the rows with an empty edit test what an
    // untouched rule shows.
    ST_RULE_INFO rule;
    GetParam().edit(rule);
    // The run is returned by value, so it outlives the temporary vector it was found in.
    const ST_DETAILS_RUN run = after(BuildRuleDetailsText(rule), QString::fromUtf8(GetParam().label));
    EXPECT_EQ(run.text, GetParam().value);
    EXPECT_EQ(run.colour, GetParam().colour);
}

// The lambda at the end turns each row's name into the test name, so a single case can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(
    Pieces, RuleDetails,
    ::testing::Values(
        DetailsCase{"NoSourceFolder", [](ST_RULE_INFO&) {}, "\n\tRule apply on source : ", kNotGiven,
                    DETAILS_NOT_GIVEN_COLOUR},
        DetailsCase{"TwoSourceFolders",
                    [](ST_RULE_INFO& r) {
                        // Several folders share a single run. The second one starts on a new line
                        // after three tabs and five spaces, which lines it up under the first.
                        r.sourceFolders.resize(2);
                        r.sourceFolders[0].folderPath = QStringLiteral("Personal Folders\\Inbox");
                        r.sourceFolders[1].folderPath = QStringLiteral("Archive\\Sent Items");
                    },
                    "\n\tRule apply on source : ",
                    QStringLiteral("Personal Folders\\Inbox\n\t\t\t     Archive\\Sent Items")},
        DetailsCase{"NoTargetFolder", [](ST_RULE_INFO&) {}, "\n\tTarget folder path : ", kNotGiven,
                    DETAILS_NOT_GIVEN_COLOUR},
        DetailsCase{
            "FolderHierarchy",
            [](ST_RULE_INFO& r) {
                // The path is the target folder plus one level per variable, each with a leading
                // percent sign only. The archive and file names further down have a percent sign
                // on both sides.
                r.targetPage.targetFolder = QStringLiteral("/home/ann/Saved");
                r.targetPage.createSubFolders = 1;
                r.targetPage.subFolderVariables = {QStringLiteral("Sender Name"),
                                                   QStringLiteral("Message Date")};
            },
            "\n\tFolder hierarchy name : ", QStringLiteral("/home/ann/Saved/%Sender Name/%Message Date")},
        DetailsCase{"NotCompressed", [](ST_RULE_INFO&) {},
                    "\n\nArchive Attachments : ", QStringLiteral("File Normal Save")},
        DetailsCase{"MinimumSizeZero",
                    [](ST_RULE_INFO& r) {
                        compressed(r);
                        // Zero is a real limit here and reads "0 Kb", not the text for a missing
                        // value.
                        r.archivePage.minSizeKb = 0;
                    },
                    "\n\t\tDo not compress file size less than : ", QStringLiteral("0 Kb")},
        DetailsCase{"NoExcludedTypes", compressed, "\n\t\tDo not compress these file type : ", kNotGiven},
        DetailsCase{"OneArchiveByVariable",
                    [](ST_RULE_INFO& r) {
                        compressed(r);
                        // One variable names a single archive: "Sender Name" becomes "%Sender
                        // Name%.zip".
                        r.archivePage.zipNameVariable = QStringLiteral("Sender Name");
                    },
                    "\n\tZIP name in target folder : ", QStringLiteral("%Sender Name%.zip")},
        DetailsCase{"PasswordSetIsOnlySaidToBe",
                    [](ST_RULE_INFO& r) {
                        compressed(r);
                        r.archivePage.zipPassword = QStringLiteral("s3cret");
                    },
                    "\n\tIs password protect : ", QStringLiteral("Yes")},
        DetailsCase{"RenamingByVariables",
                    [](ST_RULE_INFO& r) {
                        r.fileRenamingPage.renamingMode = 1;
                        // Each variable is followed by a space, the last one too, so a space
                        // remains before ".%File Type%".
                        r.fileRenamingPage.nameVariables = {QStringLiteral("File Name"),
                                                            QStringLiteral("Message Date")};
                    },
                    "\n\tSaved attachment file name format : ",
                    QStringLiteral("%File Name% %Message Date% .%File Type%")},
        DetailsCase{"RenamingWithoutVariablesShowsNothing",
                    [](ST_RULE_INFO& r) { r.fileRenamingPage.renamingMode = 2; },
                    "\n\tSaved attachment file name format : ",
                    QStringLiteral("\n\tIf file exists in target folder : "), DETAILS_LABEL_COLOUR},
        DetailsCase{"CounterFormat",
                    [](ST_RULE_INFO& r) { r.fileRenamingPage.counterFormat = QStringLiteral("%03d"); },
                    "\n\tIf file exists in target folder : ",
                    QStringLiteral("Append a unique count in File name with Counter format is %03d")},
        DetailsCase{"NoOptionFilterGoesOnWithTheSender", [](ST_RULE_INFO&) {},
                    "\n\tGeneral : ", QStringLiteral(" Value not given")},
        DetailsCase{"SubjectListShownWithCommas",
                    [](ST_RULE_INFO& r) {
                        // The subject bit is tested together with the options bit. The stored list
                        // separates its entries with "<orb>", which the text replaces by a comma.
                        r.filterPage.filterFlags = FILTER_BY_OPTIONS | FILTER_SUBJECT_LIST;
                        r.filterPage.subjects = QStringLiteral("Invoice<orb>Order 7");
                    },
                    "\n\t\tAttachment process if message subject is : ", QStringLiteral("Invoice,Order 7")},
        DetailsCase{
            "SizeBitWithoutRanges",
            [](ST_RULE_INFO& r) { r.filterPage.filterFlags = FILTER_BY_OPTIONS | FILTER_SIZE_RANGES; },
            "\n\t\tProcess file size range is : ", kNotGiven},
        DetailsCase{
            "TwoSizeRanges",
            [](ST_RULE_INFO& r) {
                r.filterPage.filterFlags = FILTER_BY_OPTIONS | FILTER_SIZE_RANGES;
                // Two pairs make one bracketed list, (10, 20) and (30, 40). The case before this
                // sets the same bits with no pairs and expects the not-given text.
                r.filterPage.sizeRanges = {{10, 20}, {30, 40}};
            },
            "\n\t\tProcess file size range is : ", QStringLiteral("[(10 Kb , 20 Kb),(30 Kb , 40 Kb)]")},
        DetailsCase{"SenderListWithoutItsBit",
                    [](ST_RULE_INFO& r) { r.filterPage.senders = QStringLiteral("ann"); },
                    "\n\tSender : ", kNotGiven},
        DetailsCase{"RecipientList",
                    [](ST_RULE_INFO& r) {
                        // The recipient bit works here without the options bit. The bit is what
                        // counts: the sender case above fills in the list without its bit and
                        // still expects no value.
                        r.filterPage.filterFlags = FILTER_RECIPIENT_LIST;
                        r.filterPage.recipients = QStringLiteral("bob<orb>carol");
                    },
                    "\n\t\tAttachment process if recipient name is : ", QStringLiteral("bob,carol")},
        DetailsCase{
            "IncludedTypesOfEveryIncludeCategory",
            [](ST_RULE_INFO& r) {
                // Neither category sets a mode, so both count as including ones by default. Their
                // types are joined in category order into one list, with no mark where the second
                // begins.
                r.filterPage.categories.resize(2);
                r.filterPage.categories[0].fileTypes = {QStringLiteral("*.pdf"), QStringLiteral("*.doc")};
                r.filterPage.categories[1].fileTypes = {QStringLiteral("*.xls")};
            },
            "\n\t\tInclude these attachment type : ", QStringLiteral("*.pdf,*.doc,*.xls")},
        DetailsCase{"NoCategories", [](ST_RULE_INFO&) {}, "\n\tInclude/Exclude file types : ", kNotGiven},
        DetailsCase{"NotScheduled", [](ST_RULE_INFO&) {},
                    "\n\nScheduling : ", QStringLiteral("Rule not Scheduled")},
        DetailsCase{"WeekDays", scheduled, "\n\tOn day : ", QStringLiteral(" Mon , Wed , Fri")},
        DetailsCase{"StartTime", scheduled, "\n\tRule starting time : ", QStringLiteral("14:07:09")},
        DetailsCase{"StartDate", scheduled, "\n\tStart date : ", QStringLiteral("05/03/09")},
        DetailsCase{"NoEndDate", scheduled, "\n\tEnd date : ", QStringLiteral("No End Date")},
        DetailsCase{"IgnoreOffReadsUpperCaseNo", scheduled,
                    "\n\tIgnore messages that have been processed earlier : ", QStringLiteral("NO")},
        DetailsCase{"SkipRollbackOff", scheduled, "\n\tSkip rollback information : ", QStringLiteral("NO")},
        DetailsCase{"NoFlagChange", [](ST_RULE_INFO&) {}, "\n\tMessage flag color : ", kNotGiven},
        DetailsCase{"CompleteFlagAsSpelled", [](ST_RULE_INFO& r) { r.actionPage.flagColour = 6; },
                    "\n\tMessage flag color : ", QStringLiteral("Complte flag")},
        DetailsCase{"MoveTarget",
                    [](ST_RULE_INFO& r) { r.actionPage.moveToFolderPath = QStringLiteral("Archive\\Done"); },
                    "\n\tMessage copy/move : ", QStringLiteral("Move to store folder \"Archive\\Done\"")},
        DetailsCase{
            "DeleteLeavingBoth",
            [](ST_RULE_INFO& r) {
                // With all three set, the two things left behind are chained to the deletion by
                // "and", the shortcut first.
                r.actionPage.deleteAttachments = 1;
                r.actionPage.leaveShortcut = 1;
                r.actionPage.leaveTextDescription = 1;
            },
            "\n\tAction on saved attachment : ",
            QStringLiteral("Attachment delete and leave a shortcut and leave a text description file")},
        DetailsCase{"LogOff", [](ST_RULE_INFO& r) { r.otherPage.enableLog = 0; },
                    "\n\tEnable log : ", QStringLiteral("No")}),
    [](const auto& info) { return std::string(info.param.name); });

// Looks at all runs of one rule together, which the table can't do because it sees only the run
// behind a label.
TEST(RuleDetailsText, SectionsInOrderAndWhatANamedArchiveLeavesOut) {
    ST_RULE_INFO rule;
    rule.archivePage.compress = 1;
    rule.archivePage.zipNameVariable = QStringLiteral("Sender Name");
    // An unusual text, so finding it anywhere in the output can only mean that the password was
    // printed.
    rule.archivePage.zipPassword = QStringLiteral("never shown");
    const auto runs = BuildRuleDetailsText(rule);
    QStringList headings;
    // One pass collects the headings in the order they appear and searches each run, whatever its
    // colour, for the password.
    for (const ST_DETAILS_RUN& run : runs) {
        if (run.colour == DETAILS_HEADING_COLOUR) headings << run.text;
        EXPECT_FALSE(run.text.contains(QStringLiteral("never shown"))) << "the password is never shown";
    }
    // Comparing whole lists catches a missing, extra or moved heading alike.
    EXPECT_EQ(
        headings,
        (QStringList{QStringLiteral("General Settings : "), QStringLiteral("\n\nSource of Message : "),
                     QStringLiteral("\n\nTarget Folder : "), QStringLiteral("\n\nArchive Attachments : "),
                     QStringLiteral("\n\nFile Renaming : "), QStringLiteral("\n\nFilter Attachments : "),
                     QStringLiteral("\n\nScheduling : "), QStringLiteral("\n\nAction on Message : "),
                     QStringLiteral("\n\nAdditional Settings : ")}));
    // Compression is on, yet a variable for the archive name removes both exclusion lines; the
    // table's MinimumSizeZero and NoExcludedTypes cases show them without such a name. The
    // hierarchy line is missing because sub folders were never switched on.
    EXPECT_FALSE(hasRun(runs, QStringLiteral("\n\t\tDo not compress file size less than : ")));
    EXPECT_FALSE(hasRun(runs, QStringLiteral("\n\t\tDo not compress these file type : ")));
    EXPECT_FALSE(hasRun(runs, QStringLiteral("\n\tFolder hierarchy name : ")));
    // The first heading has no line breaks before it, unlike the later ones, so the text doesn't
    // open with blank lines.
    EXPECT_EQ(runs.front(), (ST_DETAILS_RUN{QStringLiteral("General Settings : "), DETAILS_HEADING_COLOUR}));
    // Run 2 is the value behind the first label, here the name that a rule has by default.
    EXPECT_EQ(runs[2], (ST_DETAILS_RUN{QStringLiteral("New Rule"), DETAILS_VALUE_COLOUR}));
}
