/*
 * Converts the parts of a rule between their in-memory fields and the compact integers and texts
 * of a column row, and gives the records their resets, copies and text helpers. On the way out,
 * GetColumns methods fold several flags or texts into one mode number and join lists into one
 * text. On the way in, SetFromColumns methods undo this, so both directions must agree on the
 * codes and separators. Some getters trim the record itself, which is why they are not const.
 * Lists handed out by a GetFields method are appended to what the caller already holds.
 */
#include "common/rules/RuleRecord.h"

QString RuleTypeName(std::int32_t ruleType) {
    switch (ruleType) {
        case RULE_TYPE_INCOMING:
            return QStringLiteral("Incoming");
        case RULE_TYPE_OUTGOING:
            return QStringLiteral("Outgoing");
        case RULE_TYPE_NOT_ACTIVATE:
            return QStringLiteral("Not Activate");
        case RULE_TYPE_INCOMING_AND_OUTGOING:
            return QStringLiteral("For Both Incoming and Outgoing");
        default:
            return QString();
    }
}

// Walks back from the end, so "ab" followed by a space and a tab goes from length 4 to 2. Leading
// and inner white space stays. The returned reference is the caller's own string, not a copy.
QString& TrimTrailingWhiteSpace(QString& text) {
    // The test for end > 0 must come first: a text of white space alone counts down to 0, and
    // at(-1) would be out of range.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    text.truncate(end);
    return text;
}

// Takes its argument by value, so the trimming touches only this copy. The SetFromColumns methods
// need that because their inputs are const.
QString TrimmedTrailingWhiteSpace(QString text) { return TrimTrailingWhiteSpace(text); }

// "C:\a\\" becomes "C:\a", and a drive root such as "C:\" becomes "C:".
void StripTrailingBackslashes(QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char('\\')) --end;
    text.truncate(end);
}

// The separator ends each item instead of standing between items, so the item count survives: an
// empty list gives empty text, while one empty item gives "\". An item must not contain "\"
// itself, or it is read back as two.
QString JoinVariableList(const QStringList& items) {
    QString text;
    for (const QString& item : items) {
        text += item;
        text += QLatin1Char('\\');
    }
    return text;
}

QStringList SplitVariableList(const QString& text) {
    // For "a\b\" the split gives "a", "b" and an empty piece, and dropping the last leaves the two
    // items. Splitting empty text still yields one empty piece, so removeLast() has something to
    // remove and the result is an empty list.
    QStringList items = text.split(QLatin1Char('\\'));
    items.removeLast();  // the text after the last "\" (all of it when there is none)
    return items;
}

QString JoinFileTypes(const QStringList& items) { return items.join(QLatin1Char(',')); }

// Empty text gives a list holding one empty item, not an empty list. A type must not contain a
// comma, since there is no escaping.
QStringList SplitFileTypes(const QString& text) { return text.split(QLatin1Char(',')); }

QString ST_SELECTED_STORE_PATH_DEAILS::GetStoreEntryID() { return TrimTrailingWhiteSpace(storeEntryId); }

QString ST_SELECTED_STORE_PATH_DEAILS::GetFolderEntryID() { return TrimTrailingWhiteSpace(folderEntryId); }

void ST_TARGET_PAGE::GetFields(std::int32_t& createSubFoldersOut, QString& targetFolderOut,
                               QString& dateFormatOut, QStringList& variables) const {
    createSubFoldersOut = createSubFolders;
    targetFolderOut = targetFolder;
    dateFormatOut = dateFormat;
    variables += subFolderVariables;
}

void ST_TARGET_PAGE::GetColumns(QString& targetFolderOut, std::int32_t& createSubFoldersOut,
                                QString& variablesText, QString& dateFormatOut) const {
    targetFolderOut = targetFolder;
    // The column gets 0 or 1 only; a field value such as 2 is written as 0, whereas GetFields
    // hands out the raw value.
    createSubFoldersOut = FlagValue(createSubFolders);
    variablesText = JoinVariableList(subFolderVariables);
    dateFormatOut = dateFormat;
}

void ST_TARGET_PAGE::SetFromColumns(const QString& targetFolderIn, bool createSubFoldersIn,
                                    const QString& variablesText, const QString& dateFormatIn) {
    targetFolder = TrimmedTrailingWhiteSpace(targetFolderIn);
    createSubFolders = createSubFoldersIn ? 1 : 0;
    // Replaces the old variables, unlike GetFields, which appends to the list it is given.
    subFolderVariables = SplitVariableList(TrimmedTrailingWhiteSpace(variablesText));
    dateFormat = dateFormatIn;
}

