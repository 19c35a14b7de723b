// Sends one event record of szText, as the current user, to the local syslog daemon over its stream socket.
// Returns 0, or -1 (0x0D00 for a NULL text or a level outside 1 to 3).
//
// The level alone gives the severity; a level without a severity is refused, since its record would carry
// priority 7, a debug record of the kernel's facility.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include "core/file/file_internal.h"
#include "core/internal.h"
#include "core/log/log_internal.h"
#include "zuvocore/log.h"
#include "zuvoshares/user.h"

namespace {

constexpr int kFacilityUser = 1;

int SeverityOf(int level)
{
    switch (level) {
    case 1:
        return LOG_INFO;
    case 2:
        return LOG_WARNING;
    case 3:
        return LOG_ERR;
    default:
        return -1;
    }
}

const char *CategoryName(int category)
{
    static const char *const kNames[] = {"System", "System",  "Connection",   "CurrentConnection",
                                         "Backup", "UsbCopy", "NetworkBackup"};
    return category >= 1 && category <= 7 ? kNames[category - 1] : "";
}

} // namespace

extern "C" int ZUVOLogSyslogSend(int category, int level, const char *szText)
{
    int severity = SeverityOf(level);
    if (szText == nullptr || severity < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char szTime[32] = {};
    time_t now = time(nullptr);
    struct tm local = {};
    tzset();
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(szTime, sizeof szTime, "%Y-%m-%dT%H:%M:%S", &local);
    }
    char szHost[256];
    if (gethostname(szHost, sizeof szHost) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to get host name.", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::string body;
    if (zuvo::core::file::GuardAlloc(-1, [&] {
            body = zuvo::core::log::WithoutControls(ZUVOUserCurrentNameGet()) + ":\t" + szText;
            return 0;
        }) != 0) {
        return -1;
    }

    zuvo::core::UniqueFd sock(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!sock) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to create socket: %s", __FILE_NAME__, __LINE__, std::strerror(errno));
        return -1;
    }
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, "/var/run/syslog", sizeof addr.sun_path - 1);
    if (connect(sock.get(), reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Error connecting to target server: %s", __FILE_NAME__, __LINE__,
                            std::strerror(errno));
        return -1;
    }
    ZUVOLOG_SYSLOG_RECORD record = {kFacilityUser * 8 + severity, szTime, CategoryName(category), body.c_str()};
    int rc = 0;
    if (ZUVOLogSyslogSocketWrite(sock.get(), &record) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to write socket", __FILE_NAME__, __LINE__);
        rc = -1;
    }
    shutdown(sock.get(), SHUT_RDWR);
    return rc;
}
