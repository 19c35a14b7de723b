/*
 * Keeps md arrays as ordinary files, so separate processes share them through the file system and
 * nothing is cached in memory. Write lays an Array out as a device file, an attribute tree and a
 * status file, and Read rebuilds the Array from these. Stop leaves a tree whose state is "clear",
 * which Read reports as no array. SuperblockText and ReadSuperblock form a second pair, for each
 * member's metadata text. Both pairs must agree on file names, labels and line layout, so a change
 * on one side needs the matching change on the other.
 */
#include "tests/support/md_tree.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvo::test::md {

namespace {

// Creates each prefix that ends before a slash, but not the last component: "/a/b/c" makes "/a"
// and then "/a/b". The search starts at index 1 to skip the root's slash.
void MakeParents(const std::string &path)
{
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        std::string dir = path.substr(0, pos);
        // EEXIST is the normal case when a tree is written again.
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
            throw std::runtime_error("mkdir " + dir);
        }
    }
}

std::string StatusFile(int num)
{
    return "/.standin/md/md" + std::to_string(num);
}

}  // namespace

void Put(const std::string &path, const std::string &text)
{
    MakeParents(path);
    // "w" empties an existing file, and "e" closes the descriptor on exec so child processes don't
    // inherit it.
    FILE *fp = std::fopen(path.c_str(), "we");
    if (fp == nullptr) {
        throw std::runtime_error("open " + path);
    }
    std::fwrite(text.data(), 1, text.size(), fp);
    std::fclose(fp);
}

// Returns false only when the file can't be opened, and then leaves text as it was. An empty file
// gives true and an empty text.
bool Get(const std::string &path, std::string &text)
{
    FILE *fp = std::fopen(path.c_str(), "re");
    if (fp == nullptr) {
        return false;
    }
    text.clear();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) {
        text.append(buf, n);
    }
    std::fclose(fp);
    return true;
}

// A missing file and an empty first line look the same to the caller. Without a newline, find
// gives npos and substr takes the whole text.
std::string Line(const std::string &path)
{
    std::string text;
    if (!Get(path, text)) {
        return {};
    }
    return text.substr(0, text.find('\n'));
}

void RemoveAll(const std::string &path)
{
    // lstat doesn't follow symbolic links, so a link is unlinked itself and its target is left
    // alone.
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        if (DIR *d = opendir(path.c_str())) {
            while (dirent *e = readdir(d)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                    RemoveAll(path + "/" + e->d_name);
                }
            }
            closedir(d);
        }
        // rmdir only takes an empty directory, so the entries have to go first.
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

std::string Dir(int num)
{
    return "/sys/block/md" + std::to_string(num) + "/md";
}

// Counts the members that fill a designed slot and subtracts them from raidDisks. With two disks,
// slot "0" in_sync and slot "1" faulty, the result is 2 - 1 = 1.
int Degraded(const Array &array)
{
    int inSync = 0;
    for (const Member &m : array.members) {
        char *end = nullptr;
        long slot = std::strtol(m.slot.c_str(), &end, 10);
        // strtol turns "none" into 0, so without the end check a spare would pass for slot 0.
        bool numbered = end != m.slot.c_str() && slot >= 0 && slot < array.raidDisks;
        // A substring search, since the state can be a list such as "in_sync,write_error".
        inSync += numbered && m.state.find("in_sync") != std::string::npos;
    }
    return array.raidDisks - inSync;
}

// Multiplies the component size by the number of disks that hold data; levels not named here count
// every disk. For raid5 over 3 disks of 1000 KiB that is 2 * 1000 * 1024 = 2048000 bytes. Too few
// disks, or a negative count, give 0 instead of wrapping around.
unsigned long long ArrayBytes(const std::string &level, int raidDisks, unsigned long long componentKiB)
{
    unsigned long long n = raidDisks > 0 ? static_cast<unsigned long long>(raidDisks) : 0;
    unsigned long long data = n;
    if (level == "raid1") {
        data = n > 0 ? 1 : 0;
    } else if (level == "raid5") {
        data = n > 1 ? n - 1 : 0;
    } else if (level == "raid6") {
        data = n > 2 ? n - 2 : 0;
    } else if (level == "raid10") {
        data = n / 2;
    }
    return data * componentKiB * 1024;
}

long long DefaultDataOffset(const std::string &metadata)
{
    return metadata == "1.1" || metadata == "1.2" ? 262144 : 0;
}

// Zero is a valid explicit offset, so only a negative value selects the default.
long long DataOffset(const Array &array)
{
    return array.dataOffset >= 0 ? array.dataOffset : DefaultDataOffset(array.metadata);
}