void ST_FILE_RENAMING_PAGE::GetFields(std::int32_t& renamingModeOut, QStringList& variables,
                                      QString& dateFormatOut) const {
    renamingModeOut = renamingMode;
    // Appends, so items already in the caller's list stay in front of the record's variables.
    variables += nameVariables;
    dateFormatOut = dateFormat;
}

void ST_FILE_RENAMING_PAGE::GetColumns(std::int32_t& renamingModeOut, QString& variablesText,
                                       QString& dateFormatOut, std::int32_t& ifFileExistsOut,
                                       QString& counterFormatOut) const {
    renamingModeOut = renamingMode;
    variablesText = JoinVariableList(nameVariables);
    dateFormatOut = dateFormat;
    ifFileExistsOut = ifFileExists;
    counterFormatOut = counterFormat;
}

// The two modes are stored as given, without a range check, and neither format text is trimmed.
void ST_FILE_RENAMING_PAGE::SetFromColumns(std::int32_t renamingModeIn, const QString& variablesText,
                                           const QString& dateFormatIn, std::int32_t ifFileExistsIn,
                                           const QString& counterFormatIn) {
    renamingMode = renamingModeIn;
    nameVariables = SplitVariableList(TrimmedTrailingWhiteSpace(variablesText));
    dateFormat = dateFormatIn;
    ifFileExists = ifFileExistsIn;
    counterFormat = counterFormatIn;
}

std::int32_t ST_ARCHIVE_PAGE::GetFields(QString& dateFormatOut, QString& zipNameVariableOut,
                                        QString& password, QString& confirmPassword, std::int32_t& minSizeOut,
                                        QString& excludedTypes) const {
    if (compress == 1) {
        dateFormatOut = dateFormat;
        zipNameVariableOut = zipNameVariable;
        password = zipPassword;
        // The record keeps one password; both outputs receive it, so a password and its
        // confirmation start out equal.
        confirmPassword = zipPassword;
        minSizeOut = minSizeKb;
        excludedTypes = excludedFileTypes;
    } else {
        dateFormatOut.clear();
        zipNameVariableOut.clear();
        password.clear();
        confirmPassword.clear();
        // The same 5 is the default of minSizeKb and the fallback in GetColumns; change the three
        // together.
        minSizeOut = 5;
        excludedTypes.clear();
    }
    // Returns the raw field, so a value such as 2 comes back as 2 although the outputs were filled
    // as for no compression.
    return compress;
}

std::int32_t ST_ARCHIVE_PAGE::ZipMode() const {
    if (compress != 1) return 0;
    // No separate field holds the mode: an empty name variable alone turns a named archive into
    // one archive per attachment.
    return zipNameVariable.isEmpty() ? 1 : 2;
}

void ST_ARCHIVE_PAGE::GetColumns(std::int32_t& zipMode, QString& zipNameVariableOut, QString& password,
                                 std::int32_t& minSizeOut, QString& excludedTypes,
                                 QString& dateFormatOut) const {
    zipMode = ZipMode();
    // The outputs get their neutral values first, so the early return for mode 0 and the fields
    // skipped in mode 1 leave nothing of the caller's old values behind.
    zipNameVariableOut.clear();
    password.clear();
    minSizeOut = 5;
    excludedTypes.clear();
    dateFormatOut.clear();
    if (zipMode == 0) return;
    password = zipPassword;
    minSizeOut = minSizeKb;
    excludedTypes = excludedFileTypes;
    // The name and the date format belong to the single named archive. In mode 1 both stay empty,
    // even if the record still holds a date format.
    if (zipMode == 2) {
        zipNameVariableOut = zipNameVariable;
        dateFormatOut = dateFormat;
    }
}

// Expects a freshly reset record. An unknown mode counts as no compression and changes only
// compress, and mode 1 leaves the name variable as it was, so a name left from earlier use would
// make ZipMode() answer 2.
void ST_ARCHIVE_PAGE::SetFromColumns(std::int32_t zipMode, const QString& zipNameVariableIn,
                                     const QString& password, std::int32_t minSizeIn,
                                     const QString& excludedTypes, const QString& dateFormatIn) {
    if (zipMode != 1 && zipMode != 2) {
        compress = 0;
        return;
    }
    compress = 1;
    minSizeKb = minSizeIn;
    zipPassword = password;
    excludedFileTypes = TrimmedTrailingWhiteSpace(excludedTypes);
    if (zipMode == 2) {
        zipNameVariable = zipNameVariableIn;
        dateFormat = dateFormatIn;
    }
}

