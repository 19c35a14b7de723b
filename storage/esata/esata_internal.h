// The layout of a backup disk.
#pragma once

namespace zuvo::storage::detail {

inline constexpr unsigned long long kBkpMarkerSector = 16064;
inline constexpr unsigned kBkpPartitionStart = 16065;
inline constexpr char kBkpMarker[] = "U6S5B4B3K2P1M0G";

}  // namespace zuvo::storage::detail
