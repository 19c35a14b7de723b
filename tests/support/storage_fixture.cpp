#include "tests/support/storage_fixture.h"

#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

namespace {

// Rewrites the file without the key's old lines and appends the new one, so a key occurs once and
// the last one set stands at the end. A missing file counts as empty.
void SetKey(const std::string &file, const std::string &key, const std::string &value)
{
    std::string old = Exists(file) ? ReadFile(file) : std::string();
    std::istringstream in(old);
    std::string line, out;
    while (std::getline(in, line)) {
        // The "=" is part of the comparison, so setting "usbport" would leave a "usbportcfg=" line
        // alone.
        if (line.compare(0, key.size() + 1, key + "=") != 0) {
            out += line + "\n";
        }
    }
    out += key + "=\"" + value + "\"\n";
    WriteFile(file, out);
}

std::string Hex(uint64_t v)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

// A sparse file of sizeBytes: a disk of terabytes costs nothing.
void MakeDevice(const std::string &path, uint64_t sizeBytes)
{
    // The file has to exist before truncate can stretch it; the added length is a hole that reads
    // as zeros.
    WriteFile(path, "");
    if (truncate(path.c_str(), static_cast<off_t>(sizeBytes)) != 0) {
        throw std::runtime_error("truncate " + path);
    }
}

// Installs the tool at most once per sandbox; a marker file remembers it, so repeated
// SetRaidSupport calls change only the key.
void InstallGetKeyValue()
{
    if (Exists("/.sandbox/get_key_value")) {
        return;
    }
    WriteFile("/.sandbox/get_key_value", "");
    // The sed pattern takes the value with or without quotes: supportraid="yes" and
    // supportraid=yes both print yes. A missing key prints nothing, and head keeps the first
    // match.
    InstallScriptTool("/bin/get_key_value",
                      "sed -n \"s/^$2=\\\"\\{0,1\\}\\([^\\\"]*\\)\\\"\\{0,1\\}\\$/\\1/p\" \"$1\" | head -n 1");
}

}  // namespace

void SetDefaultsKey(const std::string &key, const std::string &value)
{
    SetKey("/etc.defaults/zuvoinfo.conf", key, value);
}

void SetConfigKey(const std::string &key, const std::string &value)
{
    SetKey("/etc/zuvoinfo.conf", key, value);
}

void SetRaidSupport(bool yes)
{
    InstallGetKeyValue();
    SetDefaultsKey("supportraid", yes ? "yes" : "no");
}

void SetBuildinStorage(bool yes)
{
    SetDefaultsKey("support_buildin_storage", yes ? "yes" : "no");
}

void SetPortMaps(uint64_t usb, uint64_t esata, uint64_t internal, uint64_t cache)
{
    SetDefaultsKey("usbportcfg", Hex(usb));
    SetDefaultsKey("esataportcfg", Hex(esata));
    SetDefaultsKey("internalportcfg", Hex(internal));
    SetDefaultsKey("cacheportcfg", Hex(cache));
}

// The sysfs size is in 512-byte sectors whatever the disk: 64 MiB, 67108864 bytes, is written as
// 131072.
void AddDisk(const std::string &name, uint64_t sizeBytes, const std::string &model, const std::string &state)
{
    MakeDevice("/dev/" + name, sizeBytes);
    WriteFile("/sys/block/" + name + "/size", std::to_string(sizeBytes / 512) + "\n");
    WriteFile("/sys/block/" + name + "/device/model", model + "\n");
    WriteFile("/sys/block/" + name + "/device/state", state + "\n");
}

void AddPartition(const std::string &disk, int num, uint64_t sizeBytes)
{
    std::string part = disk + std::to_string(num);
    MakeDevice("/dev/" + part, sizeBytes);
    WriteFile("/sys/block/" + disk + "/" + part + "/size", std::to_string(sizeBytes / 512) + "\n");
}

