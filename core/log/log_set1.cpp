// Records an event in the system event log: its text, with the arguments in place, goes to the syslog daemon
// and, when the node is part of a running cluster, to the cluster's log database or the other node, as the
// node's role says. Returns 0 when every step succeeded; -1 when the text could not be had or a step failed
// (each failed step is logged, and the later steps still run).
#include <string>
#include <syslog.h>

#include "core/file/file_internal.h"
#include "core/internal.h"
#include "core/log/log_internal.h"
#include "zuvocore/log.h"
#include "zuvoshares/user.h"
#include "zuvostorage/ha.h"

namespace {

// A missing argument leaves nothing in place of its placeholder, an empty one a blank.
std::string ArgumentOf(const char *arg)
{
    if (arg == nullptr) {
        return "";
    }
    return arg[0] == '\0' ? " " : zuvo::core::log::WithoutControls(arg);
}

} // namespace

extern "C" int ZUVOLogSet1(int category, int level, uint32_t eventId, const char *szArg1, const char *szArg2,
                           const char *szArg3, const char *szArg4)
{
    return zuvo::core::file::GuardAlloc(-1, [&] {
        const std::string args[4] = {ArgumentOf(szArg1), ArgumentOf(szArg2), ArgumentOf(szArg3), ArgumentOf(szArg4)};
        zuvo::core::UniqueMalloc<char> text(
            ZUVOLogEventTextGet(eventId, "enu", args[0].c_str(), args[1].c_str(), args[2].c_str(), args[3].c_str()));
        if (!text) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to convert event key.", __FILE_NAME__, __LINE__);
            return -1;
        }
        int rc = 0;
        if (ZUVOLogSyslogSend(category, level, text.get()) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to send syslog to remote server.", __FILE_NAME__, __LINE__);
            rc = -1;
        }
        if (!ZUVOHAIsRunning()) {
            return rc;
        }
        // Only the cluster's copies carry the user: the look-up (a user-cache read when the environment names
        // nobody) is not made for the local line. An unknown user is recorded with the empty name.
        const std::string user = zuvo::core::log::WithoutControls(ZUVOUserCurrentNameGet());
        int role = ZUVOHADlNodeRoleGet();
        if (role == 1 || role == 3) {
            if (ZUVOHADlLogMessageWrite(category, level, text.get(), user.c_str()) < 0) {
                zuvo::platform::Log(LOG_ERR, "%s:%d Failed to write syslog to database.", __FILE_NAME__, __LINE__);
                rc = -1;
            }
        }
        if (role == 2 || role == 3) {
            if (ZUVOHADlLogMessageSend(category, level, text.get(), user.c_str()) < 0) {
                zuvo::platform::Log(LOG_ERR, "%s:%d Failed to send syslog to remote node.", __FILE_NAME__, __LINE__);
                rc = -1;
            }
        }
        return rc;
    });
}
