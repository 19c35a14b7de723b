// Builds the list of expansion units from the raw list of SCSI hosts: one record per unit (its first chip),
// the later chips of a unit chained behind it in EMID order, units numbered in the order of "/tmp/eunitseq".
// The raw list is left as it was. Returns the new list, or NULL when nothing could be built.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "core/lock/run_dir.h"
#include "platform/platform.h"
#include "storage/ebox/ebox_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/str.h"
#include "zuvocore/szlist.h"

namespace {

bool EBoxHostInfoIsFirstChip(EBOX_HOST_INFO *pInfo)
{
    char emid[32] = {0};
    return ZUVOEBoxHostInfoDeviceEMIDGet(&pInfo->handle, emid, sizeof(emid)) == 1 && std::strcmp(emid, "0") == 0;
}

void RecordFree(EBOX_HOST_INFO *rec)
{
    rec->pNext = nullptr;
    ZUVOEBoxHostInfoListFree(rec);
}

// The 1-based place of the unit in the sequence, by its first disk; 0 when no entry names it. An entry names
// the whole disk: "sdq" is not the unit whose first disk is sdqa (disks behind units have two letters).
unsigned UnitNumber(const ZUVLSZLIST *seq, const char *firstDevice)
{
    if (std::strlen(firstDevice) < 5) {
        return 0;
    }
    const char *disk = firstDevice + 5;
    for (int i = 0; i < seq->nItem; ++i) {
        const char *entry = ZUVLCSzListGet(seq, i);
        if (entry == nullptr) {
            continue;
        }
        size_t len = std::strlen(entry);
        if (std::strncmp(disk, entry, len) == 0 && !std::isalpha(static_cast<unsigned char>(disk[len]))) {
            return static_cast<unsigned>(i + 1);
        }
    }
    return 0;
}

int Emid(EBOX_HOST_INFO *rec)
{
    char emid[32] = {0};
    if (ZUVOEBoxHostInfoDeviceEMIDGet(&rec->handle, emid, sizeof(emid)) != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get EMID of %s", __FILE_NAME__, __LINE__, rec->szHostPath);
        return -1;
    }
    return std::atoi(emid);
}

bool EBoxHostInfoListAdd(EBOX_HOST_INFO **ppList, const EBOX_HOST_INFO *raw, const ZUVLSZLIST *seq, bool first)
{
    auto *rec = static_cast<EBOX_HOST_INFO *>(std::calloc(1, sizeof(EBOX_HOST_INFO)));
    if (rec == nullptr) {
        return false;
    }
    std::memcpy(rec->szVendorId, raw->szVendorId, sizeof(rec->szVendorId));
    std::memcpy(rec->szDeviceId, raw->szDeviceId, sizeof(rec->szDeviceId));
    std::memcpy(rec->szHostPath, raw->szHostPath, sizeof(rec->szHostPath));
    rec->host = raw->host;
    rec->deepSleep = raw->deepSleep;
    rec->unitNumber = 1;
    if (first) {
        char list[128] = {0};
        if (ZUVOEBoxUnitHandleGet(rec->szHostPath, &rec->handle, rec->host) != 1 ||
            ZUVOEBoxHandleGet(rec->szHostPath, rec->handle.pChain, rec->host) != 1 ||
            (rec->pDeviceList = ZUVLCSzListAlloc(512)) == nullptr ||
            ZUVOEBoxDeviceListGet(&rec->handle, list, sizeof(list)) != 1 ||
            ZUVLCStrSep(list, ",", &rec->pDeviceList) < 0) {
            RecordFree(rec);
            return false;
        }
        if (seq != nullptr) {
            const char *firstDevice = ZUVLCSzListGet(rec->pDeviceList, 0);
            if (firstDevice == nullptr) {
                RecordFree(rec);
                return false;
            }
            rec->unitNumber = UnitNumber(seq, firstDevice);
        }
        EBOX_HOST_INFO **tail = ppList;
        while (*tail != nullptr) {
            tail = &(*tail)->pNext;
        }
        *tail = rec;
        return true;
    }
    int emid;
    if (ZUVOEBoxHandleGet(rec->szHostPath, &rec->handle, rec->host) != 1 || (emid = Emid(rec)) < 0) {
        RecordFree(rec);
        return false;
    }
    EBOX_HOST_INFO **pos = ppList;
    while (*pos != nullptr) {
        int other = Emid(*pos);
        if (other < 0) {
            RecordFree(rec);
            return false;
        }
        if (other > emid) {
            break;
        }
        pos = &(*pos)->pNext;
    }
    rec->pNext = *pos;
    *pos = rec;
    return true;
}

// Adds a later chip's disks and handle at the end of a unit. False when its disks cannot be read.
bool EBoxUnitChipAppend(EBOX_HOST_INFO *unit, EBOX_HANDLE *chip)
{
    char list[128] = {0};
    if (ZUVOEBoxDeviceListGet(chip, list, sizeof(list)) != 1 || ZUVLCStrSep(list, ",", &unit->pDeviceList) < 0) {
        return false;
    }
    EBOX_HANDLE **tail = &unit->handle.pChain;
    while (*tail != nullptr) {
        tail = &(*tail)->pChain;
    }
    *tail = chip;
    return true;
}

// Attaches chip to the first unit whose first chip has the same value of the key that get reads.
bool AttachBy(EBOX_HOST_INFO *units, EBOX_HANDLE *chip, int (*get)(EBOX_HANDLE *, char *, int))
{
    char mine[32] = {0};
    if (get(chip, mine, sizeof(mine)) != 1) {
        return false;
    }
    for (EBOX_HOST_INFO *unit = units; unit != nullptr; unit = unit->pNext) {
        char theirs[32] = {0};
        if (unit->handle.pChain != nullptr && get(unit->handle.pChain, theirs, sizeof(theirs)) == 1 &&
            std::strcmp(mine, theirs) == 0) {
            return EBoxUnitChipAppend(unit, chip);
        }
    }
    return false;
}

}  // namespace

