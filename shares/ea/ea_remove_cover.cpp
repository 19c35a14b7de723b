#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "shares/ea/ea_internal.h"

namespace {

struct DirCloser {
    void operator()(DIR *d) const { ::closedir(d); }
};

} // namespace

// Removes the "@eaDir" folder that szPath names up to its first component "@eaDir" when it holds nothing but, at most,
// a regular file ".cover" (removed with it). Returns 0 removed or already missing; -1 kept, no "@eaDir" in
// the path, or a failure (logged).
extern "C" int EARemoveCover(const char *szPath)
{
    if (szPath == nullptr) {
        return -1;
    }
    // A whole component only: a user's folder "my@eaDir" is no metadata folder, and "x@eaDirY" must not lead
    // to a sibling "x@eaDir".
    const std::string_view path(szPath);
    size_t end = std::string_view::npos;
    for (size_t start = 0; start <= path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            slash = path.size();
        }
        if (path.substr(start, slash - start) == "@eaDir") {
            end = slash;
            break;
        }
        start = slash + 1;
    }
    if (end == std::string_view::npos) {
        return -1;
    }
    std::string dir(szPath, end);
    std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
    if (!d) {
        if (errno == ENOENT) {
            return 0;
        }
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to opendir %s, reason=%m.\n", __FILE_NAME__, __LINE__, dir.c_str());
        return -1;
    }
    bool cover = false;
    while (struct dirent *ent = ::readdir(d.get())) {
        if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) {
            continue;
        }
        struct stat st;
        if (std::strcmp(ent->d_name, ".cover") == 0 &&
            ::fstatat(::dirfd(d.get()), ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            cover = true;
            continue;
        }
        return -1;
    }
    d.reset();
    if (cover && ::unlink((dir + "/.cover").c_str()) != 0) {
        return -1;
    }
    return ::rmdir(dir.c_str()) == 0 ? 0 : -1;
}
