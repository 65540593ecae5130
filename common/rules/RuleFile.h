// The rule export file: one ST_RULE_INFO written as a little-endian binary file and read back,
// so that a rule can move to another installation. The target, renaming, archive, category,
// action and other-options parts go through the same encodings as their database columns.
// The importer is a bounded reader: no count, length or missing terminator in the file can make
// it allocate without limit, read past the file or loop; imported values are checked against
// the ranges their columns hold. An export appears on disk only once it was written whole.
#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <functional>
#include <memory>

#include "common/rules/RuleRecord.h"

namespace platform::win {
class BinaryReader;
class BinaryWriter;
}  // namespace platform::win

class CRuleFile {
public:
    CRuleFile();
    ~CRuleFile();
    CRuleFile(const CRuleFile&) = delete;
    CRuleFile& operator=(const CRuleFile&) = delete;

    // The file's path, kept for the caller.
    QString m_strFilePath;

    // Creates the export file anew; it replaces an older file of that name only when the
    // export was written whole and the file is closed.
    bool OpenForExport(const QString& path);
    bool OpenForImport(const QString& path);
    bool IsOpen() const;
    // Closes the file; for an export, true when the whole rule reached the disk.
    bool Close();

    // 1 when every part was written, else 0 (also when no file is open).
    int ExportRule(ST_RULE_INFO& rule);
    // 1 when every part was read, else 0 after "Not a valid file to import." or "Unable to read
    // the file. File type is wrong or file is corrupt." went to the program's display; what was
    // read stays in the record. The record is expected fresh from construction.
    int ImportRule(ST_RULE_INFO& rule);

    // The program's way of showing the import's messages (a box with an OK button under the
    // program's title); without one the result alone reports the failure. Set once at start.
    using MessageDisplay = std::function<void(const QString& text)>;
    static void SetMessageDisplay(MessageDisplay display);

    // The size beyond which a file is no rule file.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

private:
    struct Counts {
        std::int32_t sourceFolders = 0, categories = 0, sizeRanges = 0;
    };
    void WriteHeader(platform::win::BinaryWriter& w, const ST_RULE_INFO& rule);
    static void WriteGeneral(platform::win::BinaryWriter& w, const ST_GENERAL_PAGE& general);
    static void WriteSourceFolder(platform::win::BinaryWriter& w, ST_SELECTED_STORE_PATH_DEAILS& folder);
    static void WriteTarget(platform::win::BinaryWriter& w, const ST_TARGET_PAGE& target);
    static void WriteRenaming(platform::win::BinaryWriter& w, const ST_FILE_RENAMING_PAGE& renaming);
    static void WriteArchive(platform::win::BinaryWriter& w, const ST_ARCHIVE_PAGE& archive);
    static void WriteFilter(platform::win::BinaryWriter& w, const ST_FILTER_PAGE& filter);
    static void WriteBlock(platform::win::BinaryWriter& w, const ST_FILTER_BLOCK_PAGE& block);
    static void WriteSizeRange(platform::win::BinaryWriter& w, const ST_FILTER_FILE_SIZE_RANGE& range);
    static void WriteAction(platform::win::BinaryWriter& w, ST_ACTION_ON_MESSAGE_PAGE& action);
    static void WriteScheduling(platform::win::BinaryWriter& w, const ST_SCHEDULING_PAGE& scheduling);
    static void WriteOther(platform::win::BinaryWriter& w, ST_OTHER_PAGE& other);

    bool ReadHeader(platform::win::BinaryReader& r, Counts& counts);
    bool ReadGeneral(platform::win::BinaryReader& r, ST_GENERAL_PAGE& general);
    bool ReadSourceFolder(platform::win::BinaryReader& r, ST_SELECTED_STORE_PATH_DEAILS& folder);
    bool ReadTarget(platform::win::BinaryReader& r, ST_TARGET_PAGE& target);
    bool ReadRenaming(platform::win::BinaryReader& r, ST_FILE_RENAMING_PAGE& renaming);
    bool ReadArchive(platform::win::BinaryReader& r, ST_ARCHIVE_PAGE& archive);
    bool ReadFilter(platform::win::BinaryReader& r, ST_FILTER_PAGE& filter);
    bool ReadBlock(platform::win::BinaryReader& r, ST_FILTER_BLOCK_PAGE& block);
    bool ReadSizeRange(platform::win::BinaryReader& r, ST_FILTER_FILE_SIZE_RANGE& range);
    bool ReadAction(platform::win::BinaryReader& r, ST_ACTION_ON_MESSAGE_PAGE& action);
    bool ReadScheduling(platform::win::BinaryReader& r, ST_SCHEDULING_PAGE& scheduling);
    bool ReadOther(platform::win::BinaryReader& r, ST_OTHER_PAGE& other);
    // Shows the corrupt-file message once and fails.
    bool Corrupt();

    std::unique_ptr<QSaveFile> m_export;
    std::unique_ptr<QFile> m_import;
    bool m_exportComplete = false;
    bool m_reported = false;
};
