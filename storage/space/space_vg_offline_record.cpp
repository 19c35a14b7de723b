// The record an expansion leaves before it takes a pool's volume group offline: an empty file named after the
// group in "/etc/space/vg_offline", made before the group goes down and removed once it is active again. A
// run cut short in between leaves it, and the next change of the pool turns on only a group it names: a
// group an administrator left offline is none of its business. The file has no content to read or to be
// written in part; it stands whole or not at all, and it is synced with its folder before the group goes.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/internal.h"
#include "storage/space/space_internal.h"

namespace zuvo::storage::detail {

namespace {

using zuvo::platform::Log;

constexpr const char kOfflineDir[] = "/etc/space/vg_offline";

// The record's path; empty for a name that is no plain file name.
std::string RecordPath(const LVM_VG_INFO *pVG)
{
    const char *name = pVG != nullptr ? pVG->szVGName : "";
    if (name[0] == '\0' || name[0] == '.' || std::strchr(name, '/') != nullptr) {
        return {};
    }
    return std::string(kOfflineDir) + "/" + name;
}

bool DirSync(const char *szDir)
{
    zuvo::core::UniqueFd dir(open(szDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    return dir && fsync(dir.get()) == 0;
}

} // namespace

bool SpaceVGOfflineRecord(const LVM_VG_INFO *pVG)
{
    std::string path = RecordPath(pVG);
    if (path.empty() || (mkdir("/etc/space", 0755) != 0 && errno != EEXIST) ||
        (mkdir(kOfflineDir, 0700) != 0 && errno != EEXIST)) {
        Log(LOG_ERR, "%s:%d Failed to record that %s goes offline, errno=%m", __FILE_NAME__, __LINE__,
            pVG != nullptr ? pVG->szVGPath : "");
        return false;
    }
    zuvo::core::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd || fsync(fd.get()) != 0 || fd.close() != 0 || !DirSync(kOfflineDir) || !DirSync("/etc/space")) {
        Log(LOG_ERR, "%s:%d Failed to record that %s goes offline, errno=%m", __FILE_NAME__, __LINE__,
            pVG->szVGPath);
        return false;
    }
    return true;
}

bool SpaceVGOfflineRecorded(const LVM_VG_INFO *pVG)
{
    std::string path = RecordPath(pVG);
    struct stat st{};
    return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0;
}

void SpaceVGOfflineRecordRemove(const LVM_VG_INFO *pVG)
{
    std::string path = RecordPath(pVG);
    if (path.empty()) {
        return; // a name no record can be made for has none
    }
    bool removed = unlink(path.c_str()) == 0;
    if (!removed && errno == ENOENT) {
        return; // no record, as for every group no expansion took offline: nothing to remove or to sync
    }
    if (!removed || !DirSync(kOfflineDir)) {
        Log(LOG_ERR, "%s:%d Failed to remove the offline record of %s, errno=%m", __FILE_NAME__, __LINE__,
            pVG->szVGPath);
    }
}

} // namespace zuvo::storage::detail