void ST_FILTER_BLOCK_PAGE::GetFields(QString& name, QStringList& types, std::int32_t& excludeOut) const {
    name = categoryName;
    types += fileTypes;
    excludeOut = exclude;
}

void ST_FILTER_BLOCK_PAGE::SetFields(const QString& name, const QStringList& types, std::int32_t excludeIn) {
    categoryName = name;
    fileTypes = types;
    exclude = excludeIn;
}

void ST_FILTER_BLOCK_PAGE::GetColumns(QString& name, QString& typesText, std::int32_t& excludeOut) const {
    name = categoryName;
    typesText = JoinFileTypes(fileTypes);
    excludeOut = FlagValue(exclude);
}

void ST_FILTER_BLOCK_PAGE::SetFromColumns(const QString& name, const QString& typesText,
                                          std::int32_t excludeIn) {
    categoryName = TrimmedTrailingWhiteSpace(name);
    // Trimming comes before the split because the last piece is kept: "*.doc,*.txt" with spaces
    // after it would otherwise end in a type that includes those spaces.
    fileTypes = SplitFileTypes(TrimmedTrailingWhiteSpace(typesText));
    // Stored as given; GetColumns later reduces it to 0 or 1.
    exclude = excludeIn;
}

// Empties the two lists only; the flags, the texts and categoriesSet keep their values.
void ST_FILTER_PAGE::DestroyLists() {
    sizeRanges.clear();
    categories.clear();
}

void ST_FILTER_PAGE::SetSizeRanges(const SizeRangeList* ranges) {
    // The copy is finished before the old list is replaced, so the argument may point to this
    // page's own sizeRanges.
    SizeRangeList copies;
    if (ranges) copies = *ranges;
    sizeRanges = std::move(copies);
}

void ST_FILTER_PAGE::CopySizeRanges(SizeRangeList& out) const {
    // Appends to the caller's list, which must not be this page's own sizeRanges: a vector cannot
    // insert a range of itself.
    out.insert(out.end(), sizeRanges.begin(), sizeRanges.end());
}

namespace {
// Every copy takes the first category's exclude: the include/exclude choice is one per rule.
void appendBlockCopies(const BlockPageList& source, BlockPageList& destination) {
    // Needed before front(), which is undefined on an empty vector. Source and destination must be
    // different lists, because push_back could move the elements being looped over.
    if (source.empty()) return;
    const std::int32_t exclude = source.front().exclude;
    for (const ST_FILTER_BLOCK_PAGE& page : source) {
        QString name;
        // Declared inside the loop because GetFields appends; a shared list would pass the types
        // of earlier categories on to later ones.
        QStringList types;
        std::int32_t ignored = 0;
        page.GetFields(name, types, ignored);
        ST_FILTER_BLOCK_PAGE copy;
        // With exclude values 1, 0, 0 in the source, the three copies all get 1.
        copy.SetFields(name, types, exclude);
        destination.push_back(std::move(copy));
    }
}
}  // namespace

void ST_FILTER_PAGE::SetBlockPages(const BlockPageList* pages) {
    BlockPageList copies;
    // Building in a local list lets the argument point to this page's own categories. A null
    // pointer leaves the list empty, and categoriesSet still becomes 1.
    if (pages) appendBlockCopies(*pages, copies);
    categories = std::move(copies);
    categoriesSet = 1;
}

void ST_FILTER_PAGE::CopyBlockPages(BlockPageList& out) const { appendBlockCopies(categories, out); }

QString ST_FILTER_PAGE::GetSenderList() const {
    // The flag decides, not the text: with the bit clear the result is empty although the record
    // keeps its senders.
    return (filterFlags & FILTER_SENDER_LIST) ? senders : QString();
}

QString ST_FILTER_PAGE::GetRecipientList() const {
    return (filterFlags & FILTER_RECIPIENT_LIST) ? recipients : QString();
}

void ST_FILTER_PAGE::DecodeFlags(std::int32_t& byOptions, std::int32_t& subjectList,
                                 std::int32_t& namePartList, std::int32_t& embedded, std::int32_t& secured,
                                 std::int32_t& sizeRangesOut, QString& subjectsOut,
                                 QString& namePartsOut) const {
    // Reduces a masked value to 0 or 1. With filterFlags 0x22, subjectList and sizeRangesOut
    // become 1 and the other four become 0. The sender and recipient bits are not reported here;
    // GetSenderList and GetRecipientList test them.
    const auto bit = [this](std::int32_t mask) { return (filterFlags & mask) ? 1 : 0; };
    byOptions = bit(FILTER_BY_OPTIONS);
    subjectList = bit(FILTER_SUBJECT_LIST);
    namePartList = bit(FILTER_NAME_PART_LIST);
    embedded = bit(FILTER_EMBEDDED);
    secured = bit(FILTER_SECURED);
    sizeRangesOut = bit(FILTER_SIZE_RANGES);
    subjectsOut = subjectList ? subjects : QString();
    namePartsOut = namePartList ? nameParts : QString();
}

