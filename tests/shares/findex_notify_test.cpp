// The file-index daemon's socket lies in world-writable /tmp: what another user binds there while the daemon is
// down must not learn the share names or hold root, and no daemon holds root for longer than the call's time.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/race_point.h"
#include "shares/index/index_internal.h"
#include "tests/support/fileindex_fixture.h"
#include "tests/support/foreign_file.h"
#include "tests/support/race_plant.h"
#include "tests/support/sandbox.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvoshares/index.h"

using namespace zuvo::test;

namespace {

constexpr char kSocket[] = ZUVO_FINDEX_SOCKET;

class FindexNotify : public testing::Test {
protected:
    void SetUp() override { SetIndexSupport(true); }
};

// Another user's listener at the daemon's name is refused before the connect; one put there after the look,
// in place of root's daemon, is refused once connected, before the record goes: the peer is not root.
TEST_F(FindexNotify, AnotherUsersListenerGetsNoShareName)
{
    SkipWithoutForeignListener();
    PlantForeignListener(kSocket);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOIndexFindexNotify("secret-share", 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    EXPECT_EQ(ForeignListenerGot(), "") << "a socket of another user is not even connected to";
    ASSERT_EQ(umount(kSocket), 0);
    unlink(kSocket);

    {
        FileIndexDaemon daemon;
        RacePlant race(
            kSocket,
            [] {
                unlink(kSocket);
                PlantForeignListener(kSocket);
            },
            zuvo::platform::kRaceFindexSocket);
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOIndexFindexNotify("secret-share", 1), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
        EXPECT_TRUE(race.Done());
        EXPECT_EQ(ForeignListenerGot(), "-\n") << "connected, and nothing sent";
        EXPECT_TRUE(daemon.Notices().empty());
        ASSERT_EQ(umount(kSocket), 0);
    }
    // Root's own daemon is told, as ever.
    FileIndexDaemon daemon;
    EXPECT_EQ(ZUVOIndexFindexNotify("secret-share", 1), 0);
    ASSERT_EQ(daemon.Notices().size(), 1u);
    EXPECT_EQ(daemon.Notices()[0].name, "secret-share");
}

// Root's daemon that takes no connection, or takes the record and never answers, fails the call (0x0A00) once
// its time is spent in the platform's waits; an answer that comes within it counts. The rounds are counted
// through the wait's hook, so that no clock decides.
int gRounds = 0;
unsigned long long gWaitedMs = 0;
int gAnswerAtRound = -1;
int gListenFd = -1;

void CountRound(unsigned long long ms)
{
    ++gRounds;
    gWaitedMs += ms;
    if (gRounds == gAnswerAtRound) {
        int fd = accept4(gListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        char record[500];
        const int32_t answer = 0;
        if (fd < 0 || read(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record) ||
            write(fd, &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) {
            std::abort();
        }
        close(fd);
    }
}

TEST_F(FindexNotify, ADaemonThatDoesNotAnswerFailsTheCallInItsTime)
{
    constexpr int kRounds = zuvo::shares::index::kFindexNotifyWaitMs / zuvo::shares::index::kFindexNotifyRoundMs;
    const struct Case {
        const char *what;
        int backlog;      // the daemon's listen backlog
        bool queueFilled; // another client's connection fills it
        int answerAt;     // the round at which the daemon answers, -1 never
        int expected;     // 0 the call's result and code as expected, 1 not
    } cases[] = {
        {"a daemon that never answers", 8, false, -1, 0},
        {"a daemon that takes no connection", 0, true, -1, 0},
        {"a daemon that answers late", 8, false, 37, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int rounds = -1;
        int pipeFd[2];
        ASSERT_EQ(pipe(pipeFd), 0);
        const int rc = RunInChild([&] {
            alarm(20); // a call that waits for good shows as a child killed
            close(pipeFd[0]);
            unlink(kSocket);
            gListenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            struct sockaddr_un addr = {};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, kSocket, sizeof(addr.sun_path) - 1);
            if (gListenFd < 0 || bind(gListenFd, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) != 0 ||
                listen(gListenFd, c.backlog) != 0) {
                return 10;
            }
            int other = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (c.queueFilled && connect(other, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) != 0) {
                return 11;
            }
            gAnswerAtRound = c.answerAt;
            zuvo::platform::SleepHookSet(CountRound);
            ZUVLCErrSet(0);
            const int result = ZUVOIndexFindexNotify("share", 0);
            const int code = ZUVLCErrGet();
            zuvo::platform::SleepHookSet(nullptr);
            if (write(pipeFd[1], &gRounds, sizeof gRounds) != sizeof gRounds) {
                return 12;
            }
            const bool timedOut =
                result == -1 && code == ZUVLC_ERR_READ && gWaitedMs == zuvo::shares::index::kFindexNotifyWaitMs;
            return (c.answerAt < 0 ? timedOut : result == 0) ? 0 : 1;
        });
        close(pipeFd[1]);
        if (read(pipeFd[0], &rounds, sizeof rounds) != sizeof rounds) {
            rounds = -1;
        }
        close(pipeFd[0]);
        EXPECT_EQ(rc, c.expected) << "1: the result; -1: the call waited for good";
        EXPECT_EQ(rounds, c.answerAt < 0 ? kRounds : c.answerAt);
        unlink(kSocket);
    }
}

} // namespace
