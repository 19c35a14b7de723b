// Asks "/bin/get_key_value" for a RAID capability once per process; the command line is constant text.
#include <cerrno>
#include <cstdio>
#include <strings.h>
#include <syslog.h>

#include "core/info/info_internal.h"
#include "core/internal.h"

namespace zuvo::core::info {

int AskRaidCapability(RaidCapability &cap)
{
    if (cap.asked) {
        return cap.answer;
    }
    cap.asked = true;
    FILE *fp = popen(cap.command, "re");
    if (fp == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to popen cmd = '%s', errno=%m", __FILE_NAME__, __LINE__,
                            cap.command);
        return cap.answer;
    }
    char szLine[8] = "";
    if (std::fgets(szLine, sizeof szLine, fp) != nullptr && strncasecmp(szLine, "yes", 3) == 0) {
        cap.answer = 1;
    }
    pclose(fp);
    return cap.answer;
}

} // namespace zuvo::core::info
