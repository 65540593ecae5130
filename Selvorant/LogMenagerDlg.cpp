/*
 * Shows one day's log records in a grid beside a shortcut bar and a date list. A shortcut button
 * calls ShowLogKind, which stores the kind and its folder, refills the date list, rebuilds the
 * columns and ends in ShowDate; picking another date goes straight to ShowDate. ShowDate turns the
 * selected date text into a file path, and FillReport reads that file into rows. The stored kind
 * and folder must therefore match the dates in the list, and the grid must exist before any of
 * these steps run.
 */
#include "Selvorant/LogMenagerDlg.h"

#include <QDate>
#include <QFile>
#include <QPainter>
#include <QResizeEvent>
#include <vector>

#include "Selvorant/LogFolders.h"
#include "common/engine/LogFile.h"
#include "platform/com/OleDateTime.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Resources.h"
#include "platform/ui/ShortcutBar.h"

using namespace platform::ui;
using platform::com::Variant;

namespace {

const QString kProductTitle = QStringLiteral("Tavrin for Attachment Management");

struct Column {
    const char* heading;
    int width;
};
// The order here is the order of the values array in FillReport; a column added, removed or moved
// must be changed in both places.
constexpr Column kColumns[] = {{"Rule Name", 70},           {"Store Name", 70},
                               {"Message Subject", 70},     {"Process Time", 70},
                               {"Target Folder Name", 70},  {"Attachment Actual Name", 70},
                               {"Attachment New Name", 70}, {"Is Zip", 50},
                               {"Add Zip Name", 70}};

// The three kinds' pictures, 32 pixels each, on the transparent magenta: a lightning bolt
// (run now), an envelope (automatic processing), a clock (scheduled).
QPixmap drawKindStrip() {
    QPixmap strip(96, 32);
    strip.fill(QColor(0xFF, 0x00, 0xFF));
    QPainter p(&strip);
    // Smoothing would blend the edges with the magenta background, and those mixed pixels would no
    // longer equal the transparent colour and would show as a pink fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor blue(0x1F, 0x4E, 0x99);
    p.setPen(QPen(blue, 2));
    p.setBrush(QColor(0xFF, 0xD2, 0x4A));
    p.drawPolygon(QPolygon({QPoint(18, 3), QPoint(8, 18), QPoint(15, 18), QPoint(12, 29), QPoint(24, 12),
                            QPoint(17, 12), QPoint(20, 3)}));
    p.setBrush(QColor(0xF4, 0xF8, 0xFF));
    p.drawRect(QRect(36, 8, 24, 17));
    p.drawPolyline(QPolygon({QPoint(36, 8), QPoint(48, 18), QPoint(60, 8)}));
    p.drawEllipse(QRect(68, 4, 24, 24));
    p.drawLine(QPoint(80, 16), QPoint(80, 8));
    p.drawLine(QPoint(80, 16), QPoint(86, 19));
    return strip;
}

QPixmap drawDeleteIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes are laid out on a 16 by 16 grid; for a 32 pixel icon s is 2, so every coordinate
    // and pen width doubles.
    const qreal s = size / 16.0;
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1 * s));
    p.setBrush(QColor(0xE8, 0xE8, 0xE8));
    p.drawRect(QRectF(4 * s, 5 * s, 8 * s, 9 * s));
    p.drawLine(QPointF(3 * s, 4 * s), QPointF(13 * s, 4 * s));
    p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 1.6 * s, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6 * s, 7 * s), QPointF(10 * s, 12 * s));
    p.drawLine(QPointF(10 * s, 7 * s), QPointF(6 * s, 12 * s));
    return pixmap;
}

void registerLogManagerResources() {
    // The static initialiser runs the lambda on the first call only, so opening the viewer again
    // registers nothing twice.
    static const bool done = [] {
        DialogTemplate t;
        t.id = IDD_LOG_MANAGER;
        t.caption = QStringLiteral("Log Manager");
        t.dlu = QSize(540, 310);
        t.controls = {
            {-1, ControlKind::Static, QStringLiteral("Select date:"), QRect(107, 12, 62, 10), 0},
            {IDC_LOG_DATE, ControlKind::ComboDropList, {}, QRect(170, 10, 110, 100), Sorted},
            {IDC_LOG_DELETE_ALL, ControlKind::PushButton, QStringLiteral("Delete All"), QRect(288, 8, 70, 15),
             0},
            {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(410, 288, 60, 15), Hidden},
            {IDCANCEL, ControlKind::PushButton, QStringLiteral("Close"), QRect(474, 288, 60, 15), 0},
        };
        registerTemplate(t);
        Resources::registerBitmap(IDB_LOG_KINDS, drawKindStrip);
        Resources::registerIcon(IDI_DELETE_LOG, drawDeleteIcon);
        return true;
    }();
    (void)done;
}

