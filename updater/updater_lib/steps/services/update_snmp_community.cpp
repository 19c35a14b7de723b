// Writes the read-only SNMP community line for the local host into "/usr/zuvo/etc/snmpd.conf": appended after
// an empty line when the SNMP daemon is switched on and the file does not hold that line yet (a rerun, or a
// run after one killed past its write, would add it again at each run), else as the file's only line.
// Returns 0; -1 when the file cannot be opened or written, or the community of the factory defaults is empty
// or not one word (logged; the file is left as it is).
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <syslog.h>

#include "core/file/file_internal.h"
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
constexpr char kDefaultsFile[] = "/etc.defaults/zuvoinfo.conf";

// Whether the factory defaults name the community at all, with or without a value.
bool CommunityIsSet()
{
    bool set = false;
    zuvo::core::file::ForEachLine(kDefaultsFile, [&](std::string_view line) {
        set = zuvo::core::file::IsKeyLineOf(line, kCommunitySetting);
        return set ? zuvo::core::file::Step::kStop : zuvo::core::file::Step::kNext;
    });
    return set;
}

// A community that the agent reads as one word. An empty one, or one with a blank in it, would make the line
// say something else: "rocommunity   localhost" gives the community "localhost" to every host, and a second
// word stands where the agent takes the hosts it admits. The agent reads a word that starts with a quote up
// to the closing quote, and takes the character after a backslash (a blank too) into the word: either would
// carry "localhost" into the community and leave the hosts unnamed, which admits every host.
bool IsOneWord(const char *sz)
{
    if (*sz == '\0' || *sz == '"' || *sz == '\'') {
        return false;
    }
    for (; *sz != '\0'; ++sz) {
        const unsigned char c = static_cast<unsigned char>(*sz);
        if (c <= ' ' || c == 0x7f || c == '#' || c == '\\') {
            return false;
        }
    }
    return true;
}

} // namespace

int UpdateSnmpCommunity(void)
{
    char szCommunity[256] = {};
    const int got = ZUVLCFileGetKeyValue(kDefaultsFile, kCommunitySetting, szCommunity, sizeof(szCommunity), 0);
    if (got < 1 && !CommunityIsSet()) {
        snprintf(szCommunity, sizeof(szCommunity), "%s", kDefaultCommunity);
    } else if (got < 0 || !IsOneWord(szCommunity)) {
        // The community is a password of the agent: it stays out of the log.
        zuvo::platform::Log(LOG_ERR, "%s:%d Refuse the SNMP community of %s, %s stays as it is",
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, kDefaultsFile, kSnmpdConf);
        return -1;
    }
    bool bAppend = ZUVLCFileCheckKeyValue(kInfoFile, "runsnmpd", "yes", 0) == 1;
    char szLine[512];
    snprintf(szLine, sizeof(szLine), "rocommunity %s localhost", szCommunity);
    if (bAppend) {
        bool standing = false;
        zuvo::core::file::ForEachLine(kSnmpdConf, [&](std::string_view line) {
            if (!line.empty() && line.back() == '\n') {
                line.remove_suffix(1);
            }
            standing = line == szLine;
            return standing ? zuvo::core::file::Step::kStop : zuvo::core::file::Step::kNext;
        });
        if (standing) {
            return 0;
        }
    }
    zuvo::core::UniqueFile fp(std::fopen(kSnmpdConf, bAppend ? "a" : "w"));
    if (!fp) {
        int err = errno;
        zuvo::platform::Log(LOG_ERR, "%s:%d fail to open [%s]! errno=%d/%m", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                            kSnmpdConf, err);
        return -1;
    }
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
