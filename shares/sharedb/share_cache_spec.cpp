// The share cache as the cache-set engine sees it: one file, rebuilt from smb.conf, and the helpers of its
// keys and boxes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/internal.h"
#include "shares/sharedb/sharedb_internal.h"
#include "zuvocore/unicode.h"
#include "zuvostorage/volume.h"

namespace zuvo::shares::sharedb {

namespace {

constexpr cachedb::FileSpec kFiles[] = {{"", 0, ZUVO_SMB_CONF_PATH, false}};
constexpr int kOrder[] = {0};

int BuildSet(ZUVLBDB **rgpDb)
{
    zuvo::core::UniqueFile fp(std::fopen(ZUVO_SMB_CONF_PATH, "re"));
    if (!fp) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    ZUVOSHAREDB box{rgpDb[0]};
    return ZUVOShareDBBuild(fp.get(), &box);
}

} // namespace

const cachedb::CacheSetDesc &ShareCacheSpec()
{
    // The set's base is the file itself, so that a rebuild writes "/tmp/.db.zuvoshare.tmp.<pid>". Any live
    // file that does not open (a damaged one included) is rebuilt.
    static const cachedb::CacheSetDesc desc = {
        .liveBase = ZUVO_SHAREDB_PATH,
        .tmpBase = ZUVO_SHAREDB_TMP_PATH,
        .files = kFiles,
        .nFiles = 1,
        .order = kOrder,
        .rebuildOnAnyOpenFailure = true,
        .returnOtherFlags = true,
        .build = BuildSet,
        .rebuildName = "ZUVOShareDBRebuild",
        .openFileName = "ZUVOShareDBOpen",
        .kind = "share",
    };
    return desc;
}

int ShareKey(const char *szName, char *key)
{
    const int len = ZUVLCUnicodeUTF8StrUpper(szName, key, kKeySize);
    if (len < 0) {
        key[0] = '\0';
        ZUVLC_ERR_SET(ZUVLC_ERR_UNICODE);
        return -1;
    }
    if (len >= kKeySize || (len == 0 && szName[0] != '\0')) {
        key[0] = '\0';
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    return len;
}

ZUVOSHAREDB *NewBox()
{
    auto *box = static_cast<ZUVOSHAREDB *>(std::calloc(1, sizeof(ZUVOSHAREDB)));
    if (box == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
    }
    return box;
}

bool PathIsUsbShare(const char *szPath)
{
    if (szPath == nullptr || !Begins(szPath, "/volumeUSB")) {
        return false;
    }
    VOLUME_PATH_INFO info;
    return ZUVOVolumeRootPathParse(szPath, &info) == 0 && info.kind == ZUVO_VOLUME_USB &&
           std::strcmp(info.szRootPath, szPath) == 0;
}

} // namespace zuvo::shares::sharedb