// Only the value 1 counts as zipped; any other byte reads as "No".
QString yesNo(std::uint8_t zipped) { return zipped == 1 ? QStringLiteral("Yes") : QStringLiteral("No"); }

Variant processTime(const platform::win::SYSTEMTIME& t) {
    const QDate date(t.wYear, t.wMonth, t.wDay);
    const QTime time(t.wHour, t.wMinute, t.wSecond);
    // A stamp that is no real date or time, such as month 0, gives an empty cell, while the rest
    // of the record is still shown.
    if (!date.isValid() || !time.isValid()) return {};
    return Variant::fromDate(platform::com::OleDateTime(QDateTime(date, time)));
}

}  // namespace

// The base constructor runs before the template is registered here, so the caption and the size
// are taken from the template afterwards, in this body.
CLogMenagerDlg::CLogMenagerDlg(QWidget* parent) : Dialog(IDD_LOG_MANAGER, parent) {
    registerLogManagerResources();
    if (const DialogTemplate* t = findTemplate(IDD_LOG_MANAGER)) {
        setWindowTitle(t->caption);
        setFixedSize(dluToPixels(t->dlu));
    }
    // These command numbers are the ones CreateShortcutBar gives its buttons; a new log kind needs
    // both a button there and a handler here.
    onClicked(ID_SHOW_RUN_NOW_LOG, [this] { ShowLogKind(LOG_KIND_RUN_NOW); });
    onClicked(ID_SHOW_AUTOMATIC_LOG, [this] { ShowLogKind(LOG_KIND_AUTOMATIC); });
    onClicked(ID_SHOW_SCHEDULED_LOG, [this] { ShowLogKind(LOG_KIND_SCHEDULED); });
    onCommand(IDC_LOG_DATE, CBN_SELCHANGE, [this] { OnDateChanged(); });
    onClicked(IDC_LOG_DELETE_ALL, [this] { OnBnClickedDeleteAll(); });
}

CLogMenagerDlg::~CLogMenagerDlg() = default;

ComboBox* CLogMenagerDlg::dateList() const { return item<ComboBox>(IDC_LOG_DATE); }

void CLogMenagerDlg::createWindow() {
    // The base call comes first, so that the window is set up before OnCreate adds the shortcut
    // bar and the grid, which the template does not contain.
    Dialog::createWindow();
    OnCreate();
}

int CLogMenagerDlg::OnCreate() {
    if (!CreateShortcutBar()) return -1;
    m_report = new CBCGPGridCtrl(this);
    setControlId(m_report, IDC_LOG_REPORT);
    // The grid starts without any area; the OnSize call below gives it its real place from the
    // dialog's current size.
    m_report->setGeometry(0, 0, 0, 0);
    m_report->show();
    OnSize(width(), height());
    return 0;
}

bool CLogMenagerDlg::CreateShortcutBar() {
    m_shortcuts = new ShortcutBar(this);
    setControlId(m_shortcuts, IDC_LOG_SHORTCUT_BAR);
    m_shortcuts->SetTitle(QStringLiteral("Shortcuts"));
    m_shortcuts->setGeometry(0, 0, 150, 450);
    // The strip is cut into 32 pixel pictures with magenta as the transparent colour, so indexes
    // 0, 1 and 2 below follow the drawing order in drawKindStrip. The buttons receive the address
    // of this list, which is why it is a member and not a local variable.
    m_kindImages.Create(IDB_LOG_KINDS, 32, 0, RGB(255, 0, 255));
    const int page = m_shortcuts->AddPage(QStringLiteral("Log Manager"));
    m_shortcuts->AddButton(page, QStringLiteral("Run Now Log"), &m_kindImages, 0, ID_SHOW_RUN_NOW_LOG);
    m_shortcuts->AddButton(page, QStringLiteral("Automatic Mail Process Log"), &m_kindImages, 1,
                           ID_SHOW_AUTOMATIC_LOG);
    m_shortcuts->AddButton(page, QStringLiteral("Scheduled Mail Process Log"), &m_kindImages, 2,
                           ID_SHOW_SCHEDULED_LOG);
    m_shortcuts->show();
    return true;
}

bool CLogMenagerDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    if (auto* deleteAll = item<Button>(IDC_LOG_DELETE_ALL)) {
        deleteAll->SetImage(IDI_DELETE_LOG);
        deleteAll->SetTooltip(QStringLiteral("Delete selected date log"));
    }
    return true;
}

