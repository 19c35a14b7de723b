// Shared internals of the share-name rules.
#pragma once

namespace zuvo::shares::name {

inline constexpr const char kDefaultsFile[] = "/etc.defaults/zuvoinfo.conf";

// Longest valid share name, in code points.
inline constexpr int kMaxNameChars = 32;

} // namespace zuvo::shares::name