void Write(const Array &a)
{
    std::string dev = "/dev/md" + std::to_string(a.num);
    // Emptying the file before truncate extends it makes the whole device read as zeros, whatever
    // it held before.
    Put(dev, "");
    if (truncate(dev.c_str(), static_cast<off_t>(a.sizeBytes)) != 0) {
        throw std::runtime_error("truncate " + dev);
    }
    std::string dir = Dir(a.num);
    if (DIR *d = opendir(dir.c_str())) {
        // The names are collected first and removed after closedir, so the directory doesn't
        // change while it is being listed. A "dev-" folder left behind would come back as a member
        // in the next Read.
        std::vector<std::string> old;
        while (dirent *e = readdir(d)) {
            if (std::strncmp(e->d_name, "dev-", 4) == 0) {
                old.push_back(dir + "/" + e->d_name);
            }
        }
        closedir(d);
        for (const auto &p : old) {
            RemoveAll(p);
        }
    }
    Put(dir + "/array_state", a.arrayState + "\n");
    Put(dir + "/level", a.level + "\n");
    Put(dir + "/raid_disks", std::to_string(a.raidDisks) + "\n");
    Put(dir + "/metadata_version", a.metadata + "\n");
    Put(dir + "/component_size", std::to_string(a.componentKiB) + "\n");
    Put(dir + "/degraded", std::to_string(Degraded(a)) + "\n");
    Put(dir + "/sync_action", a.syncAction + "\n");
    Put(dir + "/sync_completed", a.syncCompleted + "\n");
    Put(dir + "/layout", std::to_string(a.layout) + "\n");
    Put(dir + "/chunk_size", "65536\n");
    // Counted in 512-byte sectors: 2048000 bytes give 4000.
    Put("/sys/block/md" + std::to_string(a.num) + "/size", std::to_string(a.sizeBytes / 512) + "\n");
    for (const Member &m : a.members) {
        Put(dir + "/dev-" + m.name + "/state", m.state + "\n");
        Put(dir + "/dev-" + m.name + "/slot", m.slot + "\n");
        Put(dir + "/dev-" + m.name + "/offset", std::to_string(DataOffset(a)) + "\n");
    }
    // The UUID leads the status file; the other keys (settings of the platform's stand-in) stay.
    std::string status, kept;
    Get(StatusFile(a.num), status);
    for (size_t pos = 0; pos < status.size();) {
        size_t end = status.find('\n', pos);
        std::string line = status.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? status.size() : end + 1;
        // Dropping the old "uuid=" line keeps repeated writes from piling them up.
        if (!line.empty() && line.compare(0, 5, "uuid=") != 0) {
            kept += line + "\n";
        }
    }
    Put(StatusFile(a.num), "uuid=" + a.uuid + "\n" + kept);
}

// Resets the result before anything is read, so after a false return it holds defaults apart from
// num and arrayState. Missing numeric attributes read as 0.
bool Read(int num, Array &a)
{
    std::string dir = Dir(num);
    a = Array{};
    a.num = num;
    a.arrayState = Line(dir + "/array_state");
    // Empty covers an absent tree, "clear" the one Stop leaves.
    if (a.arrayState.empty() || a.arrayState == "clear") {
        return false;
    }
    a.level = Line(dir + "/level");
    a.raidDisks = std::atoi(Line(dir + "/raid_disks").c_str());
    a.metadata = Line(dir + "/metadata_version");
    a.componentKiB = std::strtoull(Line(dir + "/component_size").c_str(), nullptr, 10);
    a.syncAction = Line(dir + "/sync_action");
    a.syncCompleted = Line(dir + "/sync_completed");
    a.layout = std::atoi(Line(dir + "/layout").c_str());
    struct stat st;
    std::string dev = "/dev/md" + std::to_string(num);
    // The size comes from the device file's length, not from the "size" attribute.
    a.sizeBytes = stat(dev.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
    std::string status;
    if (Get(StatusFile(num), status) && status.compare(0, 5, "uuid=") == 0) {
        // For "uuid=ab:cd" the newline is at 10, so 10 - 5 = 5 characters are taken.
        a.uuid = status.substr(5, status.find('\n') - 5);
    }
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            if (std::strncmp(e->d_name, "dev-", 4) == 0) {
                std::string base = dir + "/" + e->d_name;
                // Members arrive in directory order, which need not be slot order; the slot field
                // tells their place.
                a.members.push_back(Member{e->d_name + 4, Line(base + "/state"), Line(base + "/slot")});
                if (std::string offset = Line(base + "/offset"); !offset.empty()) {
                    // Keeps an explicit offset across a Read followed by a Write. With several
                    // members the last one read counts.
                    a.dataOffset = std::atoll(offset.c_str());
                }
            }
        }
        closedir(d);
    }
    return true;
}

