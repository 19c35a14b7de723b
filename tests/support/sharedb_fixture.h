// Fixture helpers for the share cache and the share lookups: a model appliance with its accounts, volumes
// and smb.conf, and small readers of what the cache and the share map hold.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace zuvo::test {

// The smb.conf of the model: [global], [homes], [printers]; "music" (with a comment line), "Docs" (blocked,
// denied to alice) and the locked "vault" on /volume1; "photo", "homesick" and the mounted "crypt" on
// /volume2; the USB share "usbshare1-1" and the eSATA share "satashare".
std::string ModelSmbConf();

// The model appliance: accounts, groups, the factory file (4 disks), tmpfs volumes at "/volume1",
// "/volume2", "/volumeUSB1/usbshare1-1" and "/volumeSATA/satashare" with the shares' folders, and smb.conf
// (ModelSmbConf() unless another text is given) with modification time mtime.
void LayOutShareModel(const std::string &smbConf = ModelSmbConf(), time_t mtime = 1500000000);
// The same model on volumes that the storage library knows: "/volume1" and "/volume2" are internal volumes on
// RAID arrays listed in the space map, the USB and eSATA volumes are mounted from their disks' partitions.
void LayOutShareModelOnVolumes(const std::string &smbConf = ModelSmbConf(), uint64_t volumeBytes = 16 << 20);

// Rewrites smb.conf and gives it the modification time mtime.
void WriteSmbConf(const std::string &text, time_t mtime);

// The names of every share the cache file at path holds (stored case), in key order; reserved sections
// and metadata left out.
std::vector<std::string> CachedShareNames(const std::string &path = "/tmp/.db.zuvoshare.3827");

// The path smb.conf names for the share, read with the cache dropped first; empty when it names none.
std::string SharePathInSmbConf(const std::string &name);

// Files a rebuild of the share cache left in /tmp.
std::vector<std::string> ShareCacheTemporaryFiles();

// The deprecation flag of a cache file, read through a handle of its own; -2 when it does not open.
int ShareCacheFlag(const std::string &path = "/tmp/.db.zuvoshare.3827");

} // namespace zuvo::test
