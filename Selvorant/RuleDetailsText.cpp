/*
 * Turns a rule into a flat sequence of coloured text runs. BuildRuleDetailsText passes one
 * collector through the section functions, which append headings, labels and values in reading
 * order. Line breaks and tabs are part of the heading and label texts, so the layout depends on
 * that order: each section after the first opens with its own blank line. Flags and empty fields
 * decide whether a value, a substitute text or a shorter section is written.
 */
#include "Selvorant/RuleDetailsText.h"

#include <QStringList>

namespace {

// Appears both as a run in its own colour, through notGiven(), and as an ordinary value where a
// function passes it to value().
const QString kNotGiven = QStringLiteral("Value not given");

// Collects the runs and ties each kind of text to its colour, so the section functions never name
// a colour. take() moves the vector out and therefore comes last.
class Runs {
public:
    void heading(const QString& text) { m_runs.push_back({text, DETAILS_HEADING_COLOUR}); }
    void label(const QString& text) { m_runs.push_back({text, DETAILS_LABEL_COLOUR}); }
    void value(const QString& text) { m_runs.push_back({text, DETAILS_VALUE_COLOUR}); }
    void notGiven() { m_runs.push_back({kNotGiven, DETAILS_NOT_GIVEN_COLOUR}); }
    std::vector<ST_DETAILS_RUN> take() { return std::move(m_runs); }

private:
    std::vector<ST_DETAILS_RUN> m_runs;
};

// Only 1 counts as yes; 0 and every other number read as no.
QString yesNo(std::int32_t flag) { return flag == 1 ? QStringLiteral("Yes") : QStringLiteral("No"); }
QString yesNO(std::int32_t flag) { return flag == 1 ? QStringLiteral("Yes") : QStringLiteral("NO"); }
// Works on a copy, so the rule keeps its stored separators and only the shown text has commas.
QString shownList(const QString& list) {
    return QString(list).replace(ORB_LIST_SEPARATOR, QStringLiteral(","));
}
// A filter can be switched off while its text is still stored, so both the flag and a non-empty
// text are required.
QString orNotGiven(bool given, const QString& text) { return given && !text.isEmpty() ? text : kNotGiven; }

void generalAndSource(Runs& r, const ST_RULE_INFO& rule) {
    r.heading(QStringLiteral("General Settings : "));
    r.label(QStringLiteral("\n\tRule name : "));
    r.value(rule.generalPage.ruleName);
    r.label(QStringLiteral("\n\tIs automatic process : "));
    r.value(yesNo(rule.generalPage.automaticProcessing));
    r.heading(QStringLiteral("\n\nSource of Message : "));
    r.label(QStringLiteral("\n\tRule apply on source : "));
    // The folders are the last item of this section, so returning here skips nothing else.
    // Anything added below would be missing for rules without source folders.
    if (rule.sourceFolders.empty()) {
        r.notGiven();
        return;
    }
    QStringList paths;
    for (const ST_SELECTED_STORE_PATH_DEAILS& folder : rule.sourceFolders) paths << folder.folderPath;
    // The separator starts a new line and indents it, which puts each further path under the first
    // one.
    r.value(paths.join(QStringLiteral("\n\t\t\t     ")));
}

void targetAndArchive(Runs& r, const ST_RULE_INFO& rule) {
    const ST_TARGET_PAGE& target = rule.targetPage;
    r.heading(QStringLiteral("\n\nTarget Folder : "));
    r.label(QStringLiteral("\n\tTarget folder path : "));
    if (target.targetFolder.isEmpty())
        r.notGiven();
    else
        r.value(target.targetFolder);
    // Needs both the option and at least one variable. With target "D:/Mail" and the variables
    // Year and Month the text becomes "D:/Mail/%Year/%Month".
    if (target.createSubFolders == 1 && !target.subFolderVariables.isEmpty()) {
        r.label(QStringLiteral("\n\tFolder hierarchy name : "));
        // A disk path: its levels are joined with "/".
        QString hierarchy = target.targetFolder;
        for (const QString& variable : target.subFolderVariables)
            hierarchy += QStringLiteral("/%") + variable;
        r.value(hierarchy);
    }

    const ST_ARCHIVE_PAGE& archive = rule.archivePage;
    r.heading(QStringLiteral("\n\nArchive Attachments : "));
    // Without compression the ZIP name, the exceptions and the password line do not apply, so the
    // section ends here.
    if (archive.compress != 1) {
        r.value(QStringLiteral("File Normal Save"));
        return;
    }
    r.label(QStringLiteral("\n\tZIP name in target folder : "));
    // A chosen variable such as Subject gives "%Subject%.zip". The size and type exceptions are
    // listed only under the default name, in the other branch.
    if (!archive.zipNameVariable.isEmpty()) {
        r.value(QLatin1Char('%') + archive.zipNameVariable + QStringLiteral("%.zip"));
    } else {
        r.value(QStringLiteral("%File Name%.zip"));
        r.label(QStringLiteral("\n\t\tDo not compress file size less than : "));
        r.value(QString::number(archive.minSizeKb) + QStringLiteral(" Kb"));
        r.label(QStringLiteral("\n\t\tDo not compress these file type : "));
        r.value(orNotGiven(true, archive.excludedFileTypes));
    }
    r.label(QStringLiteral("\n\tIs password protect : "));
    // Shows only whether a password is set; the password itself does not enter the summary.
    r.value(archive.zipPassword.isEmpty() ? QStringLiteral("No") : QStringLiteral("Yes"));
}

void fileRenaming(Runs& r, const ST_RULE_INFO& rule) {
    const ST_FILE_RENAMING_PAGE& renaming = rule.fileRenamingPage;
    r.heading(QStringLiteral("\n\nFile Renaming : "));
    r.label(QStringLiteral("\n\tSaved attachment file name format : "));
    // Mode 0 keeps the attachment's name. In the other modes each variable adds its name in
    // percent signs and a blank, so Subject and Date give "%Subject% %Date% .%File Type%".
    if (renaming.renamingMode == 0) {
        r.value(QStringLiteral("%File Name%.%File Type%"));
    } else if (!renaming.nameVariables.isEmpty()) {
        QString format;
        for (const QString& variable : renaming.nameVariables)
            format += QLatin1Char('%') + variable + QStringLiteral("% ");
        r.value(format + QStringLiteral(".%File Type%"));
    }
    r.label(QStringLiteral("\n\tIf file exists in target folder : "));
    switch (renaming.ifFileExists) {
        case 0:
            // The counter format matters only when a count is appended, so the other two choices
            // leave it out.
            r.value(QStringLiteral("Append a unique count in File name with Counter format is ") +
                    renaming.counterFormat);
            break;
        case 1:
            r.value(QStringLiteral("Do not save file"));
            break;
        case 2:
            r.value(QStringLiteral("Overwrite file"));
            break;
        default:
            break;
    }
}

// Two ranges come out as "[(0 Kb , 100 Kb),(500 Kb , 900 Kb)]".
QString sizeRanges(const SizeRangeList& ranges) {
    QStringList items;
    for (const ST_FILTER_FILE_SIZE_RANGE& range : ranges)
        items << QStringLiteral("(%1 Kb , %2 Kb)").arg(range.minSize).arg(range.maxSize);
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Gathers the file types of the categories whose exclude value equals the one asked for, as one
// comma-separated text. The result is empty when no category matches, and the caller relies on
// that to pick a branch.
QString categoryTypes(const BlockPageList& categories, std::int32_t exclude) {
    QStringList types;
    for (const ST_FILTER_BLOCK_PAGE& category : categories)
        if (category.exclude == exclude) types << category.fileTypes.join(QLatin1Char(','));
    return types.join(QLatin1Char(','));
}

void filters(Runs& r, const ST_RULE_INFO& rule) {
    const ST_FILTER_PAGE& filter = rule.filterPage;
    const std::int32_t flags = filter.filterFlags;
    r.heading(QStringLiteral("\n\nFilter Attachments : "));
    r.label(QStringLiteral("\n\tGeneral : "));
    // This bit switches the whole General group. Without it the four lines below are dropped, even
    // if their own bits are still set.
    if ((flags & FILTER_BY_OPTIONS) == 0) {
        r.value(QLatin1Char(' ') + kNotGiven);
    } else {
        r.label(QStringLiteral("\n\t\tAttachment process if message subject is : "));
        r.value(orNotGiven(flags & FILTER_SUBJECT_LIST, shownList(filter.subjects)));
        r.label(QStringLiteral("\n\t\tAttachment process if file name content is : "));
        r.value(orNotGiven(flags & FILTER_NAME_PART_LIST, shownList(filter.nameParts)));
        r.label(QStringLiteral("\n\t\tIs embedded attachment process : "));
        r.value((flags & FILTER_EMBEDDED) != 0 ? QStringLiteral("Yes") : QStringLiteral("No"));
        r.label(QStringLiteral("\n\t\tProcess file size range is : "));
        // The list is tested as well as the bit, because sizeRanges() would show an empty list as
        // "[]".
        r.value((flags & FILTER_SIZE_RANGES) != 0 && !filter.sizeRanges.empty()
                    ? sizeRanges(filter.sizeRanges)
                    : kNotGiven);
    }
    r.label(QStringLiteral("\n\tSender : "));
    // Sender and recipient depend on their own bits alone, not on the General one.
    if ((flags & FILTER_SENDER_LIST) != 0 && !filter.senders.isEmpty()) {
        r.label(QStringLiteral("\n\t\tAttachment process if sender name is : "));
        r.value(shownList(filter.senders));
    } else {
        r.value(kNotGiven);
    }
    r.label(QStringLiteral("\n\tRecipient : "));
    if ((flags & FILTER_RECIPIENT_LIST) != 0 && !filter.recipients.isEmpty()) {
        r.label(QStringLiteral("\n\t\tAttachment process if recipient name is : "));
        r.value(shownList(filter.recipients));
    } else {
        r.value(kNotGiven);
    }
    r.label(QStringLiteral("\n\tInclude/Exclude file types : "));
    const QString included = categoryTypes(filter.categories, 0);
    const QString excluded = categoryTypes(filter.categories, 1);
    // Included types win: excluded ones are shown only when no included type exists.
    if (!included.isEmpty()) {
        r.label(QStringLiteral("\n\t\tInclude these attachment type : "));
        r.value(included);
    } else if (!excluded.isEmpty()) {
        r.label(QStringLiteral("\n\t\tExclude these attachment type : "));
        r.value(excluded);
    } else {
        r.value(kNotGiven);
    }
}

void scheduling(Runs& r, const ST_RULE_INFO& rule) {
    const ST_SCHEDULING_PAGE& schedule = rule.schedulingPage;
    r.heading(QStringLiteral("\n\nScheduling : "));
    // The stored times and days of an unscheduled rule are left out, because they have no effect
    // on the text after this return.
    if (schedule.isScheduled != 1) {
        r.value(QStringLiteral("Rule not Scheduled"));
        return;
    }
    r.label(QStringLiteral("\n\tRule starting time : "));
    // A time that was not set has no positive value and yields an empty run instead of a
    // meaningless clock time. The start date below is treated the same way.
    r.value(schedule.startTime.value() > 0
                ? schedule.startTime.toDateTime().toString(QStringLiteral("HH:mm:ss"))
                : QString());
    r.label(QStringLiteral("\n\tOn day : "));
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thur", "Fri", "Sat", "Sun"};
    QString chosen;
    // Bit 0 is Monday and bit 6 Sunday. A mask of 21 (1 + 4 + 16) gives " Mon , Wed , Fri".
    for (int bit = 0; bit < 7; ++bit) {
        if (((schedule.weekDays >> bit) & 1) == 0) continue;
        chosen += (chosen.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" , ")) + QLatin1String(days[bit]);
    }
    r.value(chosen);
    r.label(QStringLiteral("\n\tStart date : "));
    r.value(schedule.startDate.value() > 0
                ? schedule.startDate.toDateTime().toString(QStringLiteral("dd/MM/yy"))
                : QString());
    r.label(QStringLiteral("\n\tEnd date : "));
    // A stored end date is shown only if the rule is not marked as open-ended; a missing date also
    // reads as open-ended.
    r.value(schedule.noEndDate == 0 && schedule.endDate.value() > 0
                ? schedule.endDate.toDateTime().toString(QStringLiteral("dd/MM/yy"))
                : QStringLiteral("No End Date"));
    r.label(QStringLiteral("\n\tApply this rule to : "));
    r.value(schedule.messageSelection);
    r.label(QStringLiteral("\n\tIgnore messages that have been processed earlier : "));
    r.value(yesNO(schedule.ignoreProcessed));
    r.label(QStringLiteral("\n\tSkip rollback information : "));
    r.value(yesNO(schedule.skipRollback));
}

void actionAndOther(Runs& r, const ST_RULE_INFO& rule) {
    const ST_ACTION_ON_MESSAGE_PAGE& action = rule.actionPage;
    r.heading(QStringLiteral("\n\nAction on Message : "));
    r.label(QStringLiteral("\n\tMessage mark as : "));
    // Read wins if both marks are set.
    r.value(action.markRead == 1     ? QStringLiteral("Read")
            : action.markUnread == 1 ? QStringLiteral("Unread")
                                     : kNotGiven);
    r.label(QStringLiteral("\n\tMessage flag color : "));
    static const char* const flags[] = {"Red flag",    "Blue flag",   "Yellow flag",  "Green flag",
                                        "Orange flag", "Purple flag", "Complte flag", "Clear flag"};
    // The range test guards the array index; a negative colour or one above 7 counts as not given.
    r.value(action.flagColour >= 0 && action.flagColour < 8 ? QLatin1String(flags[action.flagColour])
                                                            : kNotGiven);
    r.label(QStringLiteral("\n\tMessage copy/move : "));
    // Copy is tested first, so with both paths filled only the copy is shown.
    if (!action.copyToFolderPath.isEmpty())
        r.value(QStringLiteral("Copy to store folder \"") + action.copyToFolderPath + QLatin1Char('"'));
    else if (!action.moveToFolderPath.isEmpty())
        r.value(QStringLiteral("Move to store folder \"") + action.moveToFolderPath + QLatin1Char('"'));
    else
        r.value(kNotGiven);
    r.label(QStringLiteral("\n\tAction on saved attachment : "));
    // The shortcut and the description file are mentioned only together with deletion. With both
    // set the text is "Attachment delete and leave a shortcut and leave a text description file".
    if (action.deleteAttachments == 1) {
        QString text = QStringLiteral("Attachment delete");
        if (action.leaveShortcut == 1) text += QStringLiteral(" and leave a shortcut");
        if (action.leaveTextDescription == 1) text += QStringLiteral(" and leave a text description file");
        r.value(text);
    } else {
        r.value(kNotGiven);
    }

    const ST_OTHER_PAGE& other = rule.otherPage;
    r.heading(QStringLiteral("\n\nAdditional Settings : "));
    r.label(QStringLiteral("\n\tDefault in folder name if file path is greater than 240 characters : "));
    r.value(other.folderNameToken);
    r.label(QStringLiteral("\n\tDefault in file name if file name is greater than 255 characters : "));
    r.value(other.fileNameToken);
    r.label(QStringLiteral("\n\tDefault in zip name if ZIP name is greater than 255 characters : "));
    r.value(other.zipNameToken);
    r.label(QStringLiteral("\n\tEnable log : "));
    r.value(yesNo(other.enableLog));
}

}  // namespace

// The call order is the order on screen. The general section has to stay first, since its heading
// is the only one without leading line breaks.
std::vector<ST_DETAILS_RUN> BuildRuleDetailsText(const ST_RULE_INFO& rule) {
    Runs runs;
    generalAndSource(runs, rule);
    targetAndArchive(runs, rule);
    fileRenaming(runs, rule);
    filters(runs, rule);
    scheduling(runs, rule);
    actionAndOther(runs, rule);
    return runs.take();
}
