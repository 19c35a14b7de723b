// Appends count names of a kind that nothing uses yet to *ppList: volume paths, array paths, volume-group
// paths from 1 or from 1000, reuse space ids and SSD-cache names, each tried in increasing number from its
// first one.
// A listing or search that fails hands out nothing more, rather than a name that may be in use. Returns 0,
// also then (the caller compares what it got with what it asked for); -1 for bad arguments.
#include <climits>
#include <cstdio>
#include <cstring>
#include <glob.h>
#include <strings.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvocore/info.h"
#include "zuvostorage/ebox.h"
#include "zuvostorage/flashcache.h"
#include "zuvostorage/raid.h"
#include "zuvostorage/space.h"
#include "zuvostorage/space_check.h"
#include "zuvostorage/space_meta.h"
#include "zuvostorage/vspace.h"

using zuvo::platform::Log;

namespace {

// The space listing of a mask, freed with its holder.
struct Spaces {
    SPACE_INFO *list = nullptr;
    int count = 0;
    explicit Spaces(int mask) { count = ZUVOSpaceInfoEnumByType(mask, &list); }
    ~Spaces() { ZUVOSpaceInfoListFree(list); }
    Spaces(const Spaces &) = delete;
    Spaces &operator=(const Spaces &) = delete;
};

// Tries prefix followed by n for n from first on and appends each name that taken() calls free, until count are
// appended. taken() gives 1 for a name in use, 0 for a free one, -1 when it cannot tell (which ends the run).
template <typename Taken> void Collect(const char *prefix, int first, int count, ZUVLSZLIST **ppList, Taken taken)
{
    for (int n = first, added = 0; added < count && n < INT_MAX; ++n) {
        char name[64];
        std::snprintf(name, sizeof(name), "%s%d", prefix, n);
        int rc = taken(name, n);
        if (rc < 0) {
            return;
        }
        if (rc > 0) {
            continue;
        }
        if (ZUVLCSzListPush(ppList, name) < 0) {
            return;
        }
        ++added;
    }
}

void VolumePathsUnused(int count, ZUVLSZLIST **ppList)
{
    Spaces volumes(ZUVO_SPACE_TYPE_VOLUME);
    if (volumes.count < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum volume info", __FILE_NAME__, __LINE__);
        return;
    }
    // A model without RAID keeps /volume1 for its own disk even while expansion units hold the others.
    int first = (!ZUVLCConfSupportRaid() && ZUVOEBoxIsSupported()) ? 2 : 1;
    Collect("/volume", first, count, ppList, [&](const char *name, int) {
        SPACE_FILTER filter{};
        filter.szReference = name;
        return ZUVOSpaceInfoSearch(volumes.list, &filter, nullptr);
    });
}

bool BuiltByOther(const SPACE_BUILD_OBJ *pBuilds, const char *szPath)
{
    for (const SPACE_BUILD_OBJ *b = pBuilds; b != nullptr; b = b->pNext) {
        if (b->pid != getpid() && strcasecmp(b->szPath, szPath) == 0) {
            return true;
        }
    }
    return false;
}

void RAIDPathsUnused(int count, ZUVLSZLIST **ppList)
{
    ZUVLSZLIST *arrays = ZUVLCSzListAlloc(128);
    if (arrays == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to allocate list, errno=0x%X.\n", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return;
    }
    SPACE_BUILD_OBJ *builds = nullptr;
    if (ZUVORAIDPathEnum(&arrays) != 0) {
        Log(LOG_ERR, "%s:%d Failed to enum RAID path", __FILE_NAME__, __LINE__);
    } else if (ZUVOSpaceBuildFileGet(&builds) != 0) {
        Log(LOG_ERR, "%s:%d failed to parse building space file", __FILE_NAME__, __LINE__);
    } else {
        Collect("/dev/md", 2, count, ppList, [&](const char *path, int) {
            return ZUVLCSzListFind(arrays, path) >= 0 || BuiltByOther(builds, path) ? 1 : 0;
        });
    }
    ZUVOSpaceBuildFileObjectListFree(builds);
    ZUVLCSzListFree(arrays);
}

// "/dev/vg%d" from first: taken when the volume group's folder exists, when device-mapper nodes of it exist,
// or when a volume, iSCSI target or pool is listed at it or on it. 0; -1 for a list address without a list.
int SpaceVGPathUnusedCollect(int first, int count, ZUVLSZLIST **ppList)
{
    if (ppList == nullptr || *ppList == nullptr) {
        return -1;
    }
    if (count <= 0) {
        return 0;
    }
    Spaces spaces(ZUVO_SPACE_TYPE_VOLUME | ZUVO_SPACE_TYPE_ISCSI | ZUVO_SPACE_TYPE_POOL);
    if (spaces.count < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum pool info", __FILE_NAME__, __LINE__);
        return 0;
    }
    Collect("/dev/vg", first, count, ppList, [&](const char *path, int n) {
        struct stat st;
        if (stat(path, &st) == 0) {
            return 1;
        }
        char pattern[64];
        std::snprintf(pattern, sizeof(pattern), "/dev/mapper/vg%d-*", n);
        glob_t g{};
        int rc = glob(pattern, 0, nullptr, &g);
        globfree(&g);
        if (rc == 0) {
            return 1;
        }
        if (rc != GLOB_NOMATCH) {
            return -1;
        }
        SPACE_FILTER byPath{};
        byPath.szSpacePath = path;
        int found = ZUVOSpaceInfoSearch(spaces.list, &byPath, nullptr);
        if (found < 0) {
            Log(LOG_ERR, "%s:%d Failed to search specified space path: %s", __FILE_NAME__, __LINE__, path);
            return -1;
        }
        if (found > 0) {
            return 1;
        }
        SPACE_FILTER byPool{};
        byPool.szPoolPath = path;
        found = ZUVOSpaceInfoSearch(spaces.list, &byPool, nullptr);
        if (found < 0) {
            Log(LOG_ERR, "%s:%d Failed to search specified pool path: %s", __FILE_NAME__, __LINE__, path);
        }
        return found;
    });
    return 0;
}

void ReuseIdsUnused(int count, ZUVLSZLIST **ppList)
{
    SPACE_META *entries = nullptr;
    if (ZUVOSpaceMetaEnum(nullptr, &entries) < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum space meta", __FILE_NAME__, __LINE__);
        return;
    }
    Collect("reuse_", 1, count, ppList, [&](const char *id, int) {
        SPACE_META_FILTER filter{};
        filter.szReuseSpaceId = id;
        return ZUVOSpaceMetaSearch(&filter, entries, nullptr);
    });
    ZUVOSpaceMetaListFree(entries);
}

// Cache names: taken when an entry of the flash-cache layer's configuration has that name.
void SSDCacheNamesUnused(int count, ZUVLSZLIST **ppList)
{
    VSPACE_CONF *conf = nullptr;
    if (ZUVOVirtualSpaceConfEnum(&conf) < 0) {
        Log(LOG_ERR, "%s:%d Fail to enum virtual space conf. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return;
    }
    const FLASHCACHE_ENTRY *entries = nullptr;
    for (const VSPACE_CONF *c = conf; c->type != 0; ++c) {
        if (c->type == ZUVO_VSPACE_FCACHE) {
            entries = static_cast<const FLASHCACHE_ENTRY *>(c->pConfig);
            break;
        }
    }
    Collect("ssd_", 1, count, ppList, [&](const char *name, int) {
        for (const FLASHCACHE_ENTRY *e = entries; e != nullptr; e = e->pNext) {
            if (e->szName != nullptr && std::strcmp(e->szName, name) == 0) {
                return 1;
            }
        }
        return 0;
    });
    ZUVOVirtualSpaceConfListFree(conf);
}

} // namespace

extern "C" int ZUVOSpacePathUnusedGet(int kind, int count, ZUVLSZLIST **ppList)
{
    if (ppList == nullptr || *ppList == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (kind < ZUVO_SPACE_PATH_VOLUME || kind > ZUVO_SPACE_PATH_SSD_CACHE) {
        Log(LOG_ERR, "%s:%d Bad parameters: type=%d", __FILE_NAME__, __LINE__, kind);
        return -1;
    }
    if ((kind == ZUVO_SPACE_PATH_VOLUME || kind == ZUVO_SPACE_PATH_RAID) && count <= 0) {
        Log(LOG_ERR, "%s:%d Bad parameters, pathCount: %d", __FILE_NAME__, __LINE__, count);
        return 0;
    }
    switch (kind) {
    case ZUVO_SPACE_PATH_VOLUME:
        VolumePathsUnused(count, ppList);
        break;
    case ZUVO_SPACE_PATH_RAID:
        RAIDPathsUnused(count, ppList);
        break;
    case ZUVO_SPACE_PATH_VG:
        return SpaceVGPathUnusedCollect(1, count, ppList);
    case ZUVO_SPACE_PATH_VG_HIGH:
        return SpaceVGPathUnusedCollect(1000, count, ppList);
    case ZUVO_SPACE_PATH_REUSE_ID:
        ReuseIdsUnused(count, ppList);
        break;
    case ZUVO_SPACE_PATH_SSD_CACHE:
        SSDCacheNamesUnused(count, ppList);
        break;
    default:
        break;
    }
    return 0;
}
