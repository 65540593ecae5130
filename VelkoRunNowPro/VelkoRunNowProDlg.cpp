/*
 * Shows the progress of a rule run and does the run itself on a worker thread. Opening the window
 * starts the zip archiver if none is up, fills the processor and its run context, and hands the
 * processor to the worker. The worker first lists the source folders of the rules as summary rows,
 * then goes through the same folders in the same order, opening Outlook sessions as the store
 * changes and passing each opened folder to ProcessFolder. A stop request travels through the run
 * context, and a posted message tells the window that the work is over. The icons and strings of
 * the program's windows are registered here too.
 */
#include "VelkoRunNowPro/VelkoRunNowProDlg.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <chrono>
#include <thread>

#include "VelkoRunNowPro/HtmlReport.h"
#include "common/control/ControlProtocol.h"
#include "common/control/HandOverFile.h"
#include "common/control/ProgramControl.h"
#include "common/engine/FolderRun.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "common/windows/AboutDlg.h"
#include "platform/com/Dispatch.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resources.h"
#include "platform/win/Window.h"

using namespace platform::ui;
using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;

namespace {

constexpr int kMainIcon = 128;
constexpr int kExportIcon = 140;
constexpr int kAboutString = 101;
// How long the worker gives a zip archiver that its window has just started to come up.
constexpr int kZipArchiverStartMs = 5000;

// Returns a reference to the one stored starter, so setZipArchiverStarter can replace it in place;
// it begins as StartZipArchiver.
CVelkoRunNowProDlg::ZipArchiverStarter& zipArchiverStarter() {
    static CVelkoRunNowProDlg::ZipArchiverStarter starter = StartZipArchiver;
    return starter;
}

int registeredTemplate() {
    RegisterRunNowResources();
    if (!findTemplate(CVelkoRunNowProDlg::kTemplate)) {
        DialogTemplate t;
        t.id = CVelkoRunNowProDlg::kTemplate;
        t.caption = QStringLiteral("Attachment Processing Progress");
        t.dlu = QSize(330, 260);
        t.controls = {
            {CProgressDlg::kExportId, ControlKind::PushButton, QStringLiteral("Export"), QRect(7, 7, 50, 14),
             Group},
            {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(177, 240, 50, 14), Hidden},
            {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(273, 240, 50, 14), 0},
        };
        registerTemplate(t);
    }
    return CVelkoRunNowProDlg::kTemplate;
}

// The program's icon: a paper clip over a blue page.
QPixmap mainIcon(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes are laid out on a 32-unit square and scaled to the requested size: at 16 pixels the
    // 22 by 27 page becomes 11 by 13.5.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(30, 70, 140), 1.5));
    p.setBrush(QColor(110, 160, 225));
    p.drawRoundedRect(QRectF(5, 3, 22, 27), 3, 3);
    QPainterPath clip;
    clip.moveTo(13, 24);
    clip.lineTo(13, 8);
    // Negative sweeps run clockwise. This arc leads from (13, 8) over the top to (21, 8); the next
    // one leads from (21, 23) round the bottom to (9, 23), where the last line goes up to (9, 10).
    clip.arcTo(QRectF(13, 4, 8, 8), 180, -180);
    clip.lineTo(21, 22);
    clip.arcTo(QRectF(9, 18, 12, 10), 0, -180);
    clip.lineTo(9, 10);
    // Without this the page's blue brush would fill the inside of the clip.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(clip);
    return pm;
}

// The Export icon: a page with angle brackets.
QPixmap exportIcon(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    p.setPen(QPen(QColor(200, 90, 30), 1.4));
    p.drawPolyline(QPolygonF({QPointF(7, 5), QPointF(4.5, 8), QPointF(7, 11)}));
    p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(11.5, 8), QPointF(9, 11)}));
    return pm;
}

// The Select Store dialog's button faces: a folder to browse, an empty and a ticked check box,
// and a chain link.
enum class Face { Folder, Unticked, Ticked, Link };

