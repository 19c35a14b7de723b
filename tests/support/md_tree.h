// The md arrays of a sandbox appliance as the kernel would show them: "/dev/mdN" (a regular file as long as
// the array), the attributes under "/sys/block/mdN/md/" with one "dev-<member>" folder per member, and the
// array's status file "/.standin/md/mdN". Each member's md superblock, as "mdadm -E" prints it, is kept in
// "/.sandbox/mdadm/<member name>". Shared by the fixture and the mdadm stand-in, so both write one format.
#pragma once

#include <string>
#include <vector>

namespace zuvo::test::md {

struct Member {
    std::string name;               // sda3
    std::string state = "in_sync";  // sysfs state: in_sync, spare, faulty, "in_sync,write_error", ...
    std::string slot = "0";         // a number or "none"
};

struct Array {
    int num = 0;
    std::string level = "raid1";    // sysfs level: raid0, raid1, raid5, raid6, raid10, linear
    std::string metadata = "1.2";
    int raidDisks = 0;
    unsigned long long componentKiB = 0;
    unsigned long long sizeBytes = 0;
    std::string arrayState = "clean";
    std::string syncAction = "idle";
    std::string syncCompleted = "none";
    int layout = 0;
    std::string uuid;               // for the members' superblocks
    std::vector<Member> members;
    long long dataOffset = -1;      // sectors before the data on each member; -1: DefaultDataOffset
};

// The data offset the RAID tool picks by its own rule when none is asked for: none for 0.90 and 1.0
// metadata (their superblock lies at the end), 262144 sectors for 1.1 and 1.2.
long long DefaultDataOffset(const std::string &metadata);
// The array's data offset in sectors.
long long DataOffset(const Array &array);

// "/sys/block/md<num>/md".
std::string Dir(int num);
// Lays the array out, replacing what the device and its tree held.
void Write(const Array &array);
// Reads an array back; false when it has no tree or is stopped.
bool Read(int num, Array &array);
// Stops the array: no members, array_state "clear", raid_disks 0; "/dev/mdN" stays.
void Stop(int num);
// The "degraded" count: designed members not in sync.
int Degraded(const Array &array);
// The size of an array of that level over members of componentKiB each.
unsigned long long ArrayBytes(const std::string &level, int raidDisks, unsigned long long componentKiB);

// Superblocks: the file of a member, its text for a role (-1 spare), and the fields read back from a text.
std::string SuperblockFile(const std::string &member);
std::string SuperblockText(const Array &array, const std::string &member, int role);
struct Superblock {
    std::string uuid, level, metadata;
    int num = -1, raidDevices = 0, role = -1;
    long long dataOffset = -1;  // sectors, -1 when the superblock gives none
    long long events = 0;       // the superblock's event count: a member behind the others is stale
    bool faulty = false;        // "Device Role : faulty"
};
bool ReadSuperblock(const std::string &member, Superblock &sb);

// Small file helpers (parents made as needed).
void Put(const std::string &path, const std::string &text);
bool Get(const std::string &path, std::string &text);  // the whole file
std::string Line(const std::string &path);              // first line without its end, "" when none
void RemoveAll(const std::string &path);

}  // namespace zuvo::test::md
