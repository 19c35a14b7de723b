#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "platform/race_point.h"
#include "shares/index/index_internal.h"
#include "zuvocore/err.h"
#include "zuvoshares/index.h"

namespace {

constexpr size_t kRecordSize = 500;
constexpr size_t kNameMax = 492;

// The daemon's name lies in world-writable /tmp: while the daemon is down any user can bind a listener there,
// which would receive every share name and, never answering, hold root (a share delete holds smb.conf's lock
// meanwhile). Only a socket of root's is connected to, and only a peer that is root is spoken to.
bool IsRootSocket(const char *szPath)
{
    struct stat st;
    return ::lstat(szPath, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == 0;
}

bool PeerIsRoot(int fd)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == 0;
}

// What is left of the call's time, in rounds of the platform's wait.
struct Budget {
    unsigned leftMs = zuvo::shares::index::kFindexNotifyWaitMs;

    // Waits one round for fd to be ready for events (a plain round without a descriptor); false once the time is
    // spent.
    bool Round(int fd, short events)
    {
        if (leftMs == 0) {
            return false;
        }
        const unsigned ms = std::min(leftMs, zuvo::shares::index::kFindexNotifyRoundMs);
        leftMs -= ms;
        if (fd < 0) {
            zuvo::platform::SleepMs(ms);
        } else {
            zuvo::platform::WaitFdMs(fd, events, ms);
        }
        return true;
    }
};

// 0 connected; -1 refused or failed (0x0900), -2 the time was spent while the daemon took no connection.
int Connect(int fd, const struct sockaddr_un &addr, Budget &budget)
{
    for (;;) {
        if (::connect(fd, reinterpret_cast<const struct sockaddr *>(&addr), sizeof(addr)) == 0) {
            return 0;
        }
        if (errno != EAGAIN && errno != EINTR) {
            return -1;
        }
        if (!budget.Round(-1, 0)) {
            return -2;
        }
    }
}

} // namespace

// Sends the daemon one 500-byte record: the operation as a native 32-bit integer, then the share name
// (at most 492 characters, NUL-terminated, zero-filled), and reads its 32-bit answer, all within about ten
// seconds (rounds of the platform's wait).
// Returns 0; -1 (0xD100, 0x0D00, 0x0900 socket, connect, a name that is no socket of root's or a peer that is
// not root, 0x0B00 short write, 0x0A00 short answer or no answer in time; a negative answer without a code of
// its own).
extern "C" int ZUVOIndexFindexNotify(const char *szShareName, int op)
{
    if (IndexSupportFlagsInit() != 1) {
        ZUVLC_ERR_SET(ZUVO_ERR_FINDEX_UNSUPPORTED);
        return -1;
    }
    if (szShareName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    unsigned char record[kRecordSize] = {};
    int32_t op32 = op;
    std::memcpy(record, &op32, sizeof(op32));
    std::memcpy(record + 4, szShareName, strnlen(szShareName, kNameMax));
    zuvo::core::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, ZUVO_FINDEX_SOCKET, sizeof(addr.sun_path) - 1);
    if (!fd || !IsRootSocket(addr.sun_path)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    zuvo::platform::RacePoint(zuvo::platform::kRaceFindexSocket, addr.sun_path);
    Budget budget;
    const int connected = Connect(fd.get(), addr, budget);
    if (connected == -2) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    if (connected != 0 || !PeerIsRoot(fd.get())) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    ssize_t sent;
    while ((sent = ::send(fd.get(), record, sizeof(record), MSG_NOSIGNAL)) < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (!budget.Round(fd.get(), POLLOUT)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            return -1;
        }
    }
    if (sent != static_cast<ssize_t>(sizeof(record))) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    int32_t answer = 0;
    size_t got = 0;
    while (got < sizeof(answer)) {
        ssize_t n = ::read(fd.get(), reinterpret_cast<char *>(&answer) + got, sizeof(answer) - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR) || !budget.Round(fd.get(), POLLIN)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            return -1;
        }
    }
    return answer < 0 ? -1 : 0;
}
