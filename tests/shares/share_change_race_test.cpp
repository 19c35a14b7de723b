// A share change against other processes: what they see and what they may do while it holds the share
// database. The change's copy tells its progress to the caller's callback, which is where these tests act.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "tests/support/fileindex_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/update_fixture.h"
#include "zuvocore/err.h"
#include "zuvoshares/copy.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_set.h"

using namespace zuvo::test;

namespace {

constexpr int kDeadlineMs = 60000;

// What a process reports back: the call's result and the error code it left.
struct Outcome {
    int rc = 99;
    int code = 0;
};

// Waits until fd can be read, at most kDeadlineMs; false when the deadline passed.
bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    int n;
    while ((n = ::poll(&p, 1, kDeadlineMs)) < 0 && errno == EINTR) {
    }
    return n == 1 && (p.revents & POLLIN) != 0;
}

// Starts the share driver, a process of its own, with its output into the returned descriptor.
int Spawn(const char *op, const char *name, pid_t *pPid)
{
    const std::string driver = BuiltProgram("tests/share_driver");
    int fds[2];
    if (::pipe(fds) != 0) {
        return -1;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(driver.c_str(), driver.c_str(), op, name, static_cast<char *>(nullptr));
        _exit(127);
    }
    ::close(fds[1]);
    *pPid = pid;
    return fds[0];
}

// Reads the outcome the driver printed, under the deadline, and reaps it.
Outcome Collect(int fd, pid_t pid)
{
    Outcome out;
    char buf[64] = {};
    if (!Readable(fd) || ::read(fd, buf, sizeof buf - 1) <= 0 || std::sscanf(buf, "%d %x", &out.rc, &out.code) != 2) {
        out.rc = 98;
    }
    ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

Outcome Drive(const char *op, const char *name)
{
    pid_t pid;
    const int fd = Spawn(op, name, &pid);
    return Collect(fd, pid);
}

// Moves "music" to "/volume2" with progress as the copy's callback. The call's result.
int MoveMusicAcross(void (*progress)(int64_t, int64_t))
{
    ZUVOSHARE *p = nullptr;
    if (ZUVOShareGet("music", &p) != 0) {
        return -2;
    }
    std::string path = "/volume2/music";
    ZUVOSHARE rec = *p;
    rec.szPath = path.data();
    ZUVO_COPY_OPT opt{};
    opt.overwrite = 1;
    opt.progress = progress;
    const int rc = ZUVOShareSet("music", &rec, &opt);
    ZUVOShareFree(p);
    return rc;
}

uint32_t FlagsOf(const char *szName)
{
    ZUVOSHARE *p = nullptr;
    const uint32_t flags = ZUVOShareGet(szName, &p) == 0 ? p->flags : 0;
    ZUVOShareFree(p);
    return flags;
}

// ---- The lookup of another process during the copy -----------------------------------------------------

std::vector<Outcome> gDuringCopy;

void LookUpOnFirstProgress(int64_t, int64_t)
{
    if (gDuringCopy.empty()) {
        gDuringCopy.push_back(Drive("get", "photo"));
    }
}

// ---- A second change during the copy --------------------------------------------------------------------

const char kReady[] = "/tmp/ready.fifo";
const char kGo[] = "/tmp/go.fifo";
int gGoFd = -1;
int gSecondFd = -1;
pid_t gSecondPid = -1;
std::vector<Outcome> gSecond;

// Lets the second change, waiting in its pre phase, go on, and waits until it ended, all within the copy.
void ReleaseSecondOnFirstProgress(int64_t, int64_t)
{
    if (gSecond.empty()) {
        (void)!::write(gGoFd, "go\n", 3);
        gSecond.push_back(Collect(gSecondFd, gSecondPid));
    }
}

// The five seconds a change waits for the share database, and the second of a blocked share's reload, pass
// in a tenth of their time in this process and in the driver's.
void SleepScale()
{
    WriteFile("/.standin/sleep_ms_per_second", "100");
    zuvo::platform::SetSleepScale(-1);
}

void Fifo(const char *szPath)
{
    ::unlink(szPath);
    ASSERT_EQ(::mkfifo(szPath, 0600), 0);
}

} // namespace

