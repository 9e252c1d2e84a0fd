#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTimer>

#include "IniFile.h"
#include "ProgramRig.h"
#include "StringTable.h"

// The program publishing to a broker that is of no use: nothing of it may
// reach the poll, the history thread or the window.
using namespace nimbary;
using nimbary::test::Program;

namespace {

// A loopback port that takes connections into its backlog and never
// answers them, like a broker that hangs.
class SilentListener {
public:
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        listen(fd_, 8);
        port_ = ntohs(a.sin_port);
    }
    ~SilentListener() { close(fd_); }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

auto WithBroker(const std::string& url) {
    return [url](const QString& dataDir) {
        IniFile(IniPath(dataDir)).Write("Mqtt", "Broker", QString::fromStdString(url));
    };
}

}  // namespace

// The poll goes on drawing, the download stores its records and the window
// answers at once while the broker takes ten seconds to be given up on; the
// status bar then says so, once for the whole outage.
TEST(Publishing, BrokerThatNeverAnswersLeavesPollAndWindowResponsive) {
    SilentListener silent;
    const std::string url = "mqtt://127.0.0.1:" + std::to_string(silent.Port());
    Program p(1, WithBroker(url));
    p.app->Start(false);
    const QString note =
        QString::fromStdString(text::Format(2178, {url, text::Format(2181, {10})}));
    p.WaitTicks(3);
    // The download goes on and completes.
    const std::string complete = text::Load(2096);
    const QString done = QString::fromStdString(complete.substr(0, complete.find('%')));
    ASSERT_TRUE(p.WaitFor([&] { return p.Frame().PaneText(0).startsWith(done); }, 20000))
        << p.Frame().PaneText(0).toStdString();
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    EXPECT_TRUE(p.WaitFor([&] { return answered; }, 1000));
    const int ticks = p.Ticks();
    ASSERT_TRUE(p.WaitFor([&] { return p.Frame().PaneText(0) == note; }, 20000))
        << p.Frame().PaneText(0).toStdString();
    EXPECT_GE(p.Ticks(), ticks + 3);  // every second meanwhile
    EXPECT_TRUE(p.messages.shown.empty());
}

// A broker that refuses every connection: said once, then tried again with
// ever longer pauses, without another word.
TEST(Publishing, RefusingBrokerIsSaidOncePerOutage) {
    int port;
    {
        SilentListener closed;  // a port nothing listens on once it closes
        port = closed.Port();
    }
    const std::string url = "mqtt://127.0.0.1:" + std::to_string(port);
    Program p(0, WithBroker(url));
    p.app->Start(false);
    const QString lead = QString::fromStdString(text::Format(2178, {url, ""}));
    ASSERT_TRUE(p.WaitFor([&] { return p.Frame().PaneText(0).startsWith(lead); }, 10000))
        << p.Frame().PaneText(0).toStdString();
    p.Frame().ShowStatus(STATUS_TEXT, 0, "Ready");
    // Attempts after one and after two more seconds fail the same way.
    QTest::qWait(3500);
    EXPECT_EQ(p.Frame().PaneText(0), "Ready");
}

// Settings the program cannot use are said in one box at start; nothing is
// published and the program runs on.
TEST(Publishing, UnusableSettingsAreSaidOnceAtStart) {
    Program p(0, WithBroker("mqtt://alice:secret@broker"));
    p.app->Start(false);
    p.WaitTicks(2);
    ASSERT_EQ(p.messages.shown.size(), 1u);
    EXPECT_EQ(p.messages.shown[0].text, text::Format(2177, {text::Load(2171)}));
    EXPECT_EQ(p.messages.shown[0].text.find("secret"), std::string::npos);
}