void Stop(int num)
{
    Array a;
    a.num = num;
    std::string dev = "/dev/md" + std::to_string(num);
    struct stat st;
    if (stat(dev.c_str(), &st) != 0) {
        Put(dev, "");
    }
    if (truncate(dev.c_str(), 0) != 0) {
        throw std::runtime_error("truncate " + dev);
    }
    std::string dir = Dir(num);
    // The status file lies outside this tree, so the UUID and the other settings survive a stop.
    RemoveAll(dir);
    Put(dir + "/array_state", "clear\n");
    Put(dir + "/raid_disks", "0\n");
    Put(dir + "/level", "\n");
}

std::string SuperblockFile(const std::string &member)
{
    return "/.sandbox/mdadm/" + member;
}

// Builds one of two layouts. Metadata starting with "0." gets a "Preferred Minor" and a "this" row
// and returns early, without a data offset; other versions get "Name", "Data Offset" and "Device
// Role".
std::string SuperblockText(const Array &a, const std::string &member, int role)
{
    std::string t = "/dev/" + member + ":\n          Magic : a92b4efc\n        Version : " + a.metadata + "\n";
    if (a.metadata.compare(0, 2, "0.") == 0) {
        t += "           UUID : " + a.uuid + " (local to host zuvo)\n";
        t += "     Raid Level : " + a.level + "\n   Raid Devices : " + std::to_string(a.raidDisks) + "\n";
        t += "Preferred Minor : " + std::to_string(a.num) + "\n         Events : 1\n";
        // A spare is numbered after the designed slots: with 2 disks, role -1 prints 2 and
        // "spare".
        t += "this     " + std::to_string(role < 0 ? a.raidDisks : role) + "       8        0        " +
             std::to_string(role < 0 ? a.raidDisks : role) + (role < 0 ? "      spare   /dev/" : "      active sync   /dev/") +
             member + "\n";
        return t;
    }
    t += "     Array UUID : " + a.uuid + "\n           Name : zuvo:" + std::to_string(a.num) +
         "  (local to host zuvo)\n";
    t += "     Raid Level : " + a.level + "\n   Raid Devices : " + std::to_string(a.raidDisks) + "\n";
    t += "    Data Offset : " + std::to_string(DataOffset(a)) + " sectors\n";
    t += "         Events : 1\n    Device Role : " +
         (role < 0 ? std::string("spare") : "Active device " + std::to_string(role)) + "\n";
    return t;
}

// Parses either layout line by line and ignores unknown keys. Returns false for a missing file,
// leaving sb untouched, or for a text without a UUID.
bool ReadSuperblock(const std::string &member, Superblock &sb)
{
    std::string text;
    if (!Get(SuperblockFile(member), text)) {
        return false;
    }
    sb = Superblock{};
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        size_t colon = line.find(" : ");
        // The "this" row has no " : " separator, so it must be handled before lines without one
        // are skipped.
        if (line.compare(0, 4, "this") == 0) {
            sb.role = line.find("spare") != std::string::npos ? -1 : std::atoi(line.c_str() + 4);
            continue;
        }
        if (colon == std::string::npos) {
            continue;
        }
        // Labels are right-aligned, so the leading blanks are cut off before comparing.
        std::string key = line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' '));
        std::string val = line.substr(colon + 3);
        if (key == "Array UUID" || key == "UUID") {
            // Cuts the "(local to host ...)" remark that may follow the UUID.
            sb.uuid = val.substr(0, val.find(' '));
        } else if (key == "Raid Level") {
            sb.level = val;
        } else if (key == "Version") {
            sb.metadata = val;
        } else if (key == "Raid Devices") {
            sb.raidDevices = std::atoi(val.c_str());
        } else if (key == "Name" || key == "Preferred Minor") {
            size_t c = val.rfind(':');
            // "zuvo:3  (local to host zuvo)" is read from behind the last colon and gives 3; a
            // plain minor has no colon and is read from its start.
            sb.num = std::atoi(val.c_str() + (c == std::string::npos ? 0 : c + 1));
        } else if (key == "Device Role") {
            // The prefix is 14 characters long, so "Active device 1" gives 1. Other roles, such as
            // spare and faulty, become -1.
            sb.role = val.compare(0, 14, "Active device ") == 0 ? std::atoi(val.c_str() + 14) : -1;
            sb.faulty = val == "faulty";
        } else if (key == "Events") {
            sb.events = std::atoll(val.c_str());
        } else if (key == "Data Offset") {
            sb.dataOffset = std::atoll(val.c_str());
        }
    }
    return !sb.uuid.empty();
}

}  // namespace zuvo::test::md
