// Fixture helpers for the storage library: a fake appliance's disks, partitions, md arrays and their /sys
// attributes, the port bitmaps of the model, expansion-unit hosts, the BIOS device and the appliance's
// partitioning and RAID tools. Devices are regular files under "/dev"; the platform layer answers their
// size and drive commands.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zuvo::test {

// Key="value" lines of "/etc.defaults/zuvoinfo.conf" and "/etc/zuvoinfo.conf"; a key set again is replaced.
void SetDefaultsKey(const std::string &key, const std::string &value);
void SetConfigKey(const std::string &key, const std::string &value);

// The model's RAID support, as "/bin/get_key_value" answers it (the stand-in reads the defaults file).
void SetRaidSupport(bool yes);

// The four port bitmaps of the model (hexadecimal in the defaults file).
void SetPortMaps(uint64_t usb, uint64_t esata, uint64_t internal, uint64_t cache = 0);

// A disk "/dev/<name>" of sizeBytes with "/sys/block/<name>/device/{model,state}".
void AddDisk(const std::string &name, uint64_t sizeBytes, const std::string &model = "ZUVO HD1000",
             const std::string &state = "running");
// Partition num of a disk: "/dev/<disk><num>" and "/sys/block/<disk>/<disk><num>".
void AddPartition(const std::string &disk, int num, uint64_t sizeBytes);
// The disk's node stays, its driver is gone: opening it fails with ENXIO.
void UnplugDisk(const std::string &devPath);
// Writes bytes at sector (512-byte units) of a device file.
void WriteSector(const std::string &devPath, uint64_t sector, const std::vector<uint8_t> &bytes, size_t offset = 0);
// An MS-DOS table signature in sector 0 with the type bytes of the four entries.
void WriteMbr(const std::string &devPath, std::array<uint8_t, 4> types = {0x83, 0, 0, 0});
// The SCSI host driver's name that the disk hangs on ("mvSata" for the SoC's own SATA driver).
void SetDiskHostDriver(const std::string &disk, const std::string &procName);

// An md array "/dev/md<num>" with its members under "/sys/block/md<num>/md/dev-<member>".
struct MdMember {
    std::string name;  // sda1
    std::string state = "in_sync";
    std::string slot = "0";
};
void AddMdArray(int num, const std::vector<MdMember> &members);

// A SCSI host "/sys/class/scsi_host/host<host>/" with the key=value lines of its "zuvo_pm_info".
void AddScsiHost(unsigned host, const std::map<std::string, std::string> &info);
// "/tmp/eunitseq".
void SetEunitSeq(const std::string &seq);

// The BIOS device "/dev/zuvobios" and its answer to a 4-byte read request.
void AddBiosDevice();
void SetBiosAnswer(unsigned long request, int value);

// The SMART pages a stand-in disk answers with, and a value page holding the given (id, raw byte 0) pairs.
void SetSmartPages(const std::string &disk, const std::array<uint8_t, 512> &values,
                   const std::array<uint8_t, 512> *thresholds = nullptr);
std::array<uint8_t, 512> SmartValuePage(const std::vector<std::pair<uint8_t, uint8_t>> &attributes);
void SetSmartFailing(const std::string &disk);

// "/sbin/sfdisk" of the appliance: its listing ("-l -uS -N<n> /dev/<disk>") answers the partitions set
// here; every other call exits with the next status queued by QueueSfdiskStatus (0 when none is queued).
void InstallSfdisk();
void SetSfdiskPartition(const std::string &disk, int num, uint64_t start, uint64_t size, unsigned type);
void QueueSfdiskStatus(int status);
// "/sbin/mdadm": the stand-in of mdadm_standin.cpp, which changes the sandbox's md arrays as the real tool
// would; "-E <dev>" prints the superblock it recorded for dev, or what SetMdadmExamine gave.
void InstallMdadm();
void SetMdadmExamine(const std::string &dev, const std::string &text);

// "/etc.defaults/zuvoinfo.conf" key of the layout rows with the built-in-storage flag.
void SetBuildinStorage(bool yes);

}  // namespace zuvo::test
