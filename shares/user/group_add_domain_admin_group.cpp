// Writes "admin users" of smb.conf [global]: on a domain member the domain's administrator groups (the
// groups 512 and 519 of its SID as winbind names them, else "Enterprise Admins" and "Domain Admins" of the
// workgroup), otherwise the empty value. [global] is rewritten under the exclusive smb lock, which the
// writers of smb.conf's share sections also take, so that neither rewrite undoes the other. Returns 0; -1.
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvocore/szhash.h"
#include "zuvoservices/domain.h"
#include "zuvoshares/user.h"

namespace {

// Changes one key of a section and writes the whole section back: ZUVOGroupAddDomainAdminGroup
// reads [global] into a hash, chooses the value from its "security" and "workgroup" keys, sets
// "admin users" in that same hash and hands it to the writer. The lock is held from before the
// read until after the write, since the hash is a snapshot that would otherwise overwrite a change
// made in between. FromWinbind gives the preferred names; an empty result from it leads to the
// fixed names, not to a failure.
constexpr char kSmbConf[] = "/usr/zuvo/etc/smb.conf";
constexpr unsigned kSmbLock = 0x40;
constexpr size_t kMaxValue = 1030;

// The names of the domain's administrator groups from winbind; empty when it cannot tell.
std::string FromWinbind()
{
    char sid[256];
    if (ZUVOWinDomSidGet(sid, sizeof sid) != 1) {
        zuvo::platform::Log(LOG_DEBUG, "%s:%d Fail to get domain sid" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return "";
    }
    std::string value;
    // Each number is appended to the domain SID, so S-1-5-21-1-2-3 gives S-1-5-21-1-2-3-512, then
    // the same with 519. A group that cannot be named is skipped, so the result may hold just one
    // of the two.
    for (const char *rid : {"512", "519"}) {
        const std::string groupSid = std::string(sid) + "-" + rid;
        char name[512];
        if (ZUVODomainNameGetBySid(groupSid.c_str(), name, sizeof name) != 0) {
            zuvo::platform::Log(LOG_DEBUG, "%s:%d ZUVODomainNameGetBySid(%s) fail", __FILE_NAME__, __LINE__,
                                groupSid.c_str());
            continue;
        }
        // Names A and B give "@A,@B". The comma depends on the value so far, not on the loop
        // position, so a skipped first group leaves no leading comma.
        value += (value.empty() ? "@" : ",@") + std::string(name);
    }
    if (value.size() + 1 > kMaxValue) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return "";
    }
    return value;
}

struct HashFree {
    void operator()(ZUVLSZHASH *p) const { ZUVLCSzHashFree(p); }
};

// Unlocks on every return path once held is set, so a failed lock attempt does not release a lock
// this call never got.
struct SmbLock {
    bool held = false;
    ~SmbLock()
    {
        if (held) {
            ZUVLCFileUnlock(kSmbLock);
        }
    }
};

} // namespace

int ZUVOGroupAddDomainAdminGroup(void)
{
    SmbLock lock;
    if (ZUVLCFileLock(kSmbLock | ZUVLC_LOCK_EXCLUSIVE, 10) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d lock file failed", __FILE_NAME__, __LINE__);
        return -1;
    }
    lock.held = true;
    ZUVLSZHASH *raw = ZUVLCSzHashAlloc(1024);
    if (raw == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to alloc hash, (%m)" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCFileGetSection(%s, %s) fail (%m)" ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, kSmbConf, "global", ZUVLC_ERR_ARGS);
        return -1;
    }
    // The call gets the address of raw and may change it, so the owner is made from raw only
    // afterwards.
    const int n = ZUVLCFileGetSection(kSmbConf, "global", &raw);
    std::unique_ptr<ZUVLSZHASH, HashFree> hash(raw);
    if (n <= 0) {
        if (n == 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_SECTION_NOT_FOUND);
        }
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCFileGetSection(%s, %s) fail (%m)" ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, kSmbConf, "global", ZUVLC_ERR_ARGS);
        return -1;
    }
    const char *security = ZUVLCSzHashGetValue(hash.get(), "security");
    if (security == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCSzHashGetValue(security) fail" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    std::string value;
    // With any other mode the value stays empty and is still written below, which clears groups
    // left from an earlier domain membership.
    if (std::strcmp(security, "ads") == 0 || std::strcmp(security, "domain") == 0) {
        const char *found = ZUVLCSzHashGetValue(hash.get(), "workgroup");
        if (found == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCSzHashGetValue(workgroup) fail" ZUVLC_ERR_FMT, __FILE_NAME__,
                                __LINE__, ZUVLC_ERR_ARGS);
            return -1;
        }
        const std::string workgroup(found);
        struct stat st;
        if (::stat("/var/run/winbindd.pid", &st) == 0) {
            value = FromWinbind();
        }
        if (value.empty()) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Setting admin users fail! force add @%s\\%s,@%s\\%s", __FILE_NAME__,
                                __LINE__, workgroup.c_str(), "Enterprise Admins", workgroup.c_str(), "Domain Admins");
            // The two entries take size + 20 and size + 15 characters, with the terminator 2 *
            // (size + 18) in all. A workgroup of 497 characters gives exactly 1030 and passes; 498
            // is refused.
            if (2 * (workgroup.size() + 18) > kMaxValue) {
                ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
                zuvo::platform::Log(LOG_ERR, "%s:%d ZUVOGroupGetDefaultDomainAdminGroup fail" ZUVLC_ERR_FMT,
                                    __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
                return -1;
            }
            value = "@" + workgroup + "\\Enterprise Admins,@" + workgroup + "\\Domain Admins";
        }
    }
    // The setter may replace the hash through &h, so the owner lets go first and then takes
    // whatever h holds, also after a failure.
    ZUVLSZHASH *h = hash.release();
    const int set = ZUVLCSzHashSetValue(&h, "admin users", value.c_str());
    hash.reset(h);
    if (set < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to ZUVLCSzHashSetValue(%s) for %s section in %s" ZUVLC_ERR_FMT,
                            __FILE_NAME__, __LINE__, "admin users", "global", kSmbConf, ZUVLC_ERR_ARGS);
        return -1;
    }
    if (ZUVLCFileSetSection(kSmbConf, "global", nullptr, hash.get(), "\t%s=%s\n") != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to ZUVLCFileSetSection(%s, %s) for adding 'admin users'" ZUVLC_ERR_FMT,
                            __FILE_NAME__, __LINE__, kSmbConf, "global", ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
