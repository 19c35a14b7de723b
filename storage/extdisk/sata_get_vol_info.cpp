// The first mounted file system of an eSATA disk (the whole-disk record): mount point, type, the eSATA share
// that lies on it, sizes in MiB and status.
// Returns 0 with the record filled, -1 with 0x0D00 (bad argument), 0x0200 (no memory for the share list) or
// 0x0900 (mount table unreadable).
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "shares/lookup/lookup_internal.h"
#include "storage/extdisk/extdisk_internal.h"
#include "storage/fs/fs_enum_scope.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/sharedb.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/extdisk.h"

using namespace zuvo::storage::detail;
using zuvo::platform::Log;

namespace {

// True when the share's folder lies in the file system mounted at mountPoint: the mount point itself or a
// folder below it, never "satashare1-12" for "satashare1-1".
bool PathIsUnder(const char *szPath, std::string_view mountPoint)
{
    std::string_view path(szPath);
    return path.substr(0, mountPoint.size()) == mountPoint &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The eSATA shares of a listing as "name\0path\0" pairs (shares without a path left out, since no file system
// holds them), kept by the listing once every record was read.
constexpr char kSataShares[] = "sata shares";

void ShareCopy(EXTDISK_VOL_INFO *pInfo, const char *szName, const char *szPath)
{
    ExtFieldCopy(pInfo->szShareName, szName);
    ExtFieldCopy(pInfo->szSharePath, szPath);
}

// The first eSATA share on the file system. 0, or -1 when the list of shares could not be allocated.
int ShareOf(EXTDISK_VOL_INFO *pInfo)
{
    if (const std::string *known = FsEnumTextKnown(kSataShares)) {
        for (size_t at = 0; at < known->size();) {
            const char *szName = known->c_str() + at;
            const char *szPath = szName + std::strlen(szName) + 1;
            at = static_cast<size_t>(szPath - known->c_str()) + std::strlen(szPath) + 1;
            if (PathIsUnder(szPath, pInfo->szMountPoint)) {
                ShareCopy(pInfo, szName, szPath);
                break;
            }
        }
        return 0;
    }
    ZUVLSZLIST *pNames = ZUVLCSzListAlloc(BUFSIZ);
    if (pNames == nullptr) {
        Log(LOG_ERR, "%s:%d ZUVLCSzListAlloc(BUFSIZ) failed", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    // Up to the share found, each record is read and its failure logged as a lookup by name would; past it,
    // only in a listing, the rest is read for the listing to keep, and a failure there just keeps nothing.
    bool found = false;
    bool whole = FsEnumScopeOpen();
    bool failedPast = false;
    std::string all;
    int code = 0;
    const char *file = nullptr;
    int line = 0;
    auto each = [&](const char *szName, int rc, const ZUVOSHARE *pShare) {
        if (rc != 0) {
            whole = false;
            if (found) {
                failedPast = true;
                return false;
            }
            Log(LOG_ERR, "%s:%d ZUVOShareGet(%s) failed.(%X)", __FILE_NAME__, __LINE__, szName, ZUVLCErrGet());
            return true;
        }
        const char *szShare = pShare->szName != nullptr ? pShare->szName : "";
        if (!found && pShare->szPath != nullptr && PathIsUnder(pShare->szPath, pInfo->szMountPoint)) {
            ShareCopy(pInfo, szShare, pShare->szPath);
            found = true;
            code = ZUVLCErrGet();
            file = ZUVLCErrGetFile();
            line = ZUVLCErrGetLine();
        }
        if (pShare->szPath != nullptr && whole) {
            try {
                all.append(szShare).append(1, '\0').append(pShare->szPath).append(1, '\0');
            } catch (...) {
                whole = false;
            }
        }
        return whole || !found;
    };
    int n = -1;
    try {
        n = zuvo::shares::lookup::ShareEnumRead(&pNames, ZUVO_SHARE_ENUM_SATA, each);
    } catch (const std::bad_alloc &) {
        // The walk's function object could not be made: nothing was read and no lock taken.
        ZUVLCSzListFree(pNames);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    ZUVLCSzListFree(pNames);
    if (failedPast) {
        // A record the caller never asked for leaves the error record as the lookup that found the share.
        ZUVLCErrSetEx(code, file, line);
    }
    if (n >= 0 && whole) {
        FsEnumTextSet(kSataShares, std::move(all));
    }
    return 0;
}

} // namespace

extern "C" int ZUVOSATAGetVolInfo(const char *szDisk, EXTDISK_VOL_INFO *pInfo)
{
    if (szDisk == nullptr || pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::memset(pInfo, 0, sizeof *pInfo);
    if (ExtDiskUnreadable(szDisk, true)) {
        pInfo->status = ZUVO_EXTDISK_STATUS_UNREADABLE;
    }
    ExtFieldCopy(pInfo->szDisplayName, "External SATA Disk");
    zuvo::core::UniqueFile fp(ExtMountTableOpen(__FILE_NAME__, nullptr, __LINE__));
    if (!fp) {
        return -1;
    }
    bool corrupt = false;
    ExtMountTableScan(fp.get(), [&](const ExtMountLine &line) {
        int part = -1;
        if (!ExtDeviceIsDisk(line.device, szDisk, false, &part)) {
            return true;
        }
        ExtFieldCopy(pInfo->szMountPoint, line.mountPoint);
        ExtFieldCopy(pInfo->szFSName, ExtFsName(line.type));
        corrupt = line.options.find("corrupt") != std::string_view::npos;
        return false;
    });
    fp.reset();

    // Without a mounted file system every share would "lie under" the empty mount point.
    if (pInfo->szMountPoint[0] != '\0' && ShareOf(pInfo) != 0) {
        return -1;
    }
    if (corrupt) {
        pInfo->status = ZUVO_EXTDISK_STATUS_CORRUPT;
    }
    if (pInfo->szMountPoint[0] != '\0') {
        ExtSizesGet(pInfo->szMountPoint, &pInfo->total, &pInfo->used, &pInfo->status);
    }
    return 0;
}
