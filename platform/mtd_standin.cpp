// Helpers of the flash stand-in: geometry from the stand-in "/proc/mtd", the fault plan and the state files.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/mtd_internal.h"
#include "platform/platform.h"

namespace zuvo::platform::detail {

namespace {

std::string StatePath(const std::string &file)
{
    return std::string(kMtdStateDir) + "/" + file;
}

bool MakeDir(const std::string &path)
{
    // A folder that already exists counts as success. Only the last part of the path is created,
    // so its parent must be there.
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool ReadWholeFile(const std::string &path, std::string &text)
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

bool WriteWholeFile(const std::string &path, const std::string &text)
{
    // The text goes to a neighbouring file that then replaces the old one by rename, so a reader
    // finds either the old or the new content. On failure the old file stays as it was.
    std::string temp = path + ".new";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int saved = errno;
    close(fd);
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        // A failed rename has just set errno, while that of a failed write was saved before close;
        // either must survive the unlink.
        saved = ok ? errno : saved;
        unlink(temp.c_str());
        errno = saved;
        return false;
    }
    return true;
}

// One line of the fault plan: the subject is a device path or "buffer", and the value is an
// operation count or, for "buffer", an errno.
struct PlanLine {
    std::string subject;
    std::string op;
    unsigned long value = 0;
};

std::vector<PlanLine> ReadPlan()
{
    std::vector<PlanLine> plan;
    std::string text;
    // No plan file means an empty plan, so no operation fails by plan.
    if (!ReadWholeFile(StatePath("faults"), text)) {
        return plan;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        char subject[256], op[32];
        unsigned long value = 0;
        // Lines that do not yield all three fields are skipped, as are empty ones and those
        // starting with '#'.
        if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%255s %31s %lu", subject, op, &value) != 3) {
            continue;
        }
        plan.push_back({subject, op, value});
    }
    return plan;
}

} // namespace

bool IsStandinFile(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

std::string FdPath(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    ssize_t n = readlink(link, target, sizeof target - 1);
    // readlink does not terminate the target, so its length is passed along. On failure the path
    // is empty.
    return n > 0 ? std::string(target, n) : std::string();
}

std::string DeviceName(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadGeometry(const std::string &name, uint32_t &size, uint32_t &eraseSize)
{
    FILE *fp = FOpenKernelFile("/proc/mtd", "re");
    if (fp == nullptr) {
        return false;
    }
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, fp) != nullptr) {
        char dev[64];
        unsigned long s = 0, e = 0;
        // Both numbers are hexadecimal: "mtd2: 00020000 00010000" gives 131072 and 65536. A
        // heading such as "dev: size erasesize name" fails at "size" and is passed over.
        if (std::sscanf(line, "%63[^:]: %lx %lx", dev, &s, &e) == 3 && name == dev) {
            size = static_cast<uint32_t>(s);
            eraseSize = static_cast<uint32_t>(e);
            found = true;
        }
    }
    std::fclose(fp);
    return found;
}

bool WriteGeometrySize(const std::string &name, uint32_t size)
{
    std::string path = std::string(kStandinRoot) + "/proc/mtd";
    std::string text;
    if (!ReadWholeFile(path, text)) {
        return false;
    }
    std::string out;
    bool found = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        std::string line = text.substr(pos, end - pos);
        pos = end;
        // The colon belongs to the prefix, so "mtd1" does not match the line of "mtd10".
        std::string prefix = name + ": ";
        if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size() + 8) {
            char hex[9];
            std::snprintf(hex, sizeof hex, "%08" PRIx32, size);
            // Eight digits replace eight digits, so the other columns and the line end stay in
            // place.
            line.replace(prefix.size(), 8, hex);
            found = true;
        }
        out += line;
    }
    if (!found) {
        errno = ENODEV;
        return false;
    }
    return WriteWholeFile(path, out);
}

bool FaultHits(const std::string &device, const std::string &op)
{
    std::vector<PlanLine> plan = ReadPlan();
    bool relevant = false;
    for (const auto &line : plan) {
        relevant |= line.subject == device && (line.op == op || (op == "write" && line.op == "stop"));
    }
    // Operations that the plan does not mention are not counted and leave no count file behind.
    if (!relevant) {
        return false;
    }
    std::string countFile = "count/" + DeviceName(device) + "." + op;
    std::string text;
    // The count is kept in a file, so it carries on across processes and is not reset here.
    unsigned long count = ReadState(countFile, text) ? std::strtoul(text.c_str(), nullptr, 10) : 0;
    ++count;
    WriteState(countFile, std::to_string(count) + "\n");
    for (const auto &line : plan) {
        if (line.subject != device) {
            continue;
        }
        // With "erase 3" the third erase fails and the fourth works again; with "stop 2" the third
        // write and all later ones fail.
        if ((line.op == op && line.value == count) || (op == "write" && line.op == "stop" && count > line.value)) {
            return true;
        }
    }
    return false;
}

int BufferFault(const char *which)
{
    for (const auto &line : ReadPlan()) {
        if (line.subject == "buffer" && line.op == which) {
            // The first matching line decides. A value of 0 has the same effect as no line, since
            // the caller takes 0 as no fault.
            return static_cast<int>(line.value);
        }
    }
    return 0;
}

bool IsLocked(const std::string &name)
{
    // Only the existence of the mark counts, not its content.
    return access(StatePath(name + ".locked").c_str(), F_OK) == 0;
}

bool SetLocked(const std::string &name, bool locked)
{
    if (locked) {
        return WriteState(name + ".locked", "1\n");
    }
    // Unlocking a partition that has no mark succeeds.
    return unlink(StatePath(name + ".locked").c_str()) == 0 || errno == ENOENT;
}

bool FillErased(int fd, uint64_t offset, uint64_t length)
{
    std::vector<unsigned char> block(64 * 1024, 0xFF);
    while (length > 0) {
        // pwrite may store less than asked, so the loop goes on from what was done. A length of
        // 150000 takes at least three writes: 65536, 65536 and 18928 bytes.
        size_t n = length < block.size() ? static_cast<size_t>(length) : block.size();
        ssize_t done = pwrite(fd, block.data(), n, static_cast<off_t>(offset));
        if (done <= 0) {
            if (done == 0) {
                // A write of zero bytes sets no errno, so one is supplied for the caller.
                errno = EIO;
            }
            return false;
        }
        offset += static_cast<uint64_t>(done);
        length -= static_cast<uint64_t>(done);
    }
    return true;
}

bool ResizeErased(int fd, uint64_t size)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return false;
    }
    uint64_t current = static_cast<uint64_t>(st.st_size);
    if (current > size) {
        return ftruncate(fd, static_cast<off_t>(size)) == 0;
    }
    // Growth starts at the old end and keeps the existing bytes. With equal sizes the length is 0
    // and nothing is written.
    return FillErased(fd, current, size - current);
}

bool WriteState(const std::string &file, const std::string &text)
{
    std::string path = StatePath(file);
    if (!MakeDir(kMtdStateDir)) {
        return false;
    }
    size_t slash = file.rfind('/');
    // For "count/mtd2.erase" the folder "count" is created too, after the state folder that holds
    // it. One level is made this way, so deeper names would need their folders beforehand.
    if (slash != std::string::npos && !MakeDir(StatePath(file.substr(0, slash)))) {
        return false;
    }
    return WriteWholeFile(path, text);
}

bool ReadState(const std::string &file, std::string &text)
{
    return ReadWholeFile(StatePath(file), text);
}

} // namespace zuvo::platform::detail
