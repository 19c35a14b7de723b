// Finds the progress file of a disk's running whole-disk copy, "/tmp/zuvodd.<disk>.<pid>", and deletes the
// files of copies whose process is gone.
// The pid comes from a file name in a folder everyone may write to, and callers send it SIGKILL. Only a
// regular file of root's, whose name ends in a whole number above 1, counts as the copy tool's: anything else
// (a planted link, ".0" or ".-1", which kill() reads as process groups, a stranger's file) is passed over and
// left alone. Returns 0 with the file's name and the pid, -1 when no copy of the disk runs.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/lock/run_dir.h"
#include "storage/disk/disk_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/proc.h"
#include "zuvostorage/disk.h"

namespace {

constexpr const char kDir[] = "/tmp";

// The pid behind the name's last '.', when it is a whole number above 1 that fits a pid.
int PidOf(std::string_view name)
{
    size_t dot = name.rfind('.');
    std::string_view digits = name.substr(dot + 1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    int pid = -1;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 1) {
        return -1;
    }
    return pid;
}

}  // namespace

extern "C" int DiskDDProgressFileFind(const char *szDiskPath, char *szFile, int cbFile, int *pPid)
{
    if (szDiskPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *disk = zuvo::storage::detail::DiskBaseName(szDiskPath);
    if (*disk == '\0') {
        return -1;
    }
    std::string prefix = std::string("zuvodd.") + disk + ".";
    std::vector<std::string> names;
    if (DIR *dir = opendir(kDir)) {
        while (dirent *e = readdir(dir)) {
            if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0 && e->d_name[prefix.size()] != '\0') {
                names.emplace_back(e->d_name);
            }
        }
        closedir(dir);
    }
    // In name order, as the tool's own users list them.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        int pid = PidOf(name);
        std::string path = std::string(kDir) + "/" + name;
        if (pid < 0 || zuvo::core::RunFileCheck(path.c_str()) != 1) {
            continue;
        }
        if (!ZUVLCProcPidIsAlive(pid)) {
            unlink(path.c_str());
            continue;
        }
        if (szFile != nullptr) {
            if (cbFile <= 0 || path.size() >= static_cast<size_t>(cbFile)) {
                ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
                return -1;
            }
            std::memcpy(szFile, path.c_str(), path.size() + 1);
        }
        if (pPid != nullptr) {
            *pPid = pid;
        }
        return 0;
    }
    return -1;
}
