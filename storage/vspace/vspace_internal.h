// What the virtual-space layer functions share: the fixed paths and the reading of one status-file line.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <syslog.h>

#include "core/lock/run_dir.h"
#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/vspace.h"

namespace zuvo::storage::detail {

inline constexpr const char kLayerStatusFile[] = "/tmp/vspace_layer.status";
inline constexpr const char kLayerLockFile[] = "/tmp/vspace_layer.lock";
inline constexpr const char kLayerArchiveFile[] = "/etc/space/vspace_layer.conf";

// The status file and its lock lie in world-writable /tmp, and the status file names the devices that a
// deletion deletes: both are used only as root's own files (core/lock/run_dir.h). Anything else at their
// names is refused with a log line and left where it is.
inline void LayerFileRefusedLog(const char *szPath)
{
    zuvo::platform::Log(LOG_ERR, "%s:%d %s is not a regular file of root's, left as it is, errno=%m", __FILE_NAME__,
                        __LINE__, szPath);
}
// 1 root's own file there, 0 nothing there, -1 refused (logged).
inline int LayerFileCheck(const char *szPath)
{
    int found = zuvo::core::RunFileCheck(szPath);
    if (found < 0) {
        LayerFileRefusedLog(szPath);
    }
    return found;
}
// A descriptor of root's own file, or -1: errno ENOENT when nothing is there (not logged), else refused
// (logged).
inline int LayerFileOpen(const char *szPath, int flags, mode_t mode)
{
    int fd = zuvo::core::RunFileOpen(szPath, flags, mode);
    if (fd < 0 && errno != ENOENT) {
        int saved = errno;
        LayerFileRefusedLog(szPath);
        errno = saved;
    }
    return fd;
}

// The rows every walk goes over: the constant table, or the rows a test put in its place.
const VSPACE_LAYER_IMPL *LayerTable();
// The number of rows before the type-0 row that ends them.
inline int LayerRowCount(const VSPACE_LAYER_IMPL *pRows)
{
    int n = 0;
    while (pRows[n].type != 0) {
        ++n;
    }
    return n;
}
// Puts rows (ended by a type-0 row) in place of the table; NULL puts the table back.
void LayerTableReplace(const VSPACE_LAYER_IMPL *pRows);

// The device a layer set records for a name, NULL when it records none or an empty one: a layer whose device
// is empty is not there.
inline const char *LayerDevOf(const ZUVLSZHASH *pSet, const char *szName)
{
    const char *v = szName != nullptr ? ZUVLCSzHashGetValue(pSet, szName) : nullptr;
    return v != nullptr && *v != '\0' ? v : nullptr;
}

// Copies a device into a caller's buffer, cut to fit and terminated.
inline void LayerDevCopy(char *szBuf, int cbBuf, const char *szDev)
{
    if (szBuf != nullptr && cbBuf > 0) {
        std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", szDev != nullptr ? szDev : "");
    }
}

inline constexpr int kLayerDevSize = 128;

// Records a layer made or brought up: the space's reference, its path, then the layer's device. 0; -1.
inline int LayerRecord(ZUVLSZHASH **ppSet, const SPACE_INFO *pSpace, const char *szName, const char *szDev)
{
    if (ZUVLCSzHashSetValue(ppSet, "REFERENCE", pSpace->szReference) < 0 ||
        ZUVLCSzHashSetValue(ppSet, "SPACE", pSpace->szPath) < 0 || ZUVLCSzHashSetValue(ppSet, szName, szDev) < 0) {
        return -1;
    }
    return 0;
}

inline constexpr int kLayerLockShared = 1;
inline constexpr int kLayerLockExclusive = 2;

// The layer string of a status-file line "<uuid>="<layer string>"": what follows the first '=', without the
// line end, surrounding blanks and one pair of double quotes. A line too short for its quotes gives what it
// has; a line without '=' gives false.
inline bool LayerLineValue(std::string_view line, std::string_view *pValue)
{
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return false;
    }
    std::string_view v = line.substr(eq + 1);
    v = v.substr(0, v.find('\n'));
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) {
        v.remove_prefix(1);
    }
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) {
        v.remove_suffix(1);
    }
    if (!v.empty() && v.front() == '"') {
        v.remove_prefix(1);
        if (!v.empty() && v.back() == '"') {
            v.remove_suffix(1);
        }
    }
    *pValue = v;
    return true;
}

// The exclusive hold a driver keeps on the status file from reading a space's set to writing it back, so
// that no other process changes the line in between. flock excludes open files, not processes: a look-up
// of this process on a new open of the lock file would wait for this very hold, so while the hold is taken
// the lock functions of this process pass without flock (a forked child does not count as the holder).
class LayerHold {
public:
    LayerHold() = default;
    LayerHold(const LayerHold &) = delete;
    LayerHold &operator=(const LayerHold &) = delete;
    ~LayerHold();
    // 0 (also when this process already holds it); -1 when the lock could not be had.
    int Take();

private:
    FILE *fp_ = nullptr;
};
// True while this process holds the status file through a LayerHold.
bool LayerHeldHere();

// The key a space's line goes under: its UUID, or the key its line was found under when the space has none
// (NULL when neither is known).
inline const char *LayerLineKey(const char *szUUID, const ZUVLSZHASH *pSet)
{
    if (szUUID != nullptr && *szUUID != '\0') {
        return szUUID;
    }
    const char *v = pSet != nullptr ? ZUVLCSzHashGetValue(pSet, "UUID") : nullptr;
    return v != nullptr && *v != '\0' ? v : nullptr;
}

}  // namespace zuvo::storage::detail
