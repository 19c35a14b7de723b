// Shared internals of the service table: the factory file and the support keys of each service.
#pragma once

#include <array>
#include <string_view>

namespace zuvo::services::service {

inline constexpr const char kDefaultsFile[] = "/etc.defaults/zuvoinfo.conf";

// The factory keys of which at least one must read "yes" for a service to count as supported, by id;
// services without keys are never supported by key.
struct SupportKeys {
    int id;
    std::array<const char *, 3> keys; // unused slots are NULL
};
inline constexpr SupportKeys kSupportKeys[] = {
    {1, {"supportweb", nullptr, nullptr}},
    {2, {"supportphoto", "supportmediaservice", nullptr}},
    {3, {"netbkp", nullptr, nullptr}},
    {4, {"support_download", nullptr, nullptr}},
    {5, {"supportmediaservice", nullptr, nullptr}},
    {6, {"supportmediaservice", "support_audio", "supportitunes"}},
    {7, {"supportmysql", nullptr, nullptr}},
    {9, {"supportsurveillance", nullptr, nullptr}},
};

} // namespace zuvo::services::service
