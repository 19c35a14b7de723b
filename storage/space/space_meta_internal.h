// What the space meta functions share.
#pragma once

#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/space_meta.h"

namespace zuvo::storage::detail {

inline constexpr const char kSpaceMetaFile[] = "/tmp/space/space_meta.status";

// True when criterion is not set or equals value.
inline bool SpaceMetaFieldMatch(const char *szCriterion, const char *szValue)
{
    return szCriterion == nullptr || (szValue != nullptr && std::strcmp(szCriterion, szValue) == 0);
}

}  // namespace zuvo::storage::detail
