/*
 * Saves one rule to a binary file and reads it back, section by section. Export builds the bytes
 * in memory and writes them in one go; the target file is replaced only when Close commits a
 * completed export. Import reads the bytes into memory, checks the header and then fills the
 * record in the same fixed order as the export. Each section starts with the length of its tag,
 * then holds its numbers and text lengths, the tag, and the texts. A change to a Write method
 * therefore needs the same change in its Read method.
 */
#include "common/rules/RuleFile.h"

#include <mutex>

#include "platform/win/BinaryRecord.h"

using platform::com::OleDateTime;
using platform::win::BinaryReader;
using platform::win::BinaryWriter;
using platform::win::SYSTEMTIME;

namespace {

const QString kMagic = QStringLiteral("Velko File");
// Shown when the header cannot be read or lacks the magic text; failures found after that show
// kCorrupt instead.
const QString kNotValid = QStringLiteral("Not a valid file to import.");
const QString kCorrupt = QStringLiteral("Unable to read the file. File type is wrong or file is corrupt.");

// Guards g_display, which is shared by every CRuleFile object.
std::mutex g_displayMutex;
CRuleFile::MessageDisplay g_display;

// The callback is copied under the lock and called after the lock is released. A message box can
// stay open for long, and a callback that itself called SetMessageDisplay would otherwise deadlock
// on this non-recursive mutex.
void show(const QString& text) {
    CRuleFile::MessageDisplay display;
    {
        std::lock_guard lock(g_displayMutex);
        display = g_display;
    }
    // With no display set, the message is dropped and the caller learns of the failure from the
    // return value alone.
    if (display) display(text);
}

// The closing zero is counted, so "GPS" gives 4 and "TS" gives 3. The literal tag lengths in the
// Write methods must agree with this, because readTag compares against it.
std::int32_t len(const QString& text) { return BinaryWriter::lengthWithZero(text); }

// The texts carry no length of their own here, so their order must match the order in which the
// section wrote the lengths.
void writeTexts(BinaryWriter& w, std::initializer_list<const QString*> texts) {
    for (const QString* t : texts) w.writeString(*t);
}

// The date-time as the file keeps it: the day of week counts 1 for Sunday, and a date that is
// not valid is 0xFFFF in each of the first seven fields.
SYSTEMTIME toSystemTime(const OleDateTime& date) {
    SYSTEMTIME t;
    const QDateTime dt = date.toDateTime();
    if (!date.isValid() || !dt.isValid()) {
        t.wYear = t.wMonth = t.wDayOfWeek = t.wDay = t.wHour = t.wMinute = t.wSecond = 0xFFFF;
        return t;
    }
    t = SYSTEMTIME::fromDateTime(dt);
    // Qt counts Monday as 1 and Sunday as 7, so Sunday becomes 7 % 7 + 1 = 1, Monday 2 and
    // Saturday 7. This replaces whatever fromDateTime put in the field.
    t.wDayOfWeek = std::uint16_t(dt.date().dayOfWeek() % 7 + 1);
    t.wMilliseconds = 0;
    return t;
}

// The day of week and the milliseconds are ignored, as the date follows from the other fields. The
// 0xFFFF values of a date that was not valid are passed on unchanged.
OleDateTime fromSystemTime(const SYSTEMTIME& t) {
    return OleDateTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// Both ends belong to the range: with 0 and 2 as limits, 2 is accepted and 3 is refused.
bool inRange(std::int32_t value, std::int32_t low, std::int32_t high) {
    return value >= low && value <= high;
}

}  // namespace

CRuleFile::CRuleFile() = default;

void CRuleFile::SetMessageDisplay(MessageDisplay display) {
    std::lock_guard lock(g_displayMutex);
    g_display = std::move(display);
}

// The result of Close is lost here, so a caller that must know whether an export reached the disk
// has to call Close itself.
CRuleFile::~CRuleFile() { Close(); }

// Anything still open is closed first, and an export that was not completed is discarded by that.
// QSaveFile writes to a temporary file, so an existing file at the path keeps its content until
// the commit.
bool CRuleFile::OpenForExport(const QString& path) {
    Close();
    m_strFilePath = path;
    m_export = std::make_unique<QSaveFile>(path);
    m_exportComplete = false;
    if (m_export->open(QIODevice::WriteOnly)) return true;
    // Resetting the pointer after a failed open keeps IsOpen truthful, since it tests only whether
    // a pointer is set.
    m_export.reset();
    return false;
}

// Import and export exclude each other, because both open methods call Close first. The path is
// remembered even when opening fails.
bool CRuleFile::OpenForImport(const QString& path) {
    Close();
    m_strFilePath = path;
    m_import = std::make_unique<QFile>(path);
    if (m_import->open(QIODevice::ReadOnly)) return true;
    m_import.reset();
    return false;
}

bool CRuleFile::IsOpen() const { return m_export || m_import; }

// Returns false when an export was not completed or its commit failed. An import, or nothing open
// at all, gives true, so a second call after a failed export returns true.
bool CRuleFile::Close() {
    bool ok = true;
    if (m_export) {
        if (m_exportComplete)
            ok = m_export->commit();
        else {
            // After cancelWriting, commit does not replace the target; it throws the temporary
            // file away. A half-written rule therefore never overwrites an earlier good file.
            m_export->cancelWriting();
            m_export->commit();
            ok = false;
        }
        m_export.reset();
    }
    m_import.reset();
    m_exportComplete = false;
    return ok;
}

// ---- writing

void CRuleFile::WriteHeader(BinaryWriter& w, const ST_RULE_INFO& rule) {
    // Apart from entry 0, the length of the magic text, each entry is the number of sections of
    // one kind, in the order ExportRule writes them: entry 2 is source folders, 7 categories and 8
    // size ranges. A rule with 3 source folders has 3 in entry 2. ReadHeader relies on these
    // positions.
    const std::int32_t header[12] = {len(kMagic),
                                     1,
                                     std::int32_t(rule.sourceFolders.size()),
                                     1,
                                     1,
                                     1,
                                     1,
                                     std::int32_t(rule.filterPage.categories.size()),
                                     std::int32_t(rule.filterPage.sizeRanges.size()),
                                     1,
                                     1,
                                     1};
    for (std::int32_t v : header) w.writeI32(v);
    w.writeString(kMagic);
}

// The rule id and the priority are not written, since they belong to the database the rule came
// from; ReadGeneral fills in fixed starting values.
void CRuleFile::WriteGeneral(BinaryWriter& w, const ST_GENERAL_PAGE& g) {
    w.writeI32(4);
    w.writeI32(len(g.ruleName));
    w.writeI32(g.ruleType);
    // The flag is reduced to one byte that is 1 only for a stored 1; any other value becomes 0.
    w.writeU8(g.automaticProcessing == 1 ? 1 : 0);
    w.writeString(QStringLiteral("GPS"));
    w.writeString(g.ruleName);
}

void CRuleFile::WriteSourceFolder(BinaryWriter& w, ST_SELECTED_STORE_PATH_DEAILS& f) {
    // The texts are fetched once into locals, so the lengths and the characters written later come
    // from the same strings.
    const QString stamp = f.GetStoreStamp(), path = f.GetFolderPath(), store = f.GetStoreEntryID(),
                  folder = f.GetFolderEntryID();
    w.writeI32(5);
    for (const QString* t : {&stamp, &path, &store, &folder}) w.writeI32(len(*t));
    w.writeString(QStringLiteral("SOMS"));
    writeTexts(w, {&stamp, &path, &store, &folder});
}

void CRuleFile::WriteTarget(BinaryWriter& w, const ST_TARGET_PAGE& target) {
    QString folder, variables, dateFormat;
    std::int32_t create = 0;
    // GetColumns delivers the variables before the date format, but the file keeps the date format
    // first. ReadTarget has to undo the same swap.
    target.GetColumns(folder, create, variables, dateFormat);
    w.writeI32(3);
    w.writeU8(create == 1 ? 1 : 0);
    w.writeI32(len(folder));
    w.writeI32(len(dateFormat));
    w.writeI32(len(variables));
    w.writeString(QStringLiteral("TS"));
    writeTexts(w, {&folder, &dateFormat, &variables});
}

void CRuleFile::WriteRenaming(BinaryWriter& w, const ST_FILE_RENAMING_PAGE& renaming) {
    std::int32_t mode = 0, exists = 0;
    QString variables, dateFormat, counter;
    renaming.GetColumns(mode, variables, dateFormat, exists, counter);
    w.writeI32(4);
    w.writeI32(mode);
    w.writeI32(len(variables));
    w.writeI32(len(dateFormat));
    // This number stands between two text lengths, so the lengths are not one unbroken run;
    // ReadRenaming reads them in the same mixed order.
    w.writeI32(exists);
    w.writeI32(len(counter));
    w.writeString(QStringLiteral("FRS"));
    writeTexts(w, {&variables, &dateFormat, &counter});
}

void CRuleFile::WriteArchive(BinaryWriter& w, const ST_ARCHIVE_PAGE& archive) {
    std::int32_t mode = 0, minSize = 0;
    QString zipName, password, excluded, dateFormat;
    archive.GetColumns(mode, zipName, password, minSize, excluded, dateFormat);
    w.writeI32(4);
    w.writeI32(mode);
    w.writeI32(len(zipName));
    w.writeI32(len(password));
    // The minimum size comes after the password length and before the excluded length, and the
    // reader expects it exactly there.
    w.writeI32(minSize);
    w.writeI32(len(excluded));
    w.writeI32(len(dateFormat));
    w.writeString(QStringLiteral("AAS"));
    writeTexts(w, {&zipName, &password, &excluded, &dateFormat});
}

// Only the flags and the four texts go here. The categories and size ranges follow as sections of
// their own, counted in the header.
void CRuleFile::WriteFilter(BinaryWriter& w, const ST_FILTER_PAGE& f) {
    w.writeI32(3);
    w.writeI32(f.filterFlags);
    for (const QString* t : {&f.subjects, &f.nameParts, &f.senders, &f.recipients}) w.writeI32(len(*t));
    w.writeString(QStringLiteral("FS"));
    writeTexts(w, {&f.subjects, &f.nameParts, &f.senders, &f.recipients});
}

void CRuleFile::WriteBlock(BinaryWriter& w, const ST_FILTER_BLOCK_PAGE& block) {
    QString name, types;
    std::int32_t exclude = 0;
    block.GetColumns(name, types, exclude);
    w.writeI32(4);
    w.writeI32(len(name));
    w.writeI32(len(types));
    w.writeI32(block.exclude);
    w.writeString(QStringLiteral("FBS"));
    writeTexts(w, {&name, &types});
}

// This section has no texts, so it ends with its tag and has the same size for every range.
void CRuleFile::WriteSizeRange(BinaryWriter& w, const ST_FILTER_FILE_SIZE_RANGE& range) {
    w.writeI32(5);
    w.writeI32(range.minSize);
    w.writeI32(range.maxSize);
    w.writeString(QStringLiteral("FFSR"));
}

void CRuleFile::WriteAction(BinaryWriter& w, ST_ACTION_ON_MESSAGE_PAGE& action) {
    std::int32_t mark = 0, colour = 0, copyMove = 0, attachmentAction = 0;
    QString path;
    action.GetColumns(mark, colour, copyMove, path, attachmentAction);
    const QString reserved = action.GetReservedText(), store = action.GetTargetStoreEntryID(),
                  folder = action.GetTargetFolderEntryID();
    w.writeI32(5);
    w.writeI32(mark);
    w.writeI32(colour);
    w.writeI32(copyMove);
    for (const QString* t : std::initializer_list<const QString*>{&reserved, &path, &store, &folder})
        w.writeI32(len(*t));
    // The attachment action follows the four text lengths, apart from the other numbers of the
    // section.
    w.writeI32(attachmentAction);
    // The scheduling section carries the same tag, so the tag cannot tell the two apart; only
    // their place in the file does.
    w.writeString(QStringLiteral("MAPS"));
    writeTexts(w, {&reserved, &path, &store, &folder});
}

void CRuleFile::WriteScheduling(BinaryWriter& w, const ST_SCHEDULING_PAGE& s) {
    w.writeI32(5);
    w.writeU8(s.isScheduled == 1 ? 1 : 0);
    w.writeU8(s.ignoreProcessed == 1 ? 1 : 0);
    w.writeU8(s.skipRollback == 1 ? 1 : 0);
    w.writeI32(s.noEndDate);
    w.writeI32(s.weekDays);
    w.writeI32(len(s.messageSelection));
    w.writeSystemTime(toSystemTime(s.startTime));
    w.writeSystemTime(toSystemTime(s.startDate));
    // A rule without an end date still gets a full date field, a default one, so that the bytes
    // after it stay at the same place. The reader skips over its value.
    w.writeSystemTime(s.noEndDate != 0 ? SYSTEMTIME() : toSystemTime(s.endDate));
    w.writeString(QStringLiteral("MAPS"));
    w.writeString(s.messageSelection);
}

void CRuleFile::WriteOther(BinaryWriter& w, ST_OTHER_PAGE& other) {
    QString folderToken, fileToken, zipToken;
    std::int32_t logMode = 0, failureOnly = 0;
    other.GetColumns(folderToken, fileToken, zipToken, logMode, failureOnly);
    w.writeI32(4);
    for (const QString* t : {&folderToken, &fileToken, &zipToken}) w.writeI32(len(*t));
    w.writeI32(logMode);
    w.writeI32(failureOnly);
    w.writeString(QStringLiteral("OPS"));
    writeTexts(w, {&folderToken, &fileToken, &zipToken});
}

// Returns 0 without a message when no export is open or the write falls short. The order of the
// calls below is the file format and must match ImportRule.
int CRuleFile::ExportRule(ST_RULE_INFO& rule) {
    if (!m_export) return 0;
    // Cleared before any work, so that a failure here makes Close discard the file even if an
    // earlier call had succeeded.
    m_exportComplete = false;
    BinaryWriter w;
    WriteHeader(w, rule);
    WriteGeneral(w, rule.generalPage);
    for (ST_SELECTED_STORE_PATH_DEAILS& f : rule.sourceFolders) WriteSourceFolder(w, f);
    WriteTarget(w, rule.targetPage);
    WriteRenaming(w, rule.fileRenamingPage);
    WriteArchive(w, rule.archivePage);
    WriteFilter(w, rule.filterPage);
    // The number of blocks and ranges written must equal the list sizes that WriteHeader recorded,
    // or the reader would take the next section for another block.
    BlockPageList blocks;
    rule.filterPage.CopyBlockPages(blocks);
    for (const ST_FILTER_BLOCK_PAGE& b : blocks) WriteBlock(w, b);
    SizeRangeList ranges;
    rule.filterPage.CopySizeRanges(ranges);
    for (const ST_FILTER_FILE_SIZE_RANGE& r : ranges) WriteSizeRange(w, r);
    WriteAction(w, rule.actionPage);
    WriteScheduling(w, rule.schedulingPage);
    WriteOther(w, rule.otherPage);
    const QByteArray& data = w.data();
    // A short write counts as failure. The flag stays false and Close will then drop the output.
    if (m_export->write(data) != data.size()) return 0;
    m_exportComplete = true;
    return 1;
}

// ---- reading

bool CRuleFile::Corrupt() {
    if (!m_reported) show(kCorrupt);
    m_reported = true;
    return false;
}

namespace {
// Reads the tag and compares it, up to its first zero, with the expected one.
bool readTag(BinaryReader& r, std::int32_t tagLength, const QString& tag) {
    // The stored length is checked first, so a damaged length is refused before it is used to read
    // a string.
    if (tagLength != len(tag)) return false;
    QString read;
    return r.readString(tagLength, read) && read == tag;
}

// Stops at the first text that cannot be read, and the texts before it are already filled. Most
// callers therefore read into locals and touch the page only after everything has succeeded.
bool readTexts(BinaryReader& r, std::initializer_list<std::pair<std::int32_t, QString*>> texts) {
    for (const auto& [length, out] : texts)
        if (!r.readString(length, *out)) return false;
    return true;
}

bool readI32s(BinaryReader& r, std::initializer_list<std::int32_t*> values) {
    for (std::int32_t* v : values)
        if (!r.readI32(*v)) return false;
    return true;
}
}  // namespace

bool CRuleFile::ReadHeader(BinaryReader& r, Counts& counts) {
    std::int32_t header[12] = {};
    bool ok = true;
    // Once one read fails the others are skipped, because ok is tested before readI32 is called.
    for (std::int32_t& v : header) ok = ok && r.readI32(v);
    QString magic;
    // The text is read only when its length is the expected one. Otherwise magic stays empty and
    // the comparison below refuses the file.
    if (ok && header[0] == len(kMagic)) ok = r.readString(header[0], magic);
    if (!ok || magic != kMagic) {
        show(kNotValid);
        m_reported = true;
        return false;
    }
    // Only the three list counts are used; the other entries after the first are read but not
    // checked.
    counts.sourceFolders = header[2];
    counts.categories = header[7];
    counts.sizeRanges = header[8];
    // A negative count would make its loop in ImportRule run zero times and shift every later
    // section. A count that is too high needs no check here, as reading stops when the bytes run
    // out.
    if (counts.sourceFolders < 0 || counts.categories < 0 || counts.sizeRanges < 0) return Corrupt();
    return true;
}

bool CRuleFile::ReadGeneral(BinaryReader& r, ST_GENERAL_PAGE& g) {
    std::int32_t tag = 0, nameLength = 0, type = 0;
    std::uint8_t automatic = 0;
    QString name;
    // The || chain runs from left to right and stops at the first failure, so the order of the
    // conditions is the order of the fields in the file. Rearranging them would read the wrong
    // bytes.
    if (!readI32s(r, {&tag, &nameLength, &type}) || !r.readU8(automatic) ||
        !readTag(r, tag, QStringLiteral("GPS")) || !readTexts(r, {{nameLength, &name}}))
        return Corrupt();
    if (!inRange(type, RULE_TYPE_INCOMING, RULE_TYPE_INCOMING_AND_OUTGOING)) return Corrupt();
    // An imported rule is treated as not yet stored: it has id 0 and priority 1 until it gets its
    // own.
    g.ruleId = 0;
    g.ruleName = name;
    g.priority = 1;
    g.ruleType = type;
    g.automaticProcessing = automatic == 1 ? 1 : 0;
    return true;
}

bool CRuleFile::ReadSourceFolder(BinaryReader& r, ST_SELECTED_STORE_PATH_DEAILS& f) {
    std::int32_t tag = 0, l[4] = {};
    // The texts go straight into the record, so a failure can leave it partly filled; ImportRule
    // drops such a record.
    if (!readI32s(r, {&tag, &l[0], &l[1], &l[2], &l[3]}) || !readTag(r, tag, QStringLiteral("SOMS")) ||
        !readTexts(r, {{l[0], &f.storeStamp},
                       {l[1], &f.folderPath},
                       {l[2], &f.storeEntryId},
                       {l[3], &f.folderEntryId}}))
        return Corrupt();
    // White space at the end of the two entry ids is removed, so they can differ from the exported
    // text by that much.
    TrimTrailingWhiteSpace(f.storeEntryId);
    TrimTrailingWhiteSpace(f.folderEntryId);
    return true;
}

bool CRuleFile::ReadTarget(BinaryReader& r, ST_TARGET_PAGE& target) {
    std::int32_t tag = 0, folderLength = 0, dateLength = 0, variablesLength = 0;
    std::uint8_t create = 0;
    QString folder, dateFormat, variables;
    if (!r.readI32(tag) || !r.readU8(create) ||
        !readI32s(r, {&folderLength, &dateLength, &variablesLength}) ||
        !readTag(r, tag, QStringLiteral("TS")) ||
        !readTexts(r, {{folderLength, &folder}, {dateLength, &dateFormat}, {variablesLength, &variables}}))
        return Corrupt();
    target.SetFromColumns(folder, create == 1, variables, dateFormat);
    return true;
}

bool CRuleFile::ReadRenaming(BinaryReader& r, ST_FILE_RENAMING_PAGE& renaming) {
    std::int32_t tag = 0, mode = 0, variablesLength = 0, dateLength = 0, exists = 0, counterLength = 0;
    QString variables, dateFormat, counter;
    if (!readI32s(r, {&tag, &mode, &variablesLength, &dateLength, &exists, &counterLength}) ||
        !readTag(r, tag, QStringLiteral("FRS")) ||
        !readTexts(r, {{variablesLength, &variables}, {dateLength, &dateFormat}, {counterLength, &counter}}))
        return Corrupt();
    // Numbers that select a case are checked before the page is changed, so a value such as 3
    // leaves the page as it was.
    if (!inRange(mode, 0, 2) || !inRange(exists, 0, 2)) return Corrupt();
    renaming.SetFromColumns(mode, variables, dateFormat, exists, counter);
    return true;
}

bool CRuleFile::ReadArchive(BinaryReader& r, ST_ARCHIVE_PAGE& archive) {
    std::int32_t tag = 0, mode = 0, zipLength = 0, passwordLength = 0, minSize = 0, excludedLength = 0,
                 dateLength = 0;
    QString zipName, password, excluded, dateFormat;
    if (!readI32s(r, {&tag, &mode, &zipLength, &passwordLength, &minSize, &excludedLength, &dateLength}) ||
        !readTag(r, tag, QStringLiteral("AAS")) ||
        !readTexts(r, {{zipLength, &zipName},
                       {passwordLength, &password},
                       {excludedLength, &excluded},
                       {dateLength, &dateFormat}}))
        return Corrupt();
    archive.SetFromColumns(mode, zipName, password, minSize, excluded, dateFormat);
    return true;
}

bool CRuleFile::ReadFilter(BinaryReader& r, ST_FILTER_PAGE& f) {
    std::int32_t tag = 0, flags = 0, l[4] = {};
    QString subjects, nameParts, senders, recipients;
    if (!readI32s(r, {&tag, &flags, &l[0], &l[1], &l[2], &l[3]}) || !readTag(r, tag, QStringLiteral("FS")) ||
        !readTexts(r, {{l[0], &subjects}, {l[1], &nameParts}, {l[2], &senders}, {l[3], &recipients}}))
        return Corrupt();
    // Flags outside the low eight bits, and negative values, make the whole import fail.
    if (!inRange(flags, 0, 0xFF)) return Corrupt();
    f.filterFlags = flags;
    f.subjects = subjects;
    f.nameParts = nameParts;
    f.senders = senders;
    f.recipients = recipients;
    return true;
}

bool CRuleFile::ReadBlock(BinaryReader& r, ST_FILTER_BLOCK_PAGE& block) {
    std::int32_t tag = 0, nameLength = 0, typesLength = 0, exclude = 0;
    QString name, types;
    if (!readI32s(r, {&tag, &nameLength, &typesLength, &exclude}) ||
        !readTag(r, tag, QStringLiteral("FBS")) ||
        !readTexts(r, {{nameLength, &name}, {typesLength, &types}}))
        return Corrupt();
    // Any exclude value other than 1 is taken as 0 and does not fail the import.
    block.SetFromColumns(name, types, exclude == 1 ? 1 : 0);
    return true;
}

bool CRuleFile::ReadSizeRange(BinaryReader& r, ST_FILTER_FILE_SIZE_RANGE& range) {
    std::int32_t tag = 0, minSize = 0, maxSize = 0;
    if (!readI32s(r, {&tag, &minSize, &maxSize}) || !readTag(r, tag, QStringLiteral("FFSR")))
        return Corrupt();
    range.minSize = minSize;
    range.maxSize = maxSize;
    return true;
}

bool CRuleFile::ReadAction(BinaryReader& r, ST_ACTION_ON_MESSAGE_PAGE& action) {
    std::int32_t tag = 0, mark = 0, colour = 0, copyMove = 0, l[4] = {}, attachmentAction = 0;
    QString reserved, path, store, folder;
    if (!readI32s(r, {&tag, &mark, &colour, &copyMove, &l[0], &l[1], &l[2], &l[3], &attachmentAction}) ||
        !readTag(r, tag, QStringLiteral("MAPS")) ||
        !readTexts(r, {{l[0], &reserved}, {l[1], &path}, {l[2], &store}, {l[3], &folder}}))
        return Corrupt();
    // Nine colour values, 0 to 8, are accepted.
    if (!inRange(colour, 0, 8)) return Corrupt();
    action.SetFromColumns(mark, colour, copyMove, path, attachmentAction);
    action.SetReservedText(reserved);
    action.targetStoreEntryId = TrimmedTrailingWhiteSpace(store);
    action.targetFolderEntryId = TrimmedTrailingWhiteSpace(folder);
    return true;
}

bool CRuleFile::ReadScheduling(BinaryReader& r, ST_SCHEDULING_PAGE& s) {
    std::int32_t tag = 0, noEndDate = 0, weekDays = 0, selectionLength = 0;
    std::uint8_t scheduled = 0, ignore = 0, skip = 0;
    SYSTEMTIME startTime, startDate, endDate;
    QString selection;
    if (!r.readI32(tag) || !r.readU8(scheduled) || !r.readU8(ignore) || !r.readU8(skip) ||
        !readI32s(r, {&noEndDate, &weekDays, &selectionLength}) || !r.readSystemTime(startTime) ||
        !r.readSystemTime(startDate) || !r.readSystemTime(endDate) ||
        !readTag(r, tag, QStringLiteral("MAPS")) || !readTexts(r, {{selectionLength, &selection}}))
        return Corrupt();
    // The weekdays must fit in seven bits, so 0x7F with all of them set is the largest value
    // accepted.
    if (!inRange(noEndDate, 0, 1) || !inRange(weekDays, 0, 0x7F)) return Corrupt();
    s.isScheduled = scheduled == 1 ? 1 : 0;
    s.ignoreProcessed = ignore == 1 ? 1 : 0;
    s.skipRollback = skip == 1 ? 1 : 0;
    s.messageSelection = selection;
    s.noEndDate = noEndDate;
    s.weekDays = weekDays;
    s.startTime = fromSystemTime(startTime);
    s.startDate = fromSystemTime(startDate);
    // The end date was read above in any case, to keep the position right. When the rule has none,
    // the page keeps the end date it already had.
    if (noEndDate == 0) s.endDate = fromSystemTime(endDate);
    return true;
}

bool CRuleFile::ReadOther(BinaryReader& r, ST_OTHER_PAGE& other) {
    std::int32_t tag = 0, l[3] = {}, logMode = 0, failureOnly = 0;
    QString folderToken, fileToken, zipToken;
    if (!readI32s(r, {&tag, &l[0], &l[1], &l[2], &logMode, &failureOnly}) ||
        !readTag(r, tag, QStringLiteral("OPS")) ||
        !readTexts(r, {{l[0], &folderToken}, {l[1], &fileToken}, {l[2], &zipToken}}))
        return Corrupt();
    other.SetFromColumns(folderToken, fileToken, zipToken, logMode, failureOnly);
    return true;
}

// Pages are filled as they are read, so after a 0 the record may hold a mix of imported and
// earlier values. Only a record that came with 1 is a complete rule.
int CRuleFile::ImportRule(ST_RULE_INFO& rule) {
    if (!m_import) return 0;
    // A new import may report again. The file is also read from its start each time, so a repeated
    // call reads the same rule.
    m_reported = false;
    // A rule file is small; a larger one is read no further than the limit and refused.
    if (!m_import->seek(0)) return 0;
    // The one extra byte tells a file of exactly the limit, which is accepted, from a longer one.
    const QByteArray data = m_import->read(kMaxFileSize + 1);
    BinaryReader r(data);
    Counts counts;
    if (!ReadHeader(r, counts)) return 0;
    // This check comes after the header, so that a large file of another kind is reported as not
    // valid and not as corrupt.
    if (data.size() > kMaxFileSize) return Corrupt();
    if (!ReadGeneral(r, rule.generalPage)) return 0;

    // The folders are collected apart from the rule, so its own list is replaced only when all of
    // them could be read.
    SourceFolderList folders;
    for (std::int32_t i = 0; i < counts.sourceFolders; ++i) {
        ST_SELECTED_STORE_PATH_DEAILS f;
        if (!ReadSourceFolder(r, f)) return 0;
        folders.push_back(std::move(f));
    }
    ST_RULE_INFO::CopySourceFolders(&folders, rule.sourceFolders);

    if (!ReadTarget(r, rule.targetPage) || !ReadRenaming(r, rule.fileRenamingPage) ||
        !ReadArchive(r, rule.archivePage) || !ReadFilter(r, rule.filterPage))
        return 0;

    bool ok = true;
    BlockPageList blocks;
    for (std::int32_t i = 0; ok && i < counts.categories; ++i) {
        ST_FILTER_BLOCK_PAGE block;
        ok = ReadBlock(r, block);
        blocks.push_back(std::move(block));
    }
    // This must come after ReadFilter, which fills only the flags and texts of the page. The list
    // is handed over even when a block failed, and the import then ends with 0.
    rule.filterPage.SetBlockPages(&blocks);
    if (!ok) return 0;

    SizeRangeList ranges;
    for (std::int32_t i = 0; ok && i < counts.sizeRanges; ++i) {
        ST_FILTER_FILE_SIZE_RANGE range;
        ok = ReadSizeRange(r, range);
        ranges.push_back(range);
    }
    rule.filterPage.SetSizeRanges(&ranges);
    if (!ok) return 0;

    if (!ReadAction(r, rule.actionPage) || !ReadScheduling(r, rule.schedulingPage) ||
        !ReadOther(r, rule.otherPage))
        return 0;
    return 1;
}
