// What the virtual-space layer functions share: the fixed paths and the reading of one status-file line.
#pragma once

#include <string_view>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/vspace.h"

namespace zuvo::storage::detail {

inline constexpr const char kLayerStatusFile[] = "/tmp/vspace_layer.status";
inline constexpr const char kLayerLockFile[] = "/tmp/vspace_layer.lock";
inline constexpr const char kLayerArchiveFile[] = "/etc/space/vspace_layer.conf";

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

}  // namespace zuvo::storage::detail
