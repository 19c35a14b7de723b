// The table of where each service keeps its data, and its change on models whose shares live on USB volumes.
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"

#include "services/service/service_internal.h"
#include "shares/move/move_internal.h"
#include "zuvocore/info.h"
#include "zuvostorage/volume.h"

namespace zuvo::services::service {

namespace {

// The record starts zeroed and strncpy leaves the last byte alone, so an overlong name or link is
// cut but still ends in NUL. fsTypeMask stays 0.
ZUVO_SERVICE_INFO Row(int id, const char *name, const char *link, int type, int supported, int flag)
{
    ZUVO_SERVICE_INFO row = {};
    row.id = id;
    std::strncpy(row.name, name, sizeof(row.name) - 1);
    std::strncpy(row.linkPath, link, sizeof(row.linkPath) - 1);
    row.supported = supported;
    row.shareType = type;
    row.serviceFlag = flag;
    row.volumeKindMask = ZUVO_VOLUME_INTERNAL;
    return row;
}

// Built on the first call and handed out by reference, so a change made through ServiceRow is seen
// by later readers.
std::array<ZUVO_SERVICE_INFO, kServiceCount + 1> &Table()
{
    // The empty entry 0 lets an id serve directly as index, so rows must stay in id order. A row's
    // name forms the data folder and may differ from its link: row 8 keeps "@spool" behind
    // ".../printer".
    static std::array<ZUVO_SERVICE_INFO, kServiceCount + 1> table = {
        ZUVO_SERVICE_INFO{},
        Row(1, "web", "/var/services/web", ZUVO_SERVICE_TYPE_SHARE, 0, 1),
        Row(2, "photo", "/var/services/photo", ZUVO_SERVICE_TYPE_SHARE, 0, 1),
        Row(3, "NetBackup", "/var/services/NetBackup", ZUVO_SERVICE_TYPE_SHARE, 0, 1),
        [] {
            ZUVO_SERVICE_INFO row = Row(4, "download", "/var/services/download", ZUVO_SERVICE_TYPE_HIDDEN, 0, 1);
            row.volumeKindMask = ZUVO_VOLUME_INTERNAL | ZUVO_VOLUME_USB | ZUVO_VOLUME_SATA;
            return row;
        }(),
        Row(5, "video", "/var/services/video", ZUVO_SERVICE_TYPE_SHARE, 0, 1),
        Row(6, "music", "/var/services/music", ZUVO_SERVICE_TYPE_SHARE, 0, 1),
        Row(7, "mysql", "/var/services/mysql", ZUVO_SERVICE_TYPE_DATABASE, 0, 1),
        Row(8, "spool", "/var/services/printer", ZUVO_SERVICE_TYPE_HIDDEN, 1, 0),
        Row(9, "surveillance", "/var/services/surveillance", ZUVO_SERVICE_TYPE_SHARE, 0, 1),
        Row(10, "homes", "/var/services/homes", ZUVO_SERVICE_TYPE_SHARE, 1, 0),
        Row(11, "pgsql", "/var/services/pgsql", ZUVO_SERVICE_TYPE_DATABASE, 1, 1),
    };
    return table;
}

} // namespace

// Points into the shared table, so a caller that wants to fill in a record copies the row first.
// Id 0 gives null, not the filler entry.
ZUVO_SERVICE_INFO *ServiceRow(int id)
{
    return id >= 1 && id <= kServiceCount ? &Table()[static_cast<size_t>(id)] : nullptr;
}

// Has to run before a row's masks are read, as ZUVOServiceSettingGet does before its copy.
void ApplyUsbVolumeRule()
{
    static bool applied = false;
    if (applied) {
        return;
    }
    // Set before the support check, so an unsupported model is asked only once too.
    applied = true;
    if (ZUVLCConfSupportCheck("support_usb_volume") != 1) {
        return;
    }
    // Only ext4 (file-system code 3) keeps its bit clear.
    for (int id = 1; id <= kServiceCount; ++id) {
        ZUVO_SERVICE_INFO &row = *ServiceRow(id);
        // This replaces the mask, so "download" loses its internal and SATA choices here.
        row.volumeKindMask = id == ZUVO_SERVICE_PGSQL ? ZUVO_VOLUME_INTERNAL : ZUVO_VOLUME_USB;
        // 0x1F7 is 0x1FF less 0x08: bits 0 to 8 without bit 3. The pgsql row gets it as well.
        row.fsTypeMask = 0x1F7;
    }
}

const ZUVO_SERVICE_INFO *LinkRowGet(int id)
{
    const ZUVO_SERVICE_INFO *row = ServiceRow(id);
    if (row == nullptr) {
        // Set before the log line, which prints the current error code.
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        zuvo::platform::Log(LOG_ERR, "%s(%d)[%X] Failed to get service info : id = %d", __FILE_NAME__, __LINE__,
                            static_cast<unsigned>(ZUVLCErrGet()), id);
    }
    return row;
}

// The result is relative to the volume and has no leading slash; a share type gives an empty
// string.
std::string OwnFolder(const ZUVO_SERVICE_INFO &info)
{
    switch (info.shareType) {
    case ZUVO_SERVICE_TYPE_HIDDEN:
        return std::string("@") + info.name;
    case ZUVO_SERVICE_TYPE_DATABASE:
        return std::string("@database/") + info.name;
    default:
        return std::string();
    }
}

bool IsServiceDataPath(const ZUVO_SERVICE_INFO &info, const char *szPath)
{
    if (!zuvo::shares::move::PathIsBelowVolumeRoot(szPath)) {
        return false;
    }
    std::string own = OwnFolder(info);
    // A share has no folder name of its own to compare, so being below a volume root is enough.
    if (own.empty()) {
        return true;
    }
    // The path ends in "/<own folder>", with something before the slash.
    std::string_view path(szPath);
    // For "/volume1/@database/mysql" the sizes are 24 and 15: 24 > 16, the tail from index 9
    // matches, and index 8 is the slash. "/volume1/x@database/mysql" fails on the "x". The size
    // test comes first because the subtractions would wrap on a shorter path.
    return path.size() > own.size() + 1 && path.substr(path.size() - own.size()) == own &&
           path[path.size() - own.size() - 1] == '/';
}

} // namespace zuvo::services::service