QPixmap buttonFace(Face face, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    switch (face) {
        case Face::Folder:
            p.setPen(QPen(QColor(150, 110, 20), 1));
            p.setBrush(QColor(240, 200, 80));
            p.drawRect(QRectF(1.5, 4.5, 13, 9));
            p.drawRect(QRectF(1.5, 2.5, 6, 2));
            break;
        case Face::Unticked:
        case Face::Ticked:
            p.setPen(QPen(QColor(60, 90, 140), 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(2.5, 2.5, 11, 11));
            if (face == Face::Ticked) {
                p.setPen(QPen(QColor(40, 150, 60), 2.2, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(4.5, 8.5), QPointF(7, 11));
                p.drawLine(QPointF(7, 11), QPointF(11.5, 5));
            }
            break;
        case Face::Link:
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(50, 100, 190), 1.8));
            // The two links overlap from x 6.5 to 9.5, which makes them look joined.
            p.drawRoundedRect(QRectF(1.5, 5.5, 8, 5), 2.5, 2.5);
            p.drawRoundedRect(QRectF(6.5, 5.5, 8, 5), 2.5, 2.5);
            break;
    }
    return pm;
}

// Column 2 holds the status. The row is null when there is no summary grid, and the call then does
// nothing.
void SetStatus(CBCGPGridRow* row, const QString& text) {
    if (!row) return;
    if (CBCGPGridItem* item = row->GetItem(2)) item->SetValue(Variant::fromString(text));
}

// Polls every 20 ms until the archiver's window appears, a stop is requested or the time is up. It
// reports nothing: after the full 5 seconds the run goes on without the window.
void WaitForZipArchiver(const ST_RUN_CONTEXT& run) {
    QElapsedTimer waited;
    waited.start();
    while (platform::win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION) == 0 && !run.IsAbortRequested() &&
           waited.elapsed() < kZipArchiverStartMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Leaves the pointer null in every case and accepts a null one, so callers may release twice.
void ReleaseSession(std::unique_ptr<COrbanelOutlookFile>& session) {
    if (!session) return;
    try {
        session->Logoff();
    } catch (const ComError&) {
        // A session that cannot log off is let go all the same.
    }
    session.reset();
}

}  // namespace

// The static initializer runs its body once per process, so the application start and each
// template function can call this in any order.
void RegisterRunNowResources() {
    static const bool registered = [] {
        Resources::registerIcon(kMainIcon, mainIcon);
        Resources::registerIcon(kExportIcon, exportIcon);
        Resources::registerString(kAboutString, QStringLiteral("&About VelkoRunNowPro..."));
        Resources::registerIcon(136, [](int size) { return buttonFace(Face::Folder, size); });
        Resources::registerIcon(137, [](int size) { return buttonFace(Face::Unticked, size); });
        Resources::registerIcon(138, [](int size) { return buttonFace(Face::Ticked, size); });
        Resources::registerIcon(139, [](int size) { return buttonFace(Face::Link, size); });
        return true;
    }();
    (void)registered;
}

CVelkoRunNowProDlg::ZipArchiverStarter CVelkoRunNowProDlg::setZipArchiverStarter(ZipArchiverStarter starter) {
    // The old starter is handed back so that the caller can restore it later. An empty starter
    // selects StartZipArchiver again, which keeps the stored one callable.
    ZipArchiverStarter previous = std::move(zipArchiverStarter());
    zipArchiverStarter() = starter ? std::move(starter) : ZipArchiverStarter(StartZipArchiver);
    return previous;
}

// The order of initialization matters: registeredTemplate() runs first, for the base class, and
// also registers the icon that m_hIcon looks up. The rules and options are borrowed and must
// outlive the window.
CVelkoRunNowProDlg::CVelkoRunNowProDlg(RuleInfoList* rules, const ST_RUN_OPTIONS* options,
                                       platform::win::HWND owner, QWidget* parent)
    : CProgressDlg(registeredTemplate(), owner, parent),
      m_hIcon(Resources::icon(kMainIcon)),
      m_processor(std::make_unique<COutlookMailProcessor>()),
      m_rules(rules),
      m_options(options) {
    // A resizable frame with a caption and no system-menu box; the menu itself is Alt+Space.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setSizeGripEnabled(true);
}