TEST(ShareChangeRace, AMoveAcrossVolumesHoldsTheShareDatabaseForItsWholeCopy)
{
    SleepScale();
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/music/song", PatternBytes(256 << 10, 3));
    ASSERT_EQ(Drive("get", "photo").rc, 0);
    ASSERT_EQ(MoveMusicAcross(LookUpOnFirstProgress), 0) << std::hex << ZUVLCErrGet();
    ASSERT_EQ(gDuringCopy.size(), 1u) << "the copy told its progress";
    EXPECT_EQ(gDuringCopy[0].rc, -1);
    EXPECT_EQ(gDuringCopy[0].code, ZUVLC_ERR_LOCK_TIMEOUT);
    EXPECT_EQ(ReadFile("/volume2/music/song"), PatternBytes(256 << 10, 3));
    EXPECT_EQ(Drive("get", "photo").rc, 0) << "the lock went with the change";
}

TEST(ShareChangeRace, ASecondChangeDuringTheCopyGivesUpAfterItsPrePhaseAndPutsItsIndexBack)
{
    SleepScale();
    LayOutShareModelOnVolumes(ModelSmbConf() + "[idx]\n\tpath=/volume1/idx\n\tfileindex=yes\n");
    SetIndexSupport(true);
    InstallFileIndexShell();
    const std::string db = "/volume1/@eaDir/idx/ZUVO@.fileindexdb";
    const std::string queue = "/volume1/@eaDir/idx/ZUVO@file_index_queue";
    MakeDirs("/volume1/idx");
    WriteFile(db, "");
    WriteFile("/volume1/music/song", PatternBytes(256 << 10, 5));
    // The pre phase of the change of "idx" says it runs and waits for the word to go on.
    Fifo(kReady);
    Fifo(kGo);
    WriteFile("/usr/libexec/share_set/rec",
              std::string("#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
                          "echo \"$1 $SHARE_NAME $RESULT\" >> /tmp/share_set.log\n"
                          "if [ \"$1\" = --pre ] && [ \"$SHARE_NAME\" = idx ]; then echo ready > ") +
                  kReady + "; read x < " + kGo + "; fi\n",
              0755);
    // Both ends held open here, so that neither side's open waits for the other.
    const int readyFd = ::open(kReady, O_RDWR);
    gGoFd = ::open(kGo, O_RDWR);
    ASSERT_GE(readyFd, 0);
    ASSERT_GE(gGoFd, 0);
    ASSERT_EQ(Drive("get", "photo").rc, 0); // the cache is built before the two changes
    gSecondFd = Spawn("unindex", "idx", &gSecondPid);
    ASSERT_TRUE(Readable(readyFd)) << "the second change reached its pre phase";
    EXPECT_FALSE(Exists(db)) << "its index was switched off before the pre phase";

    ASSERT_EQ(MoveMusicAcross(ReleaseSecondOnFirstProgress), 0) << std::hex << ZUVLCErrGet();
    ASSERT_EQ(gSecond.size(), 1u);
    EXPECT_EQ(gSecond[0].rc, -1);
    EXPECT_EQ(gSecond[0].code, ZUVLC_ERR_LOCK_TIMEOUT);
    EXPECT_EQ(ReadFile("/tmp/share_set.log"), "--pre idx 0\n--pre music 0\n--post idx -1\n--post music 0\n");
    // Its index is back: a database, a re-index queued, and the record still says indexed.
    EXPECT_TRUE(Exists(db));
    EXPECT_EQ(Exists(queue) ? ReadFile(queue) : "", "R:\n");
    EXPECT_TRUE(FlagsOf("idx") & ZUVO_SHARE_FILEINDEX);
    ::close(readyFd);
    ::close(gGoFd);
}
