// Brings the flash cache of a configuration entry up in front of the under device: on the SSD-cache space
// whose UUID the entry names, whose SSDs ("<container>-<slot>,...") and health go into the entry and the
// library's configuration. A cache marked loaded is loaded, any other is created. Returns 0; -1 (0x0D00 for
// bad arguments, 0x8100 when the SSD-cache space is missing; a crashed SSD-cache array is not loaded).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "storage/ssdcache/ssdcache_internal.h"
#include "storage/vspace/vspace_ha_fcache.h"
#include "storage/vspace/vspace_internal.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/raid.h"

namespace {

using namespace zuvo::storage::detail;
using zuvo::platform::Log;

// Resolves the entry's UUID to an SSD-cache space, reads the RAID array behind it, writes the
// array's health and disk list back into the entry, and then loads or creates the cache. One
// Resources object carries the lists and buffers through the helpers, and its destructor frees
// them on every return, so each step can simply leave early. The order matters: ListDisks walks
// r.pRAID, which is looked up by the path of the space found by SSDSpace, and StoreDisks joins
// what ListDisks pushed.
struct Resources {
    FlashCacheLib lib;
    ZUVLSZLIST *pDisks = nullptr;
    char *pJoined = nullptr;
    SPACE_INFO *pSpaces = nullptr;
    RAID_INFO *pRAID = nullptr;
    ~Resources()
    {
        ZUVLCSzListFree(pDisks);
        std::free(pJoined);
        ZUVOSpaceInfoListFree(pSpaces);
        ZUVORAIDInfoFree(pRAID);
    }
};

// The SSD-cache space whose UUID is szUUID, or NULL (logged, 0x8100).
const SPACE_INFO *SSDSpace(Resources &r, const char *szUUID)
{
    // A failed enumeration (below 0) and an empty one (0) end the same way, as a missing SSD
    // cache.
    if (ZUVOSpaceInfoEnumByType(ZUVO_SPACE_TYPE_SSD_CACHE, &r.pSpaces) <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        ErrRecord e;
        Log(LOG_ERR, "%s:%d No SSD Cache found, [0x%04X %s:%d]", __FILE_NAME__, __LINE__, e.code, e.file, e.line);
        return nullptr;
    }
    for (const SPACE_INFO *s = r.pSpaces; s != nullptr; s = s->pNext) {
        char *uuid = ZUVOSpaceUUIDGet(s);
        // A NULL on either side never matches, so an entry without a UUID walks the whole list and
        // ends in the not-found branch below.
        bool same = uuid != nullptr && szUUID != nullptr && std::strcmp(uuid, szUUID) == 0;
        std::free(uuid);
        if (same) {
            // The result points into r.pSpaces, so it stays valid only as long as the Resources
            // object does; the caller must not free it.
            return s;
        }
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
    ErrRecord e;
    Log(LOG_ERR, "%s:%d No SSD Cache space found, UUID: %s[0x%04X %s:%d]", __FILE_NAME__, __LINE__,
        szUUID != nullptr ? szUUID : "", e.code, e.file, e.line);
    return nullptr;
}

// Pushes "<container>-<slot>" of every member of the array.
bool ListDisks(Resources &r)
{
    for (const RAID_DISK *m = r.pRAID->pDisks; m != nullptr; m = m->next) {
        char disk[512];
        DISK_TOPOLOGY topo{};
        int cnr = 0;
        int shift = 0;
        // The array's members are recorded as partitions, while the location belongs to the whole
        // disk, so the partition number is stripped before the path is parsed.
        if (ZUVODiskPartitionNumRemove(m->szPath, disk, sizeof disk) != 0) {
            ErrRecord e;
            Log(LOG_ERR, "%s:%d Fail to remove partition number of [%s]. [0x%04X %s:%d]", __FILE_NAME__, __LINE__,
                m->szPath, e.code, e.file, e.line);
            return false;
        }
        if (ZUVODiskPathParse(disk, &topo) != 0) {
            ErrRecord e;
            Log(LOG_ERR, "%s:%d Failed to get disk info. [0x%04X %s:%d]", __FILE_NAME__, __LINE__, e.code, e.file,
                e.line);
            return false;
        }
        if (ZUVODiskGetCnrIdxShift(&topo, disk, &cnr, &shift) != 0) {
            ErrRecord e;
            Log(LOG_ERR, "%s:%d Failed to get the disk location. [0x%04X %s:%d]", __FILE_NAME__, __LINE__, e.code,
                e.file, e.line);
            return false;
        }
        char item[32];
        // Container 0 and slot 3 give "0-3"; with a second member in slot 4 the joined text
        // becomes "0-3,0-4".
        std::snprintf(item, sizeof item, "%u-%u", static_cast<unsigned>(cnr), static_cast<unsigned>(shift));
        if (ZUVLCSzListPush(&r.pDisks, item) < 0) {
            return false;
        }
    }
    return true;
}

// Replaces the entry's disk text (the configuration owns its texts) and stores the entry.
bool StoreDisks(Resources &r, FLASHCACHE_ENTRY *entry)
{
    int cb = 4096;
    // The buffer is kept in Resources rather than in a local, so whatever pJoined points to after
    // the join is freed with the rest.
    r.pJoined = static_cast<char *>(std::malloc(static_cast<size_t>(cb)));
    if (r.pJoined == nullptr) {
        Log(LOG_ERR, "%s:%d Fail to allocate memory", __FILE_NAME__, __LINE__);
        return false;
    }
    r.pJoined[0] = '\0';
    if (ZUVLCSzListJoin(r.pDisks, ",", &r.pJoined, &cb) < 0) {
        ErrRecord e;
        Log(LOG_ERR, "%s:%d Fail to join new disk list. [0x%04X %s:%d]", __FILE_NAME__, __LINE__, e.code, e.file,
            e.line);
        return false;
    }
    // The entry needs a copy of its own because pJoined is freed when Resources goes away. The old
    // text is released only once the copy exists, so a failed strdup leaves the entry unchanged.
    char *text = strdup(r.pJoined);
    if (text == nullptr) {
        return false;
    }
    std::free(entry->szDisks);
    entry->szDisks = text;
    auto set = r.lib.Find<ZUVOFlashCacheConfigSetFn>("ZUVOFlashCacheConfigSet");
    if (set == nullptr) {
        ErrRecord e;
        Log(LOG_ERR, "%s:%d Failed to dlopen [%s] of [%s]. [0x%04X %s:%d]", __FILE_NAME__, __LINE__,
            "ZUVOFlashCacheConfigSet", ZUVO_FLASHCACHE_LIBRARY, e.code, e.file, e.line);
        return false;
    }
    if (set(entry) < 0) {
        Log(LOG_ERR, "%s:%d Fail to set cache config of [%s]", __FILE_NAME__, __LINE__,
            entry->szCachedDev != nullptr ? entry->szCachedDev : "");
        return false;
    }
    return true;
}

} // namespace

extern "C" int FlashCache_Load(VSPACE_LOAD_ARGS *pArgs, char *szNewDev)
{
    // szNewDev is not among the required arguments, as it may be NULL here; see the end of the
    // function.
    if (pArgs == nullptr || pArgs->szUnderDev == nullptr || pArgs->pConfEntry == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    auto *entry = static_cast<FLASHCACHE_ENTRY *>(pArgs->pConfEntry);
    Resources r;
    r.pDisks = ZUVLCSzListAlloc(512);
    if (r.pDisks == nullptr) {
        Log(LOG_ERR, "%s:%d Fail to allocate list", __FILE_NAME__, __LINE__);
        return -1;
    }
    const SPACE_INFO *ssd = SSDSpace(r, entry->szSSDUUID);
    if (ssd == nullptr) {
        return -1;
    }
    // A negative result is a failed lookup with an error to report, while 0 means that no array
    // was found; both stop the load, but they are logged differently.
    int found = ZUVORAIDInfoGet(ssd->szPath, &r.pRAID);
    if (found < 0) {
        ErrRecord e;
        Log(LOG_ERR, "%s:%d Fail to find RAID info of [%s]. [0x%04X %s:%d]", __FILE_NAME__, __LINE__, ssd->szPath,
            e.code, e.file, e.line);
        return -1;
    }
    if (found == 0 || r.pRAID == nullptr) {
        Log(LOG_ERR, "%s:%d RAID info of [%s] not found", __FILE_NAME__, __LINE__, ssd->szPath);
        return -1;
    }
    bool crashed = r.pRAID->status == ZUVO_RAID_STATUS_CRASHED;
    // Health and disks are stored before the crash check below, so a crashed array is still
    // recorded: its entry gets health 0 and the current disk list, and only then does the load
    // fail.
    entry->health = crashed ? 0 : 1;
    if (!ListDisks(r) || !StoreDisks(r, entry)) {
        return -1;
    }
    if (crashed) {
        Log(LOG_ERR, "%s:%d SSD cache crashed, skip loading", __FILE_NAME__, __LINE__);
        return -1;
    }
    char dev[kLayerDevSize] = "";
    // An existing cache is brought up from the entry's own szCacheDev, whereas a new one is built
    // on the path of the space just found by UUID.
    if (entry->mode == ZUVO_FLASHCACHE_MODE_LOADED) {
        auto load = r.lib.Sym<ZUVOFlashCacheLoadFn>("ZUVOFlashCacheLoad", __FILE_NAME__, __LINE__);
        if (load == nullptr || load(entry->szCacheDev, pArgs->szUnderDev, dev, sizeof dev) < 0) {
            Log(LOG_ERR, "%s:%d Fail to load SSD cache", __FILE_NAME__, __LINE__);
            return -1;
        }
    } else {
        // Size 0 is the failure value, so it must not reach the create request.
        uint64_t size = FlashCache_CacheSizeGet(ssd->szPath, entry->szCachedDev);
        if (size == 0) {
            Log(LOG_ERR, "%s:%d Failed to get max cache size", __FILE_NAME__, __LINE__);
            return -1;
        }
        auto create = r.lib.Sym<ZUVOFlashCacheCreateFn>("ZUVOFlashCacheCreate", __FILE_NAME__, __LINE__);
        FLASHCACHE_CREATE_REQ req{const_cast<char *>(ssd->szPath),
                                  pArgs->szUnderDev,
                                  0,
                                  size,
                                  entry->mode,
                                  {entry->aCreate[0], entry->aCreate[1], entry->aCreate[2]}};
        if (create == nullptr || create(&req, dev, sizeof dev) < 0) {
            return -1;
        }
    }
    // A caller that passes NULL still gets the cache brought up, just not its name. Otherwise the
    // buffer must hold kLayerDevSize bytes, the same size as dev, so the name is not cut.
    if (szNewDev != nullptr) {
        std::snprintf(szNewDev, kLayerDevSize, "%s", dev);
    }
    return 0;
}
