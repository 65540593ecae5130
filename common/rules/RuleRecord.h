// The rule record ST_RULE_INFO and the small records that travel with rules: plain structures
// with public fields, their defaults, resets, copies and accessors, and the column encodings
// that the rule database and the rule export file share. No validation happens here: whoever
// fills a record is responsible for its values.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "platform/com/OleDateTime.h"

// Joins the items of a filter's subject, file-name-part, sender and recipient lists, and the
// records kept in a message's rollback data.
inline const QString ORB_LIST_SEPARATOR = QStringLiteral("<orb>");

// Rule type codes.
enum : std::int32_t {
    RULE_TYPE_INCOMING = 0,
    RULE_TYPE_OUTGOING = 1,
    RULE_TYPE_NOT_ACTIVATE = 2,
    RULE_TYPE_INCOMING_AND_OUTGOING = 3,
};

// "Incoming", "Outgoing", "Not Activate", "For Both Incoming and Outgoing"; empty for any other.
QString RuleTypeName(std::int32_t ruleType);

// Bits of ST_FILTER_PAGE::filterFlags.
enum : std::int32_t {
    FILTER_BY_OPTIONS = 0x01,
    FILTER_SUBJECT_LIST = 0x02,
    FILTER_NAME_PART_LIST = 0x04,
    FILTER_EMBEDDED = 0x08,
    FILTER_SECURED = 0x10,
    FILTER_SIZE_RANGES = 0x20,
    FILTER_SENDER_LIST = 0x40,
    FILTER_RECIPIENT_LIST = 0x80,
};

// Removes trailing white space in place and returns the text.
QString& TrimTrailingWhiteSpace(QString& text);
QString TrimmedTrailingWhiteSpace(QString text);

// Cuts the text, in place, before the run of "\" at its end; "\" alone becomes empty.
void StripTrailingBackslashes(QString& text);

// Variable lists: every item followed by "\". Reading keeps each piece that stands before a
// "\" and drops the text after the last one.
QString JoinVariableList(const QStringList& items);
QStringList SplitVariableList(const QString& text);
// File-type lists: items joined with ","; reading keeps every piece, the last one included.
QString JoinFileTypes(const QStringList& items);
QStringList SplitFileTypes(const QString& text);

// A flag is set only when it equals 1.
inline std::int32_t FlagValue(std::int32_t flag) { return flag == 1 ? 1 : 0; }

struct ST_GENERAL_PAGE {
    std::int32_t ruleId = 0;
    QString ruleName = QStringLiteral("New Rule");
    std::int32_t priority = 0;
    std::int32_t ruleType = RULE_TYPE_NOT_ACTIVATE;
    std::int32_t automaticProcessing = 0;

    void Reset() { *this = ST_GENERAL_PAGE(); }
};

// One chosen Outlook folder.
struct ST_SELECTED_STORE_PATH_DEAILS {
    QString storeStamp;
    QString folderPath;  // store name and folder names joined with "\"
    QString storeEntryId;
    QString folderEntryId;

    QString GetStoreStamp() const { return storeStamp; }
    QString GetFolderPath() const { return folderPath; }
    // Both remove the identifier's trailing white space in the record, then return a copy.
    QString GetStoreEntryID();
    QString GetFolderEntryID();
    void SetStoreStamp(const QString& text) { storeStamp = text; }
    void SetFolderPath(const QString& text) { folderPath = text; }
    void SetStoreEntryID(const QString& text) { storeEntryId = text; }
    void SetFolderEntryID(const QString& text) { folderEntryId = text; }
};

// The item data of one node of a store/folder tree: the four texts of a chosen folder first,
// so the chosen folder's accessors serve it too.
struct ST_TREE_STORE_PATH_DEAILS : ST_SELECTED_STORE_PATH_DEAILS {
    std::int32_t checkState = 0;
    void* treeItem = nullptr;  // the tree control's opaque item handle
};

using SourceFolderList = std::vector<ST_SELECTED_STORE_PATH_DEAILS>;

// One row of the rule list.
struct ST_ALL_RULE_TREE_INFO {
    std::int32_t ruleId = 0;
    QString ruleName;
    std::int32_t ruleType = 0;
    QString targetFolder;
    std::uint8_t automaticProcessing = 0;
    std::int32_t priority = 0;

    QString GetTargetFolder() const { return targetFolder; }
    QString GetRuleTypeName() const { return RuleTypeName(ruleType); }
    QString GetRuleIdText() const { return QString::number(ruleId); }
};

struct ST_TARGET_PAGE {
    std::int32_t createSubFolders = 0;
    QString targetFolder;
    QString dateFormat;
    QStringList subFolderVariables;  // outermost level first

    void Reset() { *this = ST_TARGET_PAGE(); }
    // Outputs are set; the variables are appended to the caller's list.
    void GetFields(std::int32_t& createSubFolders, QString& targetFolder, QString& dateFormat,
                   QStringList& variables) const;
    // Column order: Target_Folder, Create_Sub_Folder, Sub_Folder_Variables, Date_Format.
    void GetColumns(QString& targetFolder, std::int32_t& createSubFolders, QString& variablesText,
                    QString& dateFormat) const;
    void SetFromColumns(const QString& targetFolder, bool createSubFolders, const QString& variablesText,
                        const QString& dateFormat);
};