void UnplugDisk(const std::string &devPath)
{
    WriteFile("/.standin/gone" + devPath, "");
}

// The device file must already exist, since open does not create it. The position is sector * 512
// + offset, so sector 2 with offset 16 writes at byte 1040. A short write throws as well as a
// failed one.
void WriteSector(const std::string &devPath, uint64_t sector, const std::vector<uint8_t> &bytes, size_t offset)
{
    int fd = open(devPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("open " + devPath);
    }
    ssize_t n = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(sector * 512 + offset));
    close(fd);
    if (n != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("write " + devPath);
    }
}

// Replaces the whole of sector 0, so anything written there earlier is lost.
void WriteMbr(const std::string &devPath, std::array<uint8_t, 4> types)
{
    std::vector<uint8_t> sector(512, 0);
    for (int i = 0; i < 4; ++i) {
        // The table starts at byte 446 with 16 bytes per entry and the type at byte 4 of an entry,
        // which gives 450, 466, 482 and 498.
        sector[450 + 16 * i] = types[i];
    }
    sector[510] = 0x55;
    sector[511] = 0xAA;
    WriteSector(devPath, 0, sector);
}

void SetDiskHostDriver(const std::string &disk, const std::string &procName)
{
    // As in sysfs: the disk's device is a link into the host's tree, whose SCSI host names the driver.
    std::string host = "/sys/devices/platform/host_" + disk;
    MakeDirs(host + "/target0/lun0");
    WriteFile(host + "/scsi_host/proc_name", procName + "\n");
    std::string device = "/sys/block/" + disk + "/device";
    // Model and state are read before the folder is removed, so values given to AddDisk survive
    // the move; the defaults serve a disk that has none.
    std::string model = Exists(device + "/model") ? ReadFile(device + "/model") : "ZUVO HD1000\n";
    std::string state = Exists(device + "/state") ? ReadFile(device + "/state") : "running\n";
    // The old folder must go first, because symlink fails when the name already exists.
    RemoveTree(device);
    WriteFile(host + "/target0/lun0/model", model);
    WriteFile(host + "/target0/lun0/state", state);
    if (symlink((host + "/target0/lun0").c_str(), device.c_str()) != 0) {
        throw std::runtime_error("symlink " + device);
    }
}

// The array's device file has length 0; its members exist only as sysfs folders, and no disk or
// partition is created for them.
void AddMdArray(int num, const std::vector<MdMember> &members)
{
    std::string md = "md" + std::to_string(num);
    MakeDevice("/dev/" + md, 0);
    MakeDirs("/sys/block/" + md + "/md");
    for (const MdMember &m : members) {
        std::string dir = "/sys/block/" + md + "/md/dev-" + m.name;
        WriteFile(dir + "/state", m.state + "\n");
        WriteFile(dir + "/slot", m.slot + "\n");
    }
}

void AddScsiHost(unsigned host, const std::map<std::string, std::string> &info)
{
    std::string text;
    for (const auto &[key, value] : info) {
        text += key + "=" + value + "\n";
    }
    std::string dir = "/sys/class/scsi_host/host" + std::to_string(host);
    WriteFile(dir + "/zuvo_pm_info", text);
    WriteFile(dir + "/zuvo_pm_gpio", "gpio=0x0\n");
}

void SetEunitSeq(const std::string &seq)
{
    WriteFile("/tmp/eunitseq", "eunitseq=" + seq + "\n");
}

void AddBiosDevice()
{
    WriteFile("/dev/zuvobios", "");
}

void SetBiosAnswer(unsigned long request, int value)
{
    char name[64];
    // The request is padded to eight hex digits in the file name, so 0x1234 is answered from
    // "00001234".
    std::snprintf(name, sizeof(name), "/.standin/bios/%08lx", request);
    WriteFile(name, std::to_string(value) + "\n");
}

