// The record of the new disks an expansion of a space takes: one empty file per disk, named after it, in
// "/etc/space/expanding/<space name>", made and synced before the preparation changes any disk and removed
// once the expansion has rewritten the map. A run cut short leaves it: the disks it names were joined only in
// part, and the expansion's check lets the same expansion be asked again with them, while a disk that was
// the space's before (no record names it) is still one in use. The files have no content to read or to be
// written in part; each stands whole or not at all.
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/internal.h"
#include "storage/space/space_internal.h"

namespace zuvo::storage::detail {

namespace {

using zuvo::platform::Log;

constexpr const char kExpandingDir[] = "/etc/space/expanding";

// A plain file name: the last part of a path, empty for one that is no plain name.
std::string PlainName(const char *szPath)
{
    const char *slash = szPath != nullptr ? std::strrchr(szPath, '/') : nullptr;
    std::string name = slash != nullptr ? slash + 1 : (szPath != nullptr ? szPath : "");
    return name.empty() || name[0] == '.' ? std::string() : name;
}

std::string RecordDir(const SPACE_INFO *pSpace)
{
    std::string name = PlainName(pSpace != nullptr ? pSpace->szPath : nullptr);
    return name.empty() ? name : std::string(kExpandingDir) + "/" + name;
}

bool DirSync(const std::string &dir)
{
    zuvo::core::UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    return fd && fsync(fd.get()) == 0;
}

} // namespace

bool SpaceExpandRecord(const SPACE_INFO *pSpace, const ZUVLSZLIST *pDisks)
{
    std::string dir = RecordDir(pSpace);
    bool made = !dir.empty() && (mkdir("/etc/space", 0755) == 0 || errno == EEXIST) &&
                (mkdir(kExpandingDir, 0700) == 0 || errno == EEXIST) &&
                (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST);
    for (int i = 0; made && pDisks != nullptr && i < pDisks->nItem; ++i) {
        std::string name = PlainName(ZUVLCSzListGet(pDisks, i));
        zuvo::core::UniqueFd fd(
            name.empty() ? -1 : open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        made = fd && fsync(fd.get()) == 0 && fd.close() == 0;
    }
    if (!made || !DirSync(dir) || !DirSync(kExpandingDir) || !DirSync("/etc/space")) {
        Log(LOG_ERR, "%s:%d Failed to record the new disks of %s, errno=%m", __FILE_NAME__, __LINE__,
            pSpace != nullptr ? pSpace->szPath : "");
        return false;
    }
    return true;
}

bool SpaceExpandRecorded(const SPACE_INFO *pSpace, const char *szDisk)
{
    std::string dir = RecordDir(pSpace);
    std::string name = PlainName(szDisk);
    struct stat st {};
    return !dir.empty() && !name.empty() && lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == 0;
}

bool SpaceExpandRecordRemove(const SPACE_INFO *pSpace)
{
    std::string dir = RecordDir(pSpace);
    if (dir.empty()) {
        return true; // a space no record can be made for has none
    }
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) {
        return errno == ENOENT; // no record, as after every expansion that finished
    }
    bool removed = true;
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            removed = unlinkat(dirfd(d), e->d_name, 0) == 0 && removed;
        }
    }
    closedir(d);
    if (!removed || rmdir(dir.c_str()) != 0 || !DirSync(kExpandingDir)) {
        Log(LOG_ERR, "%s:%d Failed to remove the record of the new disks of %s, errno=%m", __FILE_NAME__, __LINE__,
            pSpace->szPath);
        return false;
    }
    return true;
}

} // namespace zuvo::storage::detail