void ST_FILTER_PAGE::SetFromColumns(std::int32_t filterFlagsIn, const QString& subjectsIn,
                                    const QString& namePartsIn, const QString& sendersIn,
                                    const QString& recipientsIn) {
    // The flags are kept whole, unknown bits included. Size ranges and categories are not touched
    // and have to be filled separately.
    filterFlags = filterFlagsIn;
    subjects = TrimmedTrailingWhiteSpace(subjectsIn);
    nameParts = TrimmedTrailingWhiteSpace(namePartsIn);
    senders = TrimmedTrailingWhiteSpace(sendersIn);
    recipients = TrimmedTrailingWhiteSpace(recipientsIn);
}

// Sets the fields one by one, because assigning a fresh object would also overwrite the
// date-times, some of them with the current time. A new field with a default must be added here as
// well.
void ST_SCHEDULING_PAGE::Reset() {
    ruleName.clear();
    ruleId = 0;
    isScheduled = 0;
    ignoreProcessed = 1;
    messageSelection = QStringLiteral("All Messages");
    skipRollback = 0;
    noEndDate = 1;
    weekDays = 0;
    hasRun = 0;
}

void ST_SCHEDULING_PAGE::SetWeekDays(std::int32_t monday, std::int32_t tuesday, std::int32_t wednesday,
                                     std::int32_t thursday, std::int32_t friday, std::int32_t saturday,
                                     std::int32_t sunday) {
    // The array order fixes the bit numbers, so it must match the one in GetWeekDays. Monday,
    // Wednesday and Sunday give 1 + 4 + 64 = 69.
    const std::int32_t days[] = {monday, tuesday, wednesday, thursday, friday, saturday, sunday};
    weekDays = 0;
    for (int i = 0; i < 7; ++i)
        if (days[i] == 1) weekDays |= 1 << i;
}

void ST_SCHEDULING_PAGE::GetWeekDays(std::int32_t& monday, std::int32_t& tuesday, std::int32_t& wednesday,
                                     std::int32_t& thursday, std::int32_t& friday, std::int32_t& saturday,
                                     std::int32_t& sunday) const {
    std::int32_t* days[] = {&monday, &tuesday, &wednesday, &thursday, &friday, &saturday, &sunday};
    // Each output becomes exactly 0 or 1; bits above 6 are ignored.
    for (int i = 0; i < 7; ++i) *days[i] = (weekDays >> i) & 1;
}

QString ST_ACTION_ON_MESSAGE_PAGE::GetTargetStoreEntryID() {
    return TrimTrailingWhiteSpace(targetStoreEntryId);
}

QString ST_ACTION_ON_MESSAGE_PAGE::GetTargetFolderEntryID() {
    return TrimTrailingWhiteSpace(targetFolderEntryId);
}

void ST_ACTION_ON_MESSAGE_PAGE::GetColumns(std::int32_t& markMode, std::int32_t& flagColourOut,
                                           std::int32_t& copyMoveMode, QString& path,
                                           std::int32_t& attachmentAction) {
    // Contradictory flags cancel out: both at 1 give mode 0, just as neither does.
    if (markRead == 1 && markUnread == 0)
        markMode = 1;
    else if (markRead == 0 && markUnread == 1)
        markMode = 2;
    else
        markMode = 0;

    flagColourOut = flagColour;

    // Exactly one of the two paths must be filled. With both or none, the mode is 0 and the path
    // is empty.
    if (!copyToFolderPath.isEmpty() && moveToFolderPath.isEmpty()) {
        copyMoveMode = 1;
        path = TrimTrailingWhiteSpace(copyToFolderPath);
    } else if (copyToFolderPath.isEmpty() && !moveToFolderPath.isEmpty()) {
        copyMoveMode = 2;
        path = TrimTrailingWhiteSpace(moveToFolderPath);
    } else {
        copyMoveMode = 0;
        path.clear();
    }

    // The leave options count only while attachments are deleted. Deleting with neither option, or
    // with both, gives 1.
    if (deleteAttachments != 1)
        attachmentAction = 0;
    else if (leaveShortcut == 1 && leaveTextDescription == 0)
        attachmentAction = 2;
    else if (leaveShortcut == 0 && leaveTextDescription == 1)
        attachmentAction = 3;
    else
        attachmentAction = 1;
}