extern "C" EBOX_HOST_INFO *ZUVOEBoxHostInfoMerge(EBOX_HOST_INFO *pRaw)
{
    ZUVLSZLIST *seq = nullptr;
    char value[128] = {0};
    // The order lies in world-writable /tmp: only root's own file of it is taken (core/lock/run_dir.h), so that
    // no other user can make the power and LED actions of one unit reach another. It is read through the
    // descriptor that was checked, never opened by its name again: a name swapped after the look would
    // otherwise be read. A name that is missing or refused means no order.
    zuvo::core::UniqueFd fd(zuvo::core::RunFileOpen("/tmp/eunitseq", O_RDONLY, 0));
    const std::string opened = fd ? "/proc/self/fd/" + std::to_string(fd.get()) : std::string();
    if (fd && ZUVLCFileGetKeyValue(opened.c_str(), "eunitseq", value, sizeof(value), 0) > 1) {
        seq = ZUVLCSzListAlloc(512);
        if (seq == nullptr) {
            zuvo::platform::Log(LOG_ERR, "%s:%d no mem space available.", __FILE_NAME__, __LINE__);
            return nullptr;
        }
        if (ZUVLCStrSep(value, ",", &seq) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d failed to parse host sequence.", __FILE_NAME__, __LINE__);
            ZUVLCSzListFree(seq);
            return nullptr;
        }
    }
    EBOX_HOST_INFO *units = nullptr;
    EBOX_HOST_INFO *chips = nullptr;
    for (EBOX_HOST_INFO *raw = pRaw; raw != nullptr; raw = raw->pNext) {
        bool first = EBoxHostInfoIsFirstChip(raw);
        if (!EBoxHostInfoListAdd(first ? &units : &chips, raw, first ? seq : nullptr, first)) {
            zuvo::platform::Log(LOG_ERR, "%s:%d failed to merge host %u", __FILE_NAME__, __LINE__, raw->host);
        }
    }
    for (EBOX_HOST_INFO *rec = units != nullptr ? chips : nullptr; rec != nullptr; rec = rec->pNext) {
        auto *chip = static_cast<EBOX_HANDLE *>(std::calloc(1, sizeof(EBOX_HANDLE)));
        if (chip == nullptr) {
            continue;
        }
        if (ZUVOEBoxHandleGet(rec->szHostPath, chip, rec->host) != 1 ||
            !(AttachBy(units, chip, ZUVOEBoxSataHostGet) || AttachBy(units, chip, ZUVOEBoxPortNoGet))) {
            std::free(chip);
        }
    }
    ZUVOEBoxHostInfoListFree(chips);
    ZUVLCSzListFree(seq);
    return units;
}