struct ST_FILE_RENAMING_PAGE {
    std::int32_t renamingMode = 0;
    QStringList nameVariables;
    QString dateFormat;
    QString counterFormat;
    std::int32_t ifFileExists = 0;

    void Reset() { *this = ST_FILE_RENAMING_PAGE(); }
    void GetFields(std::int32_t& renamingMode, QStringList& variables, QString& dateFormat) const;
    // Column order: Renaming_Mode, Name_Variables, Date_Format, If_File_Exists, Counter_Format.
    void GetColumns(std::int32_t& renamingMode, QString& variablesText, QString& dateFormat,
                    std::int32_t& ifFileExists, QString& counterFormat) const;
    void SetFromColumns(std::int32_t renamingMode, const QString& variablesText, const QString& dateFormat,
                        std::int32_t ifFileExists, const QString& counterFormat);
};

struct ST_ARCHIVE_PAGE {
    std::int32_t compress = 0;
    QString zipNameVariable;  // empty: no single zip file
    QString zipPassword;      // as typed; never trimmed
    std::int32_t minSizeKb = 5;
    QString excludedFileTypes;  // "<*.zip><*.rar>"
    QString dateFormat;

    void Reset() { *this = ST_ARCHIVE_PAGE(); }
    // Returns compress; the other outputs only carry the record's values when compress is 1.
    std::int32_t GetFields(QString& dateFormat, QString& zipNameVariable, QString& password,
                           QString& confirmPassword, std::int32_t& minSizeKb, QString& excludedTypes) const;
    // The Zip_Mode value: 0 no compression, 1 one archive per attachment, 2 one named archive.
    std::int32_t ZipMode() const;
    // Column order: Zip_Mode, Zip_Name_Variable, Zip_Password, Min_File_Size,
    // Excluded_File_Types, Date_Format.
    void GetColumns(std::int32_t& zipMode, QString& zipNameVariable, QString& password,
                    std::int32_t& minSizeKb, QString& excludedTypes, QString& dateFormat) const;
    void SetFromColumns(std::int32_t zipMode, const QString& zipNameVariable, const QString& password,
                        std::int32_t minSizeKb, const QString& excludedTypes, const QString& dateFormat);
};

// One attachment size range in kilobytes.
struct ST_FILTER_FILE_SIZE_RANGE {
    std::int32_t minSize = 0;
    std::int32_t maxSize = 2;
};

// One include/exclude file-type category.
struct ST_FILTER_BLOCK_PAGE {
    QString categoryName;
    QStringList fileTypes;
    std::int32_t exclude = 0;  // 0 "Include File Type", 1 "Exclude File Type"

    void GetFields(QString& name, QStringList& types, std::int32_t& exclude) const;
    void SetFields(const QString& name, const QStringList& types, std::int32_t exclude);
    // Column order: Category_Name, File_Types, Is_Exclude.
    void GetColumns(QString& name, QString& typesText, std::int32_t& exclude) const;
    void SetFromColumns(const QString& name, const QString& typesText, std::int32_t exclude);
};

using SizeRangeList = std::vector<ST_FILTER_FILE_SIZE_RANGE>;
using BlockPageList = std::vector<ST_FILTER_BLOCK_PAGE>;

struct ST_FILTER_PAGE {
    std::int32_t categoriesSet = 1;  // in memory only
    std::int32_t filterFlags = 0;
    QString subjects;    // items joined with "<orb>"
    QString nameParts;   // items joined with "<orb>"
    QString senders;     // items joined with "<orb>"
    QString recipients;  // items joined with "<orb>"
    SizeRangeList sizeRanges;
    BlockPageList categories;  // every category carries the first one's exclude

    void Reset() { *this = ST_FILTER_PAGE(); }
    void DestroyLists();
    // A null list gives an empty list.
    void SetSizeRanges(const SizeRangeList* ranges);
    void CopySizeRanges(SizeRangeList& out) const;
    // Every copy takes the exclude value of the first given category; sets categoriesSet.
    void SetBlockPages(const BlockPageList* pages);
    void CopyBlockPages(BlockPageList& out) const;
    QString GetSenderList() const;
    QString GetRecipientList() const;
    void DecodeFlags(std::int32_t& byOptions, std::int32_t& subjectList, std::int32_t& namePartList,
                     std::int32_t& embedded, std::int32_t& secured, std::int32_t& sizeRanges,
                     QString& subjects, QString& nameParts) const;
    // Column order: Filter_Flags, Subject_List, File_Name_List, Sender_List, Recipient_List.
    void SetFromColumns(std::int32_t filterFlags, const QString& subjects, const QString& nameParts,
                        const QString& senders, const QString& recipients);
};