void SetSmartPages(const std::string &disk, const std::array<uint8_t, 512> &values,
                   const std::array<uint8_t, 512> *thresholds)
{
    std::string dir = "/.standin/smart/" + disk;
    WriteFile(dir + "/values", std::string(values.begin(), values.end()));
    // Without a threshold page the disk still gets one, filled with zeros.
    std::array<uint8_t, 512> zero{};
    const auto &t = thresholds ? *thresholds : zero;
    WriteFile(dir + "/thresholds", std::string(t.begin(), t.end()));
}

// Lays the attributes out as 12-byte entries from byte 2, in the given order, with 100 as both
// current and worst value.
std::array<uint8_t, 512> SmartValuePage(const std::vector<std::pair<uint8_t, uint8_t>> &attributes)
{
    std::array<uint8_t, 512> page{};
    page[0] = 0x10;
    size_t i = 0;
    for (const auto &[id, raw0] : attributes) {
        uint8_t *entry = &page[2 + 12 * i++];
        entry[0] = id;
        entry[3] = 100;
        entry[4] = 100;
        entry[5] = raw0;
    }
    unsigned sum = 0;
    for (size_t k = 0; k < 511; ++k) {
        sum += page[k];
    }
    // The last byte makes all 512 sum to 0 modulo 256. With the single attribute (5, 7) the sum is
    // 16 + 5 + 100 + 100 + 7 = 228, so the byte is 28.
    page[511] = static_cast<uint8_t>(-sum);
    return page;
}

void SetSmartFailing(const std::string &disk)
{
    WriteFile("/.standin/smart/" + disk + "/fail", "");
}

// A listing call prints the file named after the disk and the partition number, so "-N1 /dev/sda"
// reads "sda.1"; an unset partition prints nothing and still exits 0. Other calls take the first
// queued status and delete its line, so each status is used once, in the order queued.
void InstallSfdisk()
{
    MakeDirs("/.sandbox/sfdisk");
    InstallScriptTool("/sbin/sfdisk",
                      "if [ \"$1\" = -l ]; then\n"
                      "  f=\"/.sandbox/sfdisk/$(basename \"$4\").${3#-N}\"\n"
                      "  [ -f \"$f\" ] && cat \"$f\"\n"
                      "  exit 0\n"
                      "fi\n"
                      "q=/.sandbox/sfdisk/statuses\n"
                      "if [ -s \"$q\" ]; then st=$(head -n 1 \"$q\"); sed -i 1d \"$q\"; exit \"$st\"; fi\n"
                      "exit 0");
}

void SetSfdiskPartition(const std::string &disk, int num, uint64_t start, uint64_t size, unsigned type)
{
    char line[256];
    // The second number is the last sector, inclusive: start 2048 with size 4096 ends at 6143. The
    // type is printed in hex without a prefix.
    std::snprintf(line, sizeof(line), "/dev/%s%d   %llu  %llu  %llu  %x  Linux\n", disk.c_str(), num,
                  static_cast<unsigned long long>(start), static_cast<unsigned long long>(start + size - 1),
                  static_cast<unsigned long long>(size), type);
    WriteFile("/.sandbox/sfdisk/" + disk + "." + std::to_string(num), line);
}

void QueueSfdiskStatus(int status)
{
    std::string q = "/.sandbox/sfdisk/statuses";
    WriteFile(q, (Exists(q) ? ReadFile(q) : std::string()) + std::to_string(status) + "\n");
}

void InstallMdadm()
{
    MakeDirs("/.sandbox/mdadm");
    InstallScriptTool("/sbin/mdadm", "exec '" + BuiltProgram("tests/mdadm_standin") + "' \"$@\"");
}

void SetMdadmExamine(const std::string &dev, const std::string &text)
{
    // Keeps the part after the last slash. For a bare "sda1", rfind gives npos, which wraps to 0
    // with the + 1, so the whole name is used.
    std::string name = dev.substr(dev.rfind('/') + 1);
    WriteFile("/.sandbox/mdadm/" + name, text);
}

}  // namespace zuvo::test
