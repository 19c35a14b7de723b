// Waits, in rounds of 30 seconds, until an array no longer resynchronises: while a resync runs or waits to
// start, and while an idle degraded array with all its members present has not started yet (up to five idle
// rounds). A resync that stays pending without any progress is given up after an hour; one that moves may
// take days and is waited for. md delays the resync of an array while another array on the same disks
// resyncs, and nothing marks that delay: an hour of pending counts only from the last round in which such an
// array made progress. Returns 0 when mask is 0 or the final status has a bit of it; -1 after six failed
// reads, or for another final status.
#include <map>
#include <set>
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/raid.h"

namespace {

std::set<std::string> DisksOf(const RAID_INFO *p)
{
    std::set<std::string> disks;
    for (const RAID_DISK *d = p->pDisks; d != nullptr; d = d->next) {
        char disk[128];
        if (ZUVODiskPartitionNumRemove(d->szPath, disk, sizeof disk) == 0) {
            disks.insert(disk);
        }
    }
    return disks;
}

// True when an array other than szPath that has a member on one of disks resynced further since the last
// call; done holds what each such array had done then.
bool NeighbourProgressed(const char *szPath, const std::set<std::string> &disks,
                         std::map<std::string, unsigned long long> &done)
{
    RAID_INFO_LIST *list = nullptr;
    if (ZUVORAIDInfoEnum(&list) < 0) {
        return false;
    }
    bool progressed = false;
    for (const RAID_INFO_LIST *n = list; n != nullptr; n = n->next) {
        const RAID_INFO *p = n->pInfo;
        if (p == nullptr || std::string(p->szPath) == szPath || p->rebuild.state != ZUVO_RAID_REBUILD_RESYNC) {
            continue;
        }
        bool shares = false;
        for (const std::string &d : DisksOf(p)) {
            shares = shares || disks.count(d) != 0;
        }
        if (!shares) {
            continue;
        }
        auto seen = done.find(p->szPath);
        progressed = progressed || (seen != done.end() && p->rebuild.done != seen->second);
        done[p->szPath] = p->rebuild.done;
    }
    ZUVORAIDListFree(list);
    return progressed;
}

constexpr unsigned kRoundSeconds = 30;
constexpr int kFailedReads = 5;
constexpr int kIdleRounds = 5;
// An hour of rounds.
constexpr int kPendingRounds = 120;

}  // namespace

extern "C" int ZUVORAIDRebuildWait(const char *szPath, int mask)
{
    using zuvo::platform::Log;
    if (szPath == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    int failed = 0, idle = 0, pending = 0, status = 0;
    std::map<std::string, unsigned long long> neighbours;
    for (;; zuvo::platform::Sleep(kRoundSeconds)) {
        RAID_INFO *info = nullptr;
        int rc = ZUVORAIDInfoGet(szPath, &info);
        if (rc <= 0) {
            if (++failed > kFailedReads) {
                Log(LOG_ERR, "%s:%d Failed to get %s info, error=[0x%X], return=%d, retry=%d", __FILE_NAME__, __LINE__,
                    szPath, ZUVLCErrGet(), rc, failed);
                return -1;
            }
            continue;
        }
        RAID_REBUILD rebuild = info->rebuild;
        status = info->status;
        bool allPresent = info->raidDisks - info->spareDisks == info->activeDisks;
        std::set<std::string> disks;
        if (rebuild.state == ZUVO_RAID_REBUILD_PENDING) {
            disks = DisksOf(info);
        }
        ZUVORAIDInfoFree(info);
        if (rebuild.state == ZUVO_RAID_REBUILD_PENDING) {
            if (NeighbourProgressed(szPath, disks, neighbours)) {
                pending = 0;
            }
            // A resync that never starts (a read-only array, say) would hold the caller for good.
            if (++pending > kPendingRounds) {
                Log(LOG_ERR, "%s:%d %s resync still pending after %d rounds, not waiting longer", __FILE_NAME__,
                    __LINE__, szPath, pending - 1);
                break;
            }
            continue;
        }
        if (rebuild.state != ZUVO_RAID_REBUILD_IDLE) {
            pending = 0;
            continue;
        }
        if (allPresent && status == ZUVO_RAID_STATUS_DEGRADED && idle <= kIdleRounds) {
            ++idle;
            continue;
        }
        break;
    }
    if (mask == 0 || (status & mask) != 0) {
        return 0;
    }
    Log(LOG_DEBUG, "%s:%d %s build error, status is %d, rebuilding: %d", __FILE_NAME__, __LINE__, szPath, status, 0);
    return -1;
}
