/*
 * Describes md arrays and lays them out as files for a test. MdArray only fills in a description;
 * nothing reaches the file system until AddRaid writes it. The setters then replace single files
 * that belong to an array's number, a tool operation or a kernel table, and AddSystemArrays goes
 * through both steps for a ready pair of arrays.
 */
#include "tests/support/raid_fixture.h"

#include <cstdlib>

#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"

namespace zuvo::test {

md::Array MdArray(int num, const std::string &level, int raidDisks, std::vector<md::Member> members,
                  unsigned long long componentKiB)
{
    md::Array a;
    a.num = num;
    a.level = level;
    a.raidDisks = raidDisks;
    a.componentKiB = componentKiB;
    a.sizeBytes = md::ArrayBytes(level, raidDisks, componentKiB);
    a.layout = level == "raid10" ? 0x102 : 0;
    // The number is worked into the second group so that arrays differ: num 1 gives "00001001".
    // Numbers from 0 to 8999 keep that group at eight digits.
    a.uuid = "6a1f0c3e:0000" + std::to_string(1000 + num) + ":5e6f7a8b:9c0d1e2f";
    a.members = std::move(members);
    return a;
}

void AddRaid(const md::Array &array, bool superblocks)
{
    md::Write(array);
    if (!superblocks) {
        return;
    }
    for (const md::Member &m : array.members) {
        // A member without a slot gets role -1. atoi turns other text without leading digits into
        // 0, so a slot must be "none" or a number.
        int role = m.slot == "none" ? -1 : std::atoi(m.slot.c_str());
        WriteFile(md::SuperblockFile(m.name), md::SuperblockText(array, m.name, role));
    }
}

void SetMdStatus(int num, const std::string &key, const std::string &value)
{
    std::string path = "/.standin/md/md" + std::to_string(num);
    std::string old = Exists(path) ? ReadFile(path) : std::string();
    std::string out;
    for (size_t pos = 0; pos < old.size();) {
        size_t end = old.find('\n', pos);
        std::string line = old.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? old.size() : end + 1;
        // Comparing with the "=" included spares longer keys: setting "fail" leaves
        // "fail_info=..." alone. The old line of the same key is dropped and the new value goes
        // last, so the key appears once.
        if (!line.empty() && line.compare(0, key.size() + 1, key + "=") != 0) {
            out += line + "\n";
        }
    }
    WriteFile(path, out + key + "=" + value + "\n");
}

void SetMdSync(int num, const std::string &action, const std::string &completed)
{
    WriteFile(md::Dir(num) + "/sync_action", action + "\n");
    WriteFile(md::Dir(num) + "/sync_completed", completed + "\n");
}

std::string MdResyncSource(int num)
{
    return md::Line("/.sandbox/mdadm-resync/md" + std::to_string(num));
}

void SetMdadmFault(const std::string &op, const std::string &plan)
{
    std::string path = "/.sandbox/mdadm/fail/" + op;
    if (plan.empty()) {
        RemoveTree(path);
    } else {
        WriteFile(path, plan + "\n");
    }
}

void SetProcPartitions(const std::vector<std::string> &names)
{
    std::string text = "major minor  #blocks  name\n\n";
    int minor = 0;
    for (const std::string &name : names) {
        text += "   8       " + std::to_string(minor++) + "    1953514584 " + name + "\n";
    }
    BindFile("/proc/partitions", text);
}

void SetProcDevices(const std::string &text)
{
    BindFile("/proc/devices", text);
}

void AddSystemArrays()
{
    std::vector<md::Member> root, swap;
    int slot = 0;
    for (std::string disk : {"sda", "sdb", "sdc", "sdd"}) {
        AddDisk(disk, 64ULL << 20);
        for (int part : {1, 2, 3, 5}) {
            AddPartition(disk, part, 8ULL << 20);
        }
        // The slot follows the order of the disks, so sdc1 and sdc2 both sit in slot 2 of their
        // arrays.
        root.push_back({disk + "1", "in_sync", std::to_string(slot)});
        swap.push_back({disk + "2", "in_sync", std::to_string(slot)});
        ++slot;
    }
    AddRaid(MdArray(0, "raid1", 4, root, 2490240));
    AddRaid(MdArray(1, "raid1", 4, swap, 2097088));
}

}  // namespace zuvo::test
