// The path rule of every removal and replacement of a share folder: true only for a path strictly below a volume
// root with clean components.
#include <cstring>
#include <string_view>

#include "shares/move/move_internal.h"
#include "zuvostorage/volume.h"

bool zuvo::shares::move::PathIsBelowVolumeRoot(const char *szPath)
{
    if (szPath == nullptr || szPath[0] != '/') {
        return false;
    }
    std::string_view path(szPath);
    // Each component is checked before the volume root is asked for, so that ".." cannot lead the root out.
    for (size_t pos = 1; pos <= path.size();) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        std::string_view part = path.substr(pos, end - pos);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        pos = end + 1;
    }
    VOLUME_PATH_INFO info = {};
    if (ZUVOVolumeRootPathParse(szPath, &info) != 0) {
        return false;
    }
    size_t rootLen = std::strlen(info.szRootPath);
    return rootLen > 1 && path.size() > rootLen + 1 && path.substr(0, rootLen) == info.szRootPath &&
           path[rootLen] == '/';
}

bool zuvo::shares::move::PathsNest(const char *szA, const char *szB)
{
    if (szA == nullptr || szB == nullptr) {
        return false;
    }
    std::string_view a(szA);
    std::string_view b(szB);
    if (a.size() == b.size()) {
        return false;
    }
    std::string_view shorter = a.size() < b.size() ? a : b;
    std::string_view longer = a.size() < b.size() ? b : a;
    return longer.substr(0, shorter.size()) == shorter && (longer[shorter.size()] == '/' || shorter.ends_with('/'));
}
