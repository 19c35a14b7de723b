// Reads what the kernel knows of the array on szPath ("/dev/md%d"): level, metadata version, sizes, member
// counts and members, resynchronisation and status. Returns 1 with a new record in *ppInfo; 0 when the
// device exists but runs no array (nothing stored); -1 with the error record set.
#include <cstdio>
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "storage/raid/raid_internal.h"
#include "zuvocore/err.h"

extern "C" int ZUVORAIDInfoGet(const char *szPath, RAID_INFO **ppInfo)
{
    using zuvo::platform::Log;
    if (szPath == nullptr || ppInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int num = 0;
    if (!zuvo::storage::raid::MdNumber(szPath, &num)) {
        Log(LOG_DEBUG, "%s:%d invalide path %s, errno=%m", __FILE_NAME__, __LINE__, szPath);
        ZUVLC_ERR_SET(ZUVO_RAID_ERR_BAD_PATH);
        return -1;
    }
    std::unique_ptr<RAID_INFO, decltype(&ZUVORAIDInfoFree)> info(ZUVORAIDInfoAlloc(), &ZUVORAIDInfoFree);
    if (!info) {
        Log(LOG_DEBUG, "%s:%d Failed to calloc, errno=%m", __FILE_NAME__, __LINE__);
        return -1;
    }
    info->number = num;
    std::snprintf(info->szPath, sizeof(info->szPath), "/dev/md%d", num);

    zuvo::core::UniqueFd fd(open(szPath, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        Log(LOG_DEBUG, "%s:%d Failed to open %s, errno=%m", __FILE_NAME__, __LINE__, szPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    RAID_ARRAY_INFO array{};
    if (ZUVORAIDIoctlInfo(fd.get(), &array) != 0) {
        if (ZUVLCErrGet() == ZUVO_RAID_ERR_NO_ARRAY) {
            return 0;
        }
        Log(LOG_DEBUG, "%s:%d Failed to ioctl for raid status, errno=0X%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return -1;
    }
    info->metadataMajor = array.majorVersion;
    info->metadataMinor = array.minorVersion;
    info->level = zuvo::storage::raid::LevelCode(array.level);
    if (info->level == 0) {
        Log(LOG_DEBUG, "%s:%d Not supported RAID level: %d", __FILE_NAME__, __LINE__, array.level);
    }
    info->raidDisks = array.raidDisks;
    info->activeDisks = array.activeDisks;
    info->spareDisks = array.spareDisks;

    if (ZUVORAIDIoctlSize(fd.get(), &info->size) != 0) {
        Log(LOG_DEBUG, "%s:%d Failed to ioctl for raid size, errno=0X%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return -1;
    }
    // The kernel's 32-bit size field holds the component size in KiB while it fits; larger arrays of newer
    // metadata are read from sysfs.
    unsigned long long kib = static_cast<unsigned int>(array.size);
    if (!(array.majorVersion == 0 || (info->size <= 0xFFFFFFFEULL && array.size != 0))) {
        kib = ZUVORAIDComponentSizeGet(fd.get()) / 2;
    }
    if (info->level == ZUVO_RAID_LEVEL_0 || info->level == ZUVO_RAID_LEVEL_LINEAR) {
        kib = 0;
    }
    info->componentSize = kib * 1024;

    if (ZUVORAIDDiskListGet(info->szPath, &info->pDisks) != 0 ||
        ZUVORAIDRebuildStatusGet(fd.get(), &info->rebuild) != 0) {
        Log(LOG_DEBUG, "%s:%d Failed to get disk list for /dev/md%d, errno=0X%X", __FILE_NAME__, __LINE__, num,
            ZUVLCErrGet());
        return -1;
    }
    if (array.level == 10) {
        if (ZUVORAIDIoctlStatus(fd.get(), &info->status) != 0) {
            Log(LOG_DEBUG, "%s:%d Failed to ioctl for raid size, errno=0X%X", __FILE_NAME__, __LINE__,
                ZUVLCErrGet());
            return -1;
        }
    } else if (ZUVORAIDDecideStatus(&array, info->pDisks, &info->status) != 0) {
        Log(LOG_DEBUG, "%s:%d Failed to decide raid status for /dev/md%d, errno=0X%X", __FILE_NAME__, __LINE__, num,
            ZUVLCErrGet());
        return -1;
    }
    *ppInfo = info.release();
    return 1;
}