CVelkoRunNowProDlg::~CVelkoRunNowProDlg() = default;

bool CVelkoRunNowProDlg::OnInitDialog() {
    CProgressDlg::OnInitDialog();
    bool startedZipArchiver = false;
    // An archiver that is already up is used as it is. The flag tells the worker whether it may
    // have to wait for one that is still starting.
    if (platform::win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION) == 0) {
        zipArchiverStarter()();
        startedZipArchiver = true;
    }
    const QString about = Resources::string(kAboutString);
    if (!about.isEmpty()) {
        AppendSystemMenuSeparator();
        AppendSystemMenu(IDM_ABOUTBOX, about);
    }
    setWindowIcon(m_hIcon);
    // Everything the worker reads is set before StartWorker; the processor stays owned by the
    // window, and the worker holds a bare pointer to it.
    ST_RUN_CONTEXT& run = *m_processor->runContext;
    run.ruleList = m_rules;
    run.runOptions = m_options;
    run.SetNotifyWindow(GetSafeHwnd());
    m_processor->summaryGrid = summaryGrid();
    m_processor->detailsGrid = detailsGrid();
    COutlookMailProcessor* processor = m_processor.get();
    StartWorker([processor, startedZipArchiver] { RunThreadProc(processor, startedZipArchiver); });
    if (auto* button = item<Button>(kExportId)) {
        button->SetImage(kExportIcon);
        button->SetTooltip(QStringLiteral("Save result in HTML file"));
    }
    return true;
}

void CVelkoRunNowProDlg::OnSysCommand(unsigned command) {
    // Windows uses the low four bits of a system command itself, so 16 to 31 count as one command:
    // 0x13 without those bits is 0x10.
    if (command >= 16 && command <= 31) {
        CAboutDlg about(QStringLiteral("VelkoRunNowPro"), this);
        about.DoModal();
        return;
    }
    CProgressDlg::OnSysCommand(command);
}

void CVelkoRunNowProDlg::RequestAbort() { m_processor->runContext->RequestAbort(); }

bool CVelkoRunNowProDlg::IsAbortRequested() const { return m_processor->runContext->IsAbortRequested(); }

QString CVelkoRunNowProDlg::DetailsCellText(const CBCGPGridItem* item) const { return CellDisplayText(item); }

QString CVelkoRunNowProDlg::EndMessage(bool aborted, int failedFolders, int folders) const {
    // An empty rule list would otherwise end like a run that had nothing to do; after a stop the
    // usual text is kept.
    if (!aborted && m_rules && m_rules->empty())
        return QStringLiteral("No rule could be loaded from the rule database.");
    return CProgressDlg::EndMessage(aborted, failedFolders, folders);
}

// Gives one path per rule and folder, in rule order, without removing duplicates: a folder used by
// two rules appears twice. RunThreadProc relies on this order to match rows to folders.
int ListSourceFolderPaths(const ST_RUN_CONTEXT* context, QStringList& paths) {
    if (!context || !context->ruleList) return 0;
    int count = 0;
    for (const auto& rule : *context->ruleList) {
        if (!rule) continue;
        for (const ST_SELECTED_STORE_PATH_DEAILS& folder : rule->sourceFolders) {
            paths << folder.GetFolderPath();
            ++count;
        }
    }
    return count;
}

