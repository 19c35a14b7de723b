// Fixture helper for a cached volume: the arrays and the space map of a volume with an SSD-cache space bound
// to it, as the space listing and the array tools find them.
#pragma once

#include <string>

namespace zuvo::test {

// Volume 1 on mirror md2 (sda3, sdb3, UUID "uuid-of-md2") and the SSD-cache space on mirror md3 (sdc1, sdd1,
// members in state md3State, UUID "uuid-of-md3"), referenced as "@ssd_cache:uuid-of-md2"; every disk in an
// internal bay of an appliance with RAID support.
void AddVolumeWithSSDCacheSpace(const std::string &md3State = "in_sync");

}  // namespace zuvo::test