// The schedule of one rule; also the element of the scheduler's schedule list.
struct ST_SCHEDULING_PAGE {
    QString ruleName;         // in memory only
    std::int32_t ruleId = 0;  // in memory only
    std::int32_t isScheduled = 0;
    std::int32_t ignoreProcessed = 1;
    QString messageSelection = QStringLiteral("All Messages");
    std::int32_t skipRollback = 0;
    platform::com::OleDateTime startTime;  // only the time of day counts
    std::int32_t noEndDate = 1;
    platform::com::OleDateTime startDate = platform::com::OleDateTime::currentTime();
    platform::com::OleDateTime endDate = platform::com::OleDateTime::currentTime();
    std::int32_t weekDays = 0;  // bit 0 Monday ... bit 6 Sunday
    platform::com::OleDateTime referenceTime = platform::com::OleDateTime::currentTime();  // in memory only
    std::int32_t hasRun = 0;                                                               // in memory only

    // Leaves the five date-times alone.
    void Reset();
    // A day's bit is set only when its argument equals 1.
    void SetWeekDays(std::int32_t monday, std::int32_t tuesday, std::int32_t wednesday, std::int32_t thursday,
                     std::int32_t friday, std::int32_t saturday, std::int32_t sunday);
    void GetWeekDays(std::int32_t& monday, std::int32_t& tuesday, std::int32_t& wednesday,
                     std::int32_t& thursday, std::int32_t& friday, std::int32_t& saturday,
                     std::int32_t& sunday) const;
    QString GetMessageSelection() const { return messageSelection; }
};

struct ST_ACTION_ON_MESSAGE_PAGE {
    std::int32_t markRead = 0;
    std::int32_t markUnread = 0;
    std::int32_t flagColour = 8;  // 0 red ... 7 clear, 8 no flag change
    QString copyToFolderPath;
    QString moveToFolderPath;
    std::int32_t deleteAttachments = 0;
    std::int32_t leaveShortcut = 0;
    std::int32_t leaveTextDescription = 0;
    QString targetStoreEntryId;
    QString targetFolderEntryId;
    QString reservedText;  // kept and handed back unchanged

    void Reset() { *this = ST_ACTION_ON_MESSAGE_PAGE(); }
    // Both remove the identifier's trailing white space in the record, then return a copy.
    QString GetTargetStoreEntryID();
    QString GetTargetFolderEntryID();
    void SetReservedText(const QString& text) { reservedText = text; }
    QString GetReservedText() const { return reservedText; }
    // Column order: Mark_Mode, Flag_Color, Copy_Move_Mode, Target_Folder_Path, Attachment_Action.
    // The copy or move path loses its trailing white space in the record too.
    void GetColumns(std::int32_t& markMode, std::int32_t& flagColour, std::int32_t& copyMoveMode,
                    QString& path, std::int32_t& attachmentAction);
    // Resets the part first, so the reserved text and the entry identifiers are set afterwards.
    void SetFromColumns(std::int32_t markMode, std::int32_t flagColour, std::int32_t copyMoveMode,
                        const QString& path, std::int32_t attachmentAction);
};

struct ST_OTHER_PAGE {
    QString folderNameToken = QStringLiteral("###");
    QString fileNameToken = QStringLiteral("###");
    QString zipNameToken = QStringLiteral("###");
    std::int32_t enableLog = 1;
    std::int32_t eventLog = 1;
    std::int32_t softwareLog = 1;
    std::int32_t failureOnlyLog = 1;

    void Reset() { *this = ST_OTHER_PAGE(); }
    QString GetZipToken() const { return zipNameToken; }
    // Column order: Folder_Name_Token, File_Name_Token, Zip_Name_Token, Log_Mode,
    // Failure_Only_Log. The folder-name token loses every "." at its end, in the record too.
    void GetColumns(QString& folderNameToken, QString& fileNameToken, QString& zipNameToken,
                    std::int32_t& logMode, std::int32_t& failureOnlyLog);
    void SetFromColumns(const QString& folderNameToken, const QString& fileNameToken,
                        const QString& zipNameToken, std::int32_t logMode, std::int32_t failureOnlyLog);
};

// One complete rule, in nine parts.
struct ST_RULE_INFO {
    ST_GENERAL_PAGE generalPage;
    SourceFolderList sourceFolders;
    ST_TARGET_PAGE targetPage;
    ST_FILE_RENAMING_PAGE fileRenamingPage;
    ST_ARCHIVE_PAGE archivePage;
    ST_FILTER_PAGE filterPage;
    ST_SCHEDULING_PAGE schedulingPage;
    ST_ACTION_ON_MESSAGE_PAGE actionPage;
    ST_OTHER_PAGE otherPage;

    // Every part back to its defaults; the scheduling date-times stay as they were.
    void Reset();
    static void DestroySourceFolders(SourceFolderList& list) { list.clear(); }
    void ReleaseSourceFolders() { sourceFolders.clear(); }
    // Replaces the destination by copies of the source (null: empty); both entry identifiers lose
    // their trailing white space, in the source element too.
    static void CopySourceFolders(SourceFolderList* source, SourceFolderList& destination);
};