void ST_ACTION_ON_MESSAGE_PAGE::SetFromColumns(std::int32_t markMode, std::int32_t flagColourIn,
                                               std::int32_t copyMoveMode, const QString& path,
                                               std::int32_t attachmentAction) {
    Reset();
    if (markMode == 1) markRead = 1;
    if (markMode == 2) markUnread = 1;
    flagColour = flagColourIn;
    if (copyMoveMode == 1) copyToFolderPath = TrimmedTrailingWhiteSpace(path);
    if (copyMoveMode == 2) moveToFolderPath = TrimmedTrailingWhiteSpace(path);
    // Actions 2 and 3 are deletions too, so they set deleteAttachments as well as their own
    // option. Action 3, for example, sets deleteAttachments and leaveTextDescription, which
    // GetColumns turns back into 3. Values outside 1 to 3 leave all three flags at 0.
    if (attachmentAction >= 1 && attachmentAction <= 3) deleteAttachments = 1;
    if (attachmentAction == 2) leaveShortcut = 1;
    if (attachmentAction == 3) leaveTextDescription = 1;
}

void ST_OTHER_PAGE::GetColumns(QString& folderNameTokenOut, QString& fileNameTokenOut,
                               QString& zipNameTokenOut, std::int32_t& logMode,
                               std::int32_t& failureOnlyLogOut) {
    while (folderNameToken.endsWith(QLatin1Char('.'))) folderNameToken.chop(1);
    // The loop above has already shortened the field, so record and output agree; a token of dots
    // alone ends up empty. The other two tokens keep their dots.
    folderNameTokenOut = folderNameToken;
    fileNameTokenOut = fileNameToken;
    zipNameTokenOut = zipNameToken;
    // enableLog overrides the two log choices. With it at 1, mode 2 covers every case where
    // eventLog is not 1, even if softwareLog is not 1 either.
    if (enableLog != 1)
        logMode = 0;
    else if (eventLog == 1 && softwareLog != 1)
        logMode = 1;
    else if (eventLog == 1 && softwareLog == 1)
        logMode = 3;
    else
        logMode = 2;
    failureOnlyLogOut = FlagValue(failureOnlyLog);
}

void ST_OTHER_PAGE::SetFromColumns(const QString& folderNameTokenIn, const QString& fileNameTokenIn,
                                   const QString& zipNameTokenIn, std::int32_t logMode,
                                   std::int32_t failureOnlyLogIn) {
    folderNameToken = folderNameTokenIn;
    fileNameToken = fileNameTokenIn;
    zipNameToken = zipNameTokenIn;
    switch (logMode) {
        case 0:
            enableLog = eventLog = softwareLog = 0;
            break;
        case 1:
            enableLog = eventLog = 1;
            softwareLog = 0;
            break;
        case 2:
            enableLog = softwareLog = 1;
            eventLog = 0;
            break;
        // Takes 3 and any unknown mode, so an unexpected value turns both logs on.
        default:
            enableLog = eventLog = softwareLog = 1;
            break;
    }
    // Any nonzero value counts as set, so -1 gives 1. FlagValue would give 0 for it.
    failureOnlyLog = failureOnlyLogIn == 0 ? 0 : 1;
}

// The filter part's Reset also empties its size ranges and categories, so DestroyLists is not
// needed here.
void ST_RULE_INFO::Reset() {
    generalPage.Reset();
    sourceFolders.clear();
    targetPage.Reset();
    fileRenamingPage.Reset();
    archivePage.Reset();
    filterPage.Reset();
    schedulingPage.Reset();
    actionPage.Reset();
    otherPage.Reset();
}

// The source is not const because GetStoreEntryID and GetFolderEntryID trim its elements while
// they are read.
void ST_RULE_INFO::CopySourceFolders(SourceFolderList* source, SourceFolderList& destination) {
    SourceFolderList copies;
    if (source) {
        for (ST_SELECTED_STORE_PATH_DEAILS& folder : *source) {
            ST_SELECTED_STORE_PATH_DEAILS copy;
            copy.storeStamp = folder.GetStoreStamp();
            copy.folderPath = folder.GetFolderPath();
            copy.storeEntryId = folder.GetStoreEntryID();
            copy.folderEntryId = folder.GetFolderEntryID();
            copies.push_back(std::move(copy));
        }
    }
    // Replacing the destination last allows source and destination to be the same list.
    destination = std::move(copies);
}
