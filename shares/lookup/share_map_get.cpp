// Finds a share through the share map by name or identifier. A section holding "guid" leads to the section
// of that identifier; the settings section gives the share's name ("display name") and the record is built
// from its keys, as smb.conf held them when the map was written, so that a disk that comes back gets its
// remembered settings. The map is edited by hand at times, so the chain of "guid" keys is followed only a
// few steps: a loop would never end.
// Returns -1 failure, 0 not in the map, 1 found (the record at *ppShare, freed with ZUVOShareFree), 2 found
// while a share of that name is also in the share cache (0x1300 recorded).
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/smbconf.h"

namespace {

constexpr int kMaxLinks = 8;

struct Hash {
    ZUVLSZHASH *p = ZUVLCSzHashAlloc(1024);
    ~Hash() { ZUVLCSzHashFree(p); }
};

int MapGet(const char *szKey, ZUVOSHARE **ppShare, int links)
{
    Hash section;
    if (section.p == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to allocate hash, errno=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    const int n = ZUVLCFileGetSection(ZUVO_SHARE_MAP_PATH, szKey, &section.p);
    if (n < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get %s from /usr/zuvo/etc/share_right.map, errno=0x%04X",
                            __FILE_NAME__, __LINE__, szKey, ZUVLCErrGet());
        return -1;
    }
    if (n == 0) {
        return 0;
    }
    if (const char *guid = ZUVLCSzHashGetValue(section.p, "guid")) {
        if (guid[0] == '\0') {
            return 0;
        }
        if (links >= kMaxLinks) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Too many guid links from [%s] in /usr/zuvo/etc/share_right.map",
                                __FILE_NAME__, __LINE__, szKey);
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
            return -1;
        }
        return MapGet(guid, ppShare, links + 1);
    }
    const char *name = ZUVLCSzHashGetValue(section.p, "display name");
    if (name == nullptr) {
        return 0;
    }
    int result = 1;
    ZUVOSHARE *existing = nullptr;
    if (ZUVOShareGet(name, &existing) == 0) {
        result = 2;
    }
    ZUVOShareFree(existing);
    ZUVOSHARE *share = ShareAllocFromConf(name, section.p);
    if (share == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to ShareAllocFromConf(%s), zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            name, ZUVLCErrGet());
        return -1;
    }
    ZUVOShareFree(*ppShare);
    *ppShare = share;
    if (result == 2) {
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_EXISTS);
    }
    return result;
}

} // namespace

int ZUVOShareMapGet(const char *szKey, ZUVOSHARE **ppShare)
{
    if (szKey == nullptr || szKey[0] == '\0' || ppShare == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (::stat(ZUVO_SHARE_MAP_PATH, &st) != 0) {
        return 0;
    }
    return MapGet(szKey, ppShare, 0);
}
