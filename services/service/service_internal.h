// Shared internals of the service table: the factory file, the support keys of each service, the table of
// where each service keeps its data, and the checks every removal or move of service data passes.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "zuvoservices/service.h"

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

inline constexpr const char kServicesDir[] = "/var/services";
inline constexpr int kServiceCount = 11;

// The row of the service table for id 1..11, NULL for any other id. The table is the process's: on models whose
// shares live on USB volumes the first call of ApplyUsbVolumeRule changes it for the rest of the process.
ZUVO_SERVICE_INFO *ServiceRow(int id);
void ApplyUsbVolumeRule();

// The longest link target that a read of the link takes whole: the read into linkTarget takes one byte less
// than the buffer and counts a target that fills that as cut.
inline constexpr size_t kLinkTargetMax = sizeof(ZUVO_SERVICE_INFO::linkTarget) - 2;

// The table row for the link functions, with their log line (0x0D00) for an id outside 1..11. The link path
// comes from the row, never from what the current link reads: a link that cannot be read must still be
// removable and settable again.
const ZUVO_SERVICE_INFO *LinkRowGet(int id);

// The service's own data folder below a volume: "@<name>" or "@database/<name>" ("" for a shared folder).
std::string OwnFolder(const ZUVO_SERVICE_INFO &info);
// True when path may be moved or removed as the service's data: strictly below a volume root with clean
// components and, for a hidden or database folder, ending in the service's own folder. A link under
// "/var/services" is no proof of where the data is.
bool IsServiceDataPath(const ZUVO_SERVICE_INFO &info, const char *szPath);

} // namespace zuvo::services::service
