// The idle time-out of FTP sessions in seconds (ftptimeout): the setting when it is 1 to 7200, else 300.
#include <cstdlib>
#include <syslog.h>

#include "core/internal.h"
#include "services/ftp/ftp_internal.h"
#include "zuvoservices/ftp.h"

using namespace zuvo::services::ftp;
using zuvo::platform::Log;

int ZUVOFtpTimeoutGet(void)
{
    constexpr int kDefault = 300;
    char buf[64];
    if (ReadKey(kInfoConf, "ftptimeout", buf, sizeof buf) <= 0) {
        return kDefault;
    }
    const long value = std::strtol(buf, nullptr, 10);
    if (value < 1 || value > 7200) {
        Log(LOG_ERR, "%s:%d FTP timeout setting %d is out of range, set it to default value to run ftpd.",
            __FILE_NAME__, __LINE__, static_cast<int>(value));
        return kDefault;
    }
    return static_cast<int>(value);
}
