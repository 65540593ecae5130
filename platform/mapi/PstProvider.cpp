// The personal-folders provider's configuration window. Its windows are the win layer's, not
// Qt widgets: the configuration runs on whatever thread calls it (the compaction tool's
// worker), and Qt widgets live on the GUI thread only.
#include <QCoreApplication>
#include <QEventLoop>

#include "platform/mailstore/Compaction.h"
#include "platform/mailstore/MailStore.h"
#include "platform/mapi/Mapi_p.h"
#include "platform/win/Window.h"

namespace platform::mapi::detail {

using namespace platform::win;

namespace {

class PersonalFoldersDialog {
public:
    PersonalFoldersDialog(const Service& service, const QString& profilePath)
        : m_service(service), m_profilePath(profilePath) {}

    HRESULT run() {
        // The caption comes last: whoever finds the window by it finds it with its button.
        Window dialog(QStringLiteral("#32770"), QString());
        Window button(QStringLiteral("Button"), CAPTION_PST_COMPACT_BUTTON, dialog.handle());
        if (dialog.handle() == 0 || button.handle() == 0) return MAPI_E_CALL_FAILED;
        m_dialog = dialog.handle();
        dialog.setHandler([this](HWND hwnd, UINT message, WPARAM w, LPARAM l) -> LRESULT {
            if (message == WM_CLOSE && m_compacting) {
                // Closing while compacting stops the compaction; the window goes once it ended.
                m_stop = true;
                m_closePending = true;
                return 0;
            }
            return DefWindowProcW(hwnd, message, w, l);
        });
        button.setHandler([this](HWND hwnd, UINT message, WPARAM w, LPARAM l) -> LRESULT {
            if (message == BM_CLICK) {
                onCompactNow();
                return 0;
            }
            return DefWindowProcW(hwnd, message, w, l);
        });
        button.setVisible(true);
        dialog.setCaption(CAPTION_PST_SETTINGS);
        ShowWindow(m_dialog, SW_SHOW);
        RunMessageLoop(m_dialog);
        return m_outcome;
    }

private:
    void onCompactNow() {
        if (m_compacting) return;
        m_compacting = true;
        m_stop = false;
        {
            Window progress(QStringLiteral("#32770"), CAPTION_PST_COMPACT_PROGRESS);
            progress.setHandler([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
                if (message == WM_CLOSE) m_stop = true;  // the window goes when the compaction ended
                return 0;
            });
            ShowWindow(progress.handle(), SW_SHOW);
            m_outcome = compact();
        }
        m_compacting = false;
        // The close waits for the loop that runs the window, not for this click's handler.
        if (m_closePending) PostMessageW(m_dialog, WM_CLOSE, 0, 0);
    }

    HRESULT compact() {
        try {
            auto store = platform::mailstore::Store::open(m_service.store, m_profilePath);
            const auto result = platform::mailstore::compactStore(*store, [this](const auto&) {
                runCompactionStepHook();
                // Between files the thread's messages are handled: a close arrives here.
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                return !m_stop;
            });
            return result.stopped ? MAPI_E_USER_CANCEL : S_OK;
        } catch (const platform::mailstore::MailError& e) {
            return e.code() == platform::mailstore::MailError::Code::NotFound ? MAPI_E_NOT_FOUND
                                                                              : MAPI_E_DISK_ERROR;
        }
    }

    const Service& m_service;
    QString m_profilePath;
    HWND m_dialog = 0;
    bool m_compacting = false;
    bool m_stop = false;
    bool m_closePending = false;
    // Closed without a compaction: as the window's Cancel.
    HRESULT m_outcome = MAPI_E_USER_CANCEL;
};

}  // namespace

HRESULT configurePersonalFolders(const Service& service, const QString& profilePath) {
    return PersonalFoldersDialog(service, profilePath).run();
}

}  // namespace platform::mapi::detail
