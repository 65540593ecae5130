// The archiver's hidden window and the requests it serves: each WM_COPYDATA carries an add or
// an extract request and is answered with the reply value. Requests run one at a time, and
// each opens and closes its archive, so nothing survives from one request to the next.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/ui/Dialog.h"

namespace platform::zip {
class ZipArchive;
}

// The dialog's template number.
inline constexpr int IDD_ZIPCOMPRESSION_DIALOG = 102;

// Never shown: DoModal serves requests sent to the window captioned "Tavrin Zip Compression"
// until the dialog ends (WM_CLOSE or its cancel command).
class CZipCompressionDlg : public platform::ui::HiddenDialog {
    Q_OBJECT
public:
    CZipCompressionDlg();
    ~CZipCompressionDlg() override;

    // Dispatch of one WM_COPYDATA: an add (dwData 0) or an extract (dwData 1) whose record is
    // complete; anything else, a short record or a field without its zero gives 0 untouched.
    std::int32_t OnCopyData(quintptr dwData, const QByteArray& data);

    // The add of the current request: 0, ZIP_REPLY_ADDED_AS_GIVEN or the number n of the name.
    std::int32_t AddFileToArchive();
    // 0 when the entry name is free; else the number of the numbered name now in the entry name
    // member; -1 when every number below the "added as given" reply is taken.
    int MakeUniqueEntryName(const platform::zip::ZipArchive& archive);
    // The first free numbered name from `number` on, stored as the entry name; false when the
    // numbers run out.
    bool NextNumberedName(const platform::zip::ZipArchive& archive, int& number);
    // 1 when the entry (exact name) was written into the target folder, else 0.
    std::int32_t ExtractFromArchive(const QString& targetFolder, const QString& zipPath,
                                    const QString& entryName);

private:
    QString m_strTargetFolder;
    QString m_strZipName;
    QString m_strSourceFile;
    QString m_strEntryName;
    QString m_strPassword;
    QString m_strNumberFormat;
    QString m_strZipToken;
};
