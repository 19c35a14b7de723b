// Formats a record as "<priority>time category body" into 1024 bytes (a longer record is cut) and sends the
// whole buffer, NUL bytes included, as the daemon reads records of that fixed size. Returns 0, or -1 (0x0D00
// for a record without time, category or body).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvocore/log.h"

extern "C" int ZUVOLogSyslogSocketWrite(int sock, const ZUVOLOG_SYSLOG_RECORD *pRecord)
{
    if (pRecord == nullptr || pRecord->szTime == nullptr || pRecord->szCategory == nullptr ||
        pRecord->szBody == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char buf[1024] = {};
    std::snprintf(buf, sizeof buf, "<%i>%s %s %s", pRecord->priority, pRecord->szTime, pRecord->szCategory,
                  pRecord->szBody);
    // A daemon that went away must fail the send, not end the caller with SIGPIPE.
    size_t done = 0;
    while (done < sizeof buf) {
        ssize_t n = send(sock, buf + done, sizeof buf - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to send syslog message to socket: %s", __FILE_NAME__, __LINE__,
                                std::strerror(errno));
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}
