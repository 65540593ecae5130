// The log viewer: the run logs of the run-now program, the mail watcher and the scheduler, one
// kind at a time from a shortcut bar, one day at a time from a date list, shown in a report
// grid; a day's file can be deleted. It only reads and deletes the files the engine writes.
#pragma once

#include <QString>
#include <memory>

#include "platform/ui/Dialog.h"
#include "platform/ui/ImageList.h"

namespace platform::ui {
class CBCGPGridCtrl;
class ComboBox;
class ShortcutBar;
}  // namespace platform::ui

constexpr int IDD_LOG_MANAGER = 184;
constexpr int IDC_LOG_SHORTCUT_BAR = 171;
constexpr int ID_SHOW_RUN_NOW_LOG = 172;
constexpr int ID_SHOW_AUTOMATIC_LOG = 173;
constexpr int ID_SHOW_SCHEDULED_LOG = 174;
constexpr int IDB_LOG_KINDS = 186;
constexpr int IDC_LOG_DATE = 1244;
constexpr int IDC_LOG_DELETE_ALL = 1095;
constexpr int IDC_LOG_REPORT = 200;
constexpr int IDI_DELETE_LOG = 229;

class CLogMenagerDlg : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CLogMenagerDlg(QWidget* parent = nullptr);
    ~CLogMenagerDlg() override;

    bool OnInitDialog() override;
    void OnSize(int cx, int cy);
    void ShowLogKind(int kind);
    void SetColumns();
    void OnDateChanged();
    void ShowDate();
    void FillReport(const QString& dayFile);
    void OnBnClickedDeleteAll();

    int shownKind() const { return m_kind; }
    platform::ui::CBCGPGridCtrl* report() const { return m_report; }
    platform::ui::ShortcutBar* shortcutBar() const { return m_shortcuts; }
    platform::ui::ComboBox* dateList() const;

protected:
    void createWindow() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int OnCreate();
    bool CreateShortcutBar();

    platform::ui::ShortcutBar* m_shortcuts = nullptr;
    platform::ui::CBCGPGridCtrl* m_report = nullptr;
    platform::ui::ImageList m_kindImages;
    int m_kind = 0;
    QString m_folder;
};
