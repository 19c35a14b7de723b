// Writes the read-only SNMP community line for the local host into "/usr/zuvo/etc/snmpd.conf": appended after
// an empty line when the SNMP daemon is switched on, else as the file's only line. Returns 0; -1 when the file
// cannot be opened or written.
#include <cerrno>
#include <cstdio>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/file.h"

using namespace zuvo::updater::steps;

namespace {

constexpr char kSnmpdConf[] = "/usr/zuvo/etc/snmpd.conf";
// The community of the local monitoring agent. An appliance may give its own in the factory defaults; the
// shipped value is the default, so that the agent keeps working where none is set.
constexpr char kCommunitySetting[] = "snmpcommunity";
constexpr char kDefaultCommunity[] = "kqwm";

} // namespace

int UpdateSnmpCommunity(void)
{
    char szCommunity[256] = {};
    if (ZUVLCFileGetKeyValue("/etc.defaults/zuvoinfo.conf", kCommunitySetting, szCommunity, sizeof(szCommunity), 0) <
        1) {
        snprintf(szCommunity, sizeof(szCommunity), "%s", kDefaultCommunity);
    }
    bool bAppend = ZUVLCFileCheckKeyValue(kInfoFile, "runsnmpd", "yes", 0) == 1;
    zuvo::core::UniqueFile fp(std::fopen(kSnmpdConf, bAppend ? "a" : "w"));
    if (!fp) {
        int err = errno;
        zuvo::platform::Log(LOG_ERR, "%s:%d fail to open [%s]! errno=%d/%m", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                            kSnmpdConf, err);
        return -1;
    }
    char szLine[512];
    snprintf(szLine, sizeof(szLine), "rocommunity %s localhost", szCommunity);
    // A line that never reached the file (a full volume) leaves the agent without access: no success then.
    bool written = (!bAppend || std::fputs("\n", fp.get()) >= 0) && std::fprintf(fp.get(), "%s\n", szLine) >= 0;
    if (zuvo::core::CloseFile(fp) != 0 || !written) {
        int err = errno;
        zuvo::platform::Log(LOG_ERR, "%s:%d fail to write [%s]! errno=%d/%m", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                            kSnmpdConf, err);
        return -1;
    }
    return 0;
}
