#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/report/report.h"

// Appends one line "<local time>\t<text>" to the update log. When the local time cannot be had, the line
// begins with the tab. A line that cannot be written is lost (logged): the update goes on. The log is opened
// through UPDTReportFileOpen, so a link or FIFO under its name gets nothing.
void UPDTWriteUpdateLog(const char *szText)
{
    if (szText == nullptr) {
        return;
    }
    char stamp[64] = {};
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
    }
    try {
        std::string line;
        line.reserve(std::strlen(stamp) + 1 + std::strlen(szText));
        line.append(stamp).append(1, '\t').append(szText);
        line += '\n';
        zuvo::core::UniqueFd fd(UPDTReportFileOpen(UPDT_UPDATE_LOG, O_WRONLY | O_APPEND | O_CREAT));
        if (!fd) {
            zuvo::platform::Log(LOG_ERR, "%s:%d fail to open %s, errno = %d", __FILE_NAME__, __LINE__, UPDT_UPDATE_LOG,
                                errno);
            return;
        }
        // One write, so that the line lands whole after whatever another writer appended.
        if (write(fd.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()) || fsync(fd.get()) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d fail to write %s, errno = %d", __FILE_NAME__, __LINE__, UPDT_UPDATE_LOG,
                                errno);
        }
    } catch (...) {
        // Out of memory: the line is dropped, as the run cannot do better.
    }
}