void CLogMenagerDlg::resizeEvent(QResizeEvent* event) {
    Dialog::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

void CLogMenagerDlg::OnSize(int cx, int cy) {
    // A resize can arrive before OnCreate has made the grid.
    if (!m_report) return;
    // The left edge leaves 10 pixels beside the 150 pixel shortcut bar. At 1000 by 600 the grid is
    // 830 by 500, which keeps 10 pixels free on the right and 50 at the bottom for the Close
    // button.
    m_report->setGeometry(160, 50, cx - 170, cy - 100);
    m_report->show();
    m_report->update();
}

// Switches the viewer to one kind of log. The old dates are cleared before the folder changes,
// since a date text only means something together with the folder it was read from.
void CLogMenagerDlg::ShowLogKind(int kind) {
    m_kind = kind;
    ComboBox* dates = dateList();
    if (!dates) return;
    dates->ResetContent();
    m_folder = GetLogFolder(kind);
    for (const QString& date : ListLogDates(m_folder)) dates->AddString(date);
    // Index 0 is the first entry after the list's own sorting, not the first one added. With no
    // dates nothing is selected, and ShowDate then leaves the report empty.
    if (dates->GetCount() > 0) dates->SetCurSel(0);
    SetColumns();
    OnDateChanged();
}

void CLogMenagerDlg::SetColumns() {
    // The rows go before the columns they were built for; FillReport later sizes each new row by
    // the column count set here.
    m_report->RemoveAll();
    m_report->DeleteAllColumns();
    int position = 0;
    for (const Column& column : kColumns)
        m_report->InsertColumn(position++, QString::fromLatin1(column.heading), column.width);
    m_report->EnableHeader(true, BCGP_GRID_HEADER_MOVE_ITEMS);
}

void CLogMenagerDlg::OnDateChanged() { ShowDate(); }

void CLogMenagerDlg::ShowDate() {
    // Emptying the grid first means that each early return below leaves a blank report instead of
    // the rows of the previous day.
    m_report->RemoveAll();
    ComboBox* dates = dateList();
    if (!dates || dates->GetCurSel() < 0) return;
    const QString path = GetLogFilePath(m_folder, dates->GetLBText(dates->GetCurSel()));
    // The path is empty when the day's file is no longer there, for instance because it was
    // removed after the list was filled.
    if (path.isEmpty()) return;
    if (m_kind >= LOG_KIND_RUN_NOW && m_kind <= LOG_KIND_SCHEDULED) FillReport(path);
}

void CLogMenagerDlg::FillReport(const QString& dayFile) {
    CLogFile file;
    // Shared: the engine of another program may be appending to the day's file.
    if (!file.Open(dayFile, CLogFile::modeReadWrite | CLogFile::modeCreate | CLogFile::modeNoTruncate |
                                CLogFile::typeBinary | CLogFile::shareDenyNone))
        return;
    std::vector<STR_ATTACHMENT_PROCES_FAILED_DATA> records;
    CLogFile::ReadLog(m_kind, records, file);
    for (const STR_ATTACHMENT_PROCES_FAILED_DATA& r : records) {
        std::unique_ptr<CBCGPGridRow> row = m_report->CreateRow(m_report->GetColumnCount());
        const Variant values[] = {Variant::fromString(r.ruleName),     Variant::fromString(r.folderPath),
                                  Variant::fromString(r.subject),      processTime(r.time),
                                  Variant::fromString(r.targetFolder), Variant::fromString(r.originalName),
                                  Variant::fromString(r.newName),      Variant::fromString(yesNo(r.zipped)),
                                  Variant::fromString(r.zipName)};
        // The loop stops at the shorter of the row and the values, so a mismatch between them
        // cannot read past either end.
        for (int c = 0; c < row->GetItemCount() && c < int(std::size(values)); ++c) {
            row->GetItem(c)->AllowEdit(false);
            row->GetItem(c)->SetValue(values[c], false);
        }
        // Rows are added with the flag false, and a single refresh is scheduled after the last
        // one, so a long log does not cost one refresh per record.
        m_report->AddRow(std::move(row), false);
    }
    m_report->scheduleRefresh();
}

// Deletes the file of the selected day in the shown folder, after a question, and takes its date
// off the list. Other days and the other kinds of log stay as they are.
void CLogMenagerDlg::OnBnClickedDeleteAll() {
    ComboBox* dates = dateList();
    if (!dates) return;
    const int selected = dates->GetCurSel();
    if (selected < 0) return;
    if (MessageBox(QStringLiteral("Are you sure you want to delete all logs?"), kProductTitle,
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_report->RemoveAll();
    // The path is worked out while the date is still in the list, because its text is the only
    // record of which file is meant.
    const QString path = GetLogFilePath(m_folder, dates->GetLBText(selected));
    if (!path.isEmpty()) QFile::remove(path);
    dates->DeleteString(selected);
    // No other day is opened in its place; until the user picks one, a further click ends at the
    // selection check above.
    dates->SetCurSel(-1);
}
