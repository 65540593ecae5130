#include <gtest/gtest.h>

#include "PeerProcess.h"
#include "platform/win/Window.h"

#include <QElapsedTimer>

#include <csignal>
#include <thread>

using namespace platform::win;
using wintest::PeerProcess;

namespace {

HWND startWindowPeer(PeerProcess& peer)
{
    const QString line = peer.readLine();
    return line.startsWith(QLatin1String("hwnd=")) ? HWND(line.mid(5).toInt()) : 0;
}

}  // namespace

TEST(WindowAcrossProcesses, HiddenWindowIsFoundAndAnswersCopyData)
{
    PeerProcess peer(QStringLiteral("window:Tavrin Zip Compression"));
    const HWND hwnd = startWindowPeer(peer);
    ASSERT_GT(hwnd, 0);
    EXPECT_EQ(FindWindowW(QString(), QStringLiteral("Tavrin Zip Compression")), hwnd);
    EXPECT_EQ(GetClassNameW(hwnd), QStringLiteral("TavrinTestPeer"));
    EXPECT_FALSE(IsWindowVisible(hwnd));

    QByteArray request(3570, '\0');
    for (int i = 0; i < request.size(); ++i) request[i] = char(i % 251);
    for (ULONG_PTR code : {ULONG_PTR(0), ULONG_PTR(1), ULONG_PTR(2)}) {
        COPYDATASTRUCT cds{code, DWORD(request.size()), request.constData()};
        EXPECT_EQ(SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), LRESULT(code) * 10000 + 3570);
    }
    request[100] = 'x';
    COPYDATASTRUCT changed{0, DWORD(request.size()), request.constData()};
    EXPECT_EQ(SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&changed)), -1) << "the bytes arrive unchanged";
    COPYDATASTRUCT empty{3, 0, nullptr};
    EXPECT_EQ(SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty)), 30000);

    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(hwnd));

    ASSERT_TRUE(PostMessageW(hwnd, WM_CLOSE, 0, 0));
    for (int i = 0; i < 200 && IsWindow(hwnd); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(FindWindowW(QString(), QStringLiteral("Tavrin Zip Compression")), 0);
}

TEST(WindowAcrossProcesses, PostedMessagesArriveInOrder)
{
    PeerProcess peer(QStringLiteral("window:Tavrin Scheduler"));
    const HWND hwnd = startWindowPeer(peer);
    ASSERT_GT(hwnd, 0);
    for (WPARAM i = 1; i <= 500; ++i) ASSERT_TRUE(PostMessageW(hwnd, WM_USER + 1, i, 0));
    LRESULT count = 0;
    for (int i = 0; i < 200 && count < 500; ++i) {
        count = SendMessageW(hwnd, WM_USER + 2, 0, 0);
        if (count < 500) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(count, 500);
}

TEST(WindowAcrossProcesses, SendToAProcessKilledMidRequestReturnsZero)
{
    PeerProcess peer(QStringLiteral("window:Tavrin Process Exe"));
    const HWND hwnd = startWindowPeer(peer);
    ASSERT_GT(hwnd, 0);
    std::thread killer([&] {
        ASSERT_EQ(peer.readLine(), QStringLiteral("busy"));
        peer.kill();
    });
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 3, 0, 0), 0);
    killer.join();
    EXPECT_EQ(FindWindowW(QString(), QStringLiteral("Tavrin Process Exe")), 0) << "a dead process's window is never found";
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 2, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(hwnd, WM_USER + 1, 1, 0));
}