std::uint32_t CVelkoRunNowProDlg::RunThreadProc(COutlookMailProcessor* processor, bool waitForZipArchiver) {
    // Declared first and so destroyed last, after the session and the folder references below.
    platform::com::CoInitializer com;
    if (!processor || !processor->runContext) return 1;
    ST_RUN_CONTEXT& run = *processor->runContext;
    const platform::win::HWND notify = run.notifyWindow;
    RuleInfoList* rules = run.ruleList;
    CBCGPGridCtrl* summary = processor->summaryGrid;

    QStringList paths;
    ListSourceFolderPaths(&run, paths);
    if (summary) {
        for (int k = 1; k <= paths.size(); ++k) {
            auto row = summary->CreateRow(summary->GetColumnCount());
            row->GetItem(0)->SetValue(Variant::fromI4(k));
            row->GetItem(1)->SetValue(Variant::fromString(paths[k - 1]));
            row->GetItem(2)->SetValue(Variant::fromString(kStatusWaiting));
            row->ReplaceItem(3, std::make_unique<CProgressItem>());
            const int index = summary->AddRow(std::move(row), true);
            // The row was moved into the grid, so it has to be fetched again by its index.
            if (CBCGPGridRow* added = summary->GetRow(index)) SetGridItemInt(added->GetItem(4), 0);
            summary->AdjustLayout();
        }
    }
    // Only rules that compress send the archiver requests.
    if (waitForZipArchiver && rules && std::any_of(rules->begin(), rules->end(), [](const auto& rule) {
            return rule && rule->archivePage.compress == 1;
        }))
        WaitForZipArchiver(run);

    std::unique_ptr<COrbanelOutlookFile> session;
    int rowIndex = 0;
    if (rules) {
        for (const auto& rule : *rules) {
            if (run.IsAbortRequested() || !rule) break;
            QString currentStore;
            for (ST_SELECTED_STORE_PATH_DEAILS& source : rule->sourceFolders) {
                if (run.IsAbortRequested()) break;
                const QString storeId = source.GetStoreEntryID();
                QString folderId = source.GetFolderEntryID();
                const QString path = source.GetFolderPath();
                CBCGPGridRow* row = summary ? summary->GetRow(rowIndex) : nullptr;
                // Advanced before any step that can skip the folder, so a failure does not shift
                // later rows. With two folders in the first rule and one in the second, the second
                // rule's folder gets row 2.
                ++rowIndex;
                // One session serves neighbouring folders of the same store: stores A, A, B need
                // two logons, A, B, A three. An empty store id always gets a new session, since an
                // empty currentStore means that none is open.
                if (storeId != currentStore || storeId.isEmpty()) {
                    ReleaseSession(session);
                    currentStore.clear();
                    session = std::make_unique<COrbanelOutlookFile>();
                    QString error;
                    bool open = false;
                    try {
                        open = session->Logon(error) && session->OpenStore(storeId, QString(), QString());
                    } catch (const ComError&) {
                        open = false;  // counted as a failed logon: the folder keeps its row
                    }
                    if (!open) {
                        ReleaseSession(session);
                        continue;
                    }
                    session->processor = processor;
                    // Set only after a successful open, so after a failure the next folder of the
                    // same store tries a new logon.
                    currentStore = storeId;
                }
                if (run.IsAbortRequested()) break;
                processor->rule = rule.get();
                // Declared inside the loop, so the folder reference is gone before a later turn
                // logs off the session it came from.
                DispatchRef folder;
                try {
                    session->OpenFolder(GetFolderPartOfPath(path), folder, QString(), folderId);
                } catch (const ComError&) {
                    folder.release();  // a folder that cannot be reached is a failed folder
                }
                if (folder.isNull()) {
                    SetStatus(row, kStatusFailed);
                    continue;
                }
                // The rule and the location are set before ProcessFolder, because the processor is
                // shared by all folders and would otherwise still carry the previous ones.
                processor->SetLocation(path, folderId, storeId);
                SetStatus(row, kStatusProcessing);
                COrbanelOutlookFile::ProcessFolder(session.get(), folder, processor->detailsGrid, row);
                try {
                    Variant ignored;
                    folder.invoke(platform::redemption::DISPID_FOLDER_SAVE, InvokeKind::Method, {}, ignored);
                } catch (const ComError&) {
                    // The folder's own save is a courtesy; its messages were saved one by one.
                }
            }
            if (run.IsAbortRequested()) break;
            // The session ends with its rule, even if the next rule starts in the same store.
            ReleaseSession(session);
        }
    }
    // Reached with a session still open when a stop left the loops early; otherwise there is
    // nothing left to release.
    ReleaseSession(session);
    // Posted after the session is released, so the window hears of the end when the Outlook work
    // is over.
    if (notify != 0) platform::win::PostMessageW(notify, WM_APP_WORK_DONE, 0, 0);
    return 1;
}
