// The zip archiver program of the program folder, started for as long as a test runs and
// stopped by its window; the engine's tests reach it only as its clients do.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include "common/control/ControlProtocol.h"
#include "platform/win/Window.h"

class ArchiverProgram {
public:
    ArchiverProgram() {
        const QString folder = qEnvironmentVariable(
            "TAVRIN_PROGRAM_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
        m_process.start(folder + QStringLiteral("/TavrinZipCompression"), {});
        m_process.waitForStarted(10000);
        QElapsedTimer t;
        t.start();
        while (m_window == 0 && t.elapsed() < 10000) {
            QThread::msleep(20);
            m_window = platform::win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION);
        }
    }
    ~ArchiverProgram() {
        if (m_window != 0) platform::win::PostMessageW(m_window, platform::win::WM_CLOSE, 0, 0);
        if (!m_process.waitForFinished(10000)) m_process.kill();
        m_process.waitForFinished(5000);
    }
    ArchiverProgram(const ArchiverProgram&) = delete;
    ArchiverProgram& operator=(const ArchiverProgram&) = delete;

    bool running() const { return m_window != 0; }

private:
    QProcess m_process;
    platform::win::HWND m_window = 0;
};
