/*
 * Serves add and extract requests that arrive as window messages. The handler copies the bytes,
 * OnCopyData parses them and picks the action by code, and the returned number is the sender's
 * answer, with 0 for any refusal or failure. An add passes its fields through members, which the
 * numbering step may change before the entry is written; an extract works on its arguments alone.
 */
#include "ZipCompression/ZipCompressionDlg.h"

#include <QFile>
#include <memory>

#include "ZipCompression/ZipArchiveAccess.h"
#include "common/control/ControlProtocol.h"
#include "common/control/CounterFormat.h"
#include "common/control/PasswordScrambler.h"
#include "common/control/ZipRequest.h"
#include "platform/win/WinTypes.h"
#include "platform/zip/ZipArchive.h"

using namespace platform::win;
using platform::zip::ZipArchive;
using platform::zip::ZipError;

namespace {

constexpr int kBufferSize = 65535;
constexpr int kDefaultLevel = -1;

// Splits at the last "." unless it is the first character: base and extension (with its dot).
void SplitName(const QString& name, QString& base, QString& extension) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot is not an extension: ".profile" stays whole, while "a.tar.gz" splits into
    // "a.tar" and ".gz". A name without a dot gives -1 and also stays whole.
    if (dot >= 1) {
        base = name.left(dot);
        extension = name.mid(dot);
    } else {
        base = name;
        extension.clear();
    }
}

}  // namespace

CZipCompressionDlg::CZipCompressionDlg() : HiddenDialog(IDD_ZIPCOMPRESSION_DIALOG) {
    SetWindowText(CAPTION_ZIP_COMPRESSION);
    onMessage(WM_COPYDATA, [this](WPARAM, LPARAM lParam) -> LRESULT {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (cds == nullptr) return 0;
        // Copied because the sender's memory is only valid while the message is handled. A null
        // pointer becomes an empty record.
        const QByteArray data =
            cds->lpData ? QByteArray(static_cast<const char*>(cds->lpData), qsizetype(cds->cbData))
                        : QByteArray();
        return OnCopyData(cds->dwData, data);
    });
}

CZipCompressionDlg::~CZipCompressionDlg() = default;

std::int32_t CZipCompressionDlg::OnCopyData(quintptr dwData, const QByteArray& data) {
    if (dwData == ZIP_REQUEST_ADD) {
        ST_ZIP_ADD_REQUEST r;
        if (!ReadZipAddRequest(data, r)) return 0;
        m_strTargetFolder = r.szTargetFolder;
        m_strZipName = r.szZipName;
        m_strSourceFile = r.szSourceFile;
        m_strEntryName = r.szEntryName;
        m_strPassword = r.szPassword;
        // The format comes from a rule: anything but literal text around one integer
        // conversion counts as the default.
        m_strNumberFormat = EffectiveCounterFormat(r.szNumberFormat);
        m_strZipToken = r.szZipToken;
        return AddFileToArchive();
    }
    if (dwData == ZIP_REQUEST_EXTRACT) {
        ST_ZIP_EXTRACT_REQUEST r;
        if (!ReadZipExtractRequest(data, r)) return 0;
        return ExtractFromArchive(r.szTargetFolder, r.szZipPath, r.szEntryName);
    }
    return 0;
}

// All the checks come before the archive is opened or created, so a refused request leaves the
// disk as it was.
std::int32_t CZipCompressionDlg::AddFileToArchive() {
    if (m_strSourceFile.isEmpty() || m_strTargetFolder.isEmpty() || m_strEntryName.isEmpty()) return 0;
    if (!platform::zip::isSafeEntryName(m_strEntryName)) return 0;
    // An entry locked with a password its comment cannot give back could never be restored.
    if (!PasswordScrambler::KeepsPassword(m_strPassword)) return 0;

    // A given zip name collects many entries in one archive. Without one, the entry gets its own
    // archive, named after its base: "scan.jpg" goes into "scan.zip".
    const bool collecting = !m_strZipName.isEmpty();
    QString archiveName = m_strZipName;
    if (!collecting) {
        QString extension;
        SplitName(m_strEntryName, archiveName, extension);
    }
    const QString archivePath =
        platform::zip::confinedPath(m_strTargetFolder, archiveName + QStringLiteral(".zip"));
    if (archivePath.isEmpty()) return 0;

    bool created = false;
    try {
        // Lives inside the try, so it is destroyed before the handler removes a newly created
        // file.
        std::unique_ptr<ZipArchive> archive;
        if (collecting && QFile::exists(archivePath)) {
            archive = ZipArchive::open(archivePath);
        } else {
            // Never over an existing file: the clients make the name free first.
            archive = ZipArchive::create(archivePath);
            // Set only after create has succeeded. If create throws because the file exists, the
            // handler must not delete that file.
            created = true;
        }
        if (!archive->setPassword(m_strPassword)) throw ZipError("password");
        // Stays 0 for an archive of its own, which is new and has no names to clash with.
        int n = 0;
        if (collecting) {
            n = MakeUniqueEntryName(*archive);
            if (n < 0) throw ZipError("no free numbered name");
        }
        if (!ZipArchiveAccess(*archive).AddFile(m_strSourceFile, m_strEntryName, kDefaultLevel, kBufferSize,
                                                m_strPassword))
            throw ZipError("add");
        // Closed before the reply, so a ZipError while closing also turns the answer into 0.
        archive->close();
        return n >= 1 ? n : ZIP_REPLY_ADDED_AS_GIVEN;
    } catch (const ZipError&) {
        // Nothing is left behind by a request that added nothing.
        if (created) QFile::remove(archivePath);
        return 0;
    }
}

int CZipCompressionDlg::MakeUniqueEntryName(const ZipArchive& archive) {
    // Case is ignored, so "Report.pdf" clashes with "report.pdf" and gets a number.
    if (archive.findEntry(m_strEntryName, Qt::CaseInsensitive) < 0) return 0;
    int n = 1;
    return NextNumberedName(archive, n) ? n : -1;
}

bool CZipCompressionDlg::NextNumberedName(const ZipArchive& archive, int& number) {
    QString base, extension;
    // Split once, before the loop, so numbers never pile up: after "report01.pdf" the next
    // candidate is "report02.pdf". The number is passed by reference and holds the one that was
    // found on return.
    SplitName(m_strEntryName, base, extension);
    // A numbered add must never reply the value that means "added as given".
    for (; number < ZIP_REPLY_ADDED_AS_GIVEN; ++number) {
        const QString candidate = base + FormatZipCounter(m_strNumberFormat, number) + extension;
        if (archive.findEntry(candidate, Qt::CaseInsensitive) < 0) {
            m_strEntryName = candidate;
            return true;
        }
    }
    return false;
}

std::int32_t CZipCompressionDlg::ExtractFromArchive(const QString& targetFolder, const QString& zipPath,
                                                    const QString& entryName) {
    if (zipPath.isEmpty() || entryName.isEmpty() || targetFolder.isEmpty()) return 0;
    if (!platform::zip::isSafeEntryName(entryName)) return 0;
    try {
        std::unique_ptr<ZipArchive> archive = ZipArchive::open(zipPath);
        // The exact case is required here, although adds compare names without it.
        const int index = archive->findEntry(entryName, Qt::CaseSensitive);
        if (index < 0) return 0;
        const bool extracted = ZipArchiveAccess(*archive).ExtractEntry(index, targetFolder, kBufferSize);
        try {
            archive->close();
        } catch (const ZipError&) {
            // Nothing was written to the archive; the extracted file is what counts.
        }
        return extracted ? 1 : 0;
    } catch (const ZipError&) {
        return 0;
    }
}
