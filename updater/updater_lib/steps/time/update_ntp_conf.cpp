// Cleans the old NTP setup: the ntpdate job of "/etc/crontab" goes, and "/etc/ntp.conf" loses its logfile,
// fudge, driftfile and server-list include lines and keeps one preferred server line at its end. Every failure
// is only logged; always 0.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/file/file_internal.h"
#include "core/internal.h"
#include "platform/platform.h"
#include "platform/race_point.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/stat.h"
#include "zuvoservices/crontab.h"
#include "zuvoservices/time.h"

namespace {

constexpr char kNtpConf[] = "/etc/ntp.conf";
constexpr char kPoolInclude[] = "includefile /etc/ntp.conf.pool";

// The server line to keep, in szLine: the line that already says prefer, else the first server line made
// preferred, else the local clock. false when a line could not be read: the servers must then stay as they
// are, since removing them with nothing to put back would leave the daemon without any server.
bool ChoosePreferLine(char *szLine, size_t cbLine)
{
    char szFound[128] = {};
    int r = ZUVLCFileGetLine(kNtpConf, "prefer", szFound, sizeof(szFound), 0);
    if (r < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get prefer line in /etc/ntp.conf." ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, ZUVLC_ERR_ARGS);
        return false;
    }
    if (r > 0) {
        snprintf(szLine, cbLine, "%s", szFound);
        return true;
    }
    r = ZUVLCFileGetLine(kNtpConf, "server", szFound, sizeof(szFound), 0);
    if (r < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get server line in /etc/ntp.conf." ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, ZUVLC_ERR_ARGS);
        return false;
    }
    if (r > 0) {
        snprintf(szLine, cbLine, "%s prefer", szFound);
    } else {
        snprintf(szLine, cbLine, "%s", "server 127.127.1.0 prefer");
    }
    return true;
}

// Puts the preferred line in place of every server line in one rewrite: where the first line that still says
// prefer stands, else at the end. The old servers go only together with the new line's write, so that a write
// that fails leaves the daemon its servers.
void ReplaceServerLines(const char *szPrefer)
{
    namespace file = zuvo::core::file;
    zuvo::core::UniqueFile fp;
    struct stat st {};
    std::string text;
    bool placed = false;
    bool read = file::OpenForRewrite(kNtpConf, "re", fp, st) == file::Opened::kOpened;
    if (read) {
        file::LineReader reader(fp.get());
        std::string_view line;
        while (reader.Next(line)) {
            if (file::LineMatches(line, "server", 0)) {
                continue;
            }
            if (!placed && file::LineMatches(line, "prefer", 0)) {
                placed = true;
                text += szPrefer;
                text += '\n';
            } else {
                text += line;
            }
        }
        read = !reader.Failed();
    }
    if (!read) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to remove server line in /etc/ntp.conf." ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, ZUVLC_ERR_ARGS);
        return;
    }
    fp.reset();
    zuvo::platform::RacePoint(zuvo::platform::kRaceLineEditRead, kNtpConf);
    if (!placed) {
        if (!text.empty() && text.back() != '\n') {
            text += '\n';
        }
        text += szPrefer;
        text += '\n';
    }
    zuvo::core::SafeRewrite rewrite;
    if (rewrite.Begin(kNtpConf, &st) != 0 || rewrite.Write(text) != 0 || rewrite.Commit() != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to insert prefer server in /etc/ntp.conf." ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, ZUVLC_ERR_ARGS);
    }
}

} // namespace

int UpdateNtpConf(void)
{
    if (ZUVOCrontabUpdate("/usr/sbin/ntpdate", nullptr, 0) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to remove ntpdate in /etc/crontab." ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, ZUVLC_ERR_ARGS);
    }
    if (ZUVLCFileExist(kNtpConf) != 1) {
        return 0;
    }
    for (const char *szPattern : {"logfile", "fudge", "driftfile"}) {
        if (ZUVOTimeNtpConfUpdate(szPattern, nullptr) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to remove %s in /etc/ntp.conf." ZUVLC_ERR_FMT,
                                CONFIG_UPDATE_STEP_SOURCE, __LINE__, szPattern, ZUVLC_ERR_ARGS);
        }
    }
    // Room for a read line of 127 characters and the " prefer" added to it.
    char szPrefer[160] = {};
    // Held from the read of the servers to the rename, so that no line another writer puts in meanwhile is lost.
    zuvo::core::file::LineFileLock lock;
    if (lock.Take(kNtpConf) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to insert prefer server in /etc/ntp.conf." ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, ZUVLC_ERR_ARGS);
    } else if (ChoosePreferLine(szPrefer, sizeof(szPrefer))) {
        ReplaceServerLines(szPrefer);
    }
    lock.Release();
    if (ZUVOTimeNtpConfUpdate(kPoolInclude, nullptr) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to remove includefile /etc/ntp.conf.pool", CONFIG_UPDATE_STEP_SOURCE,
                            __LINE__);
    } else {
        unlink("/etc/ntp.conf.pool");
    }
    return 0;
}
