/*
 * Takes the kernel's answer for a path first, then replaces only f_type when a line of the setting
 * file names a folder that holds the path; without that file the answer stays as it is.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/statfs.h"

namespace zuvo::platform {

namespace {

long MagicOf(std::string_view type)
{
    if (type == "vfat") {
        return 0x4D44;
    }
    if (type == "ntfs") {
        return 0x5346544E;
    }
    if (type == "hfsplus") {
        return 0x482B;
    }
    // An unknown type gives 0, which makes StatFs pass over its line.
    return 0;
}

// True when path is folder or lies below it.
bool Below(std::string_view path, std::string_view folder)
{
    while (folder.size() > 1 && folder.back() == '/') {
        folder.remove_suffix(1);
    }
    if (path.substr(0, folder.size()) != folder) {
        return false;
    }
    // "/a" holds "/a/b" but not "/ab"; the size test comes first, so the index stays inside path.
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

} // namespace

int StatFs(const char *path, struct statfs *pSfs)
{
    if (::statfs(path, pSfs) != 0) {
        return -1;
    }
    FILE *fp = std::fopen(kFsTypeStandin, "re");
    if (fp == nullptr) {
        return 0;
    }
    size_t best = 0;
    char line[4200];
    while (std::fgets(line, sizeof line, fp) != nullptr) {
        std::string_view text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
            text.remove_suffix(1);
        }
        // Split at the last blank, so a folder's name may hold blanks itself.
        const size_t blank = text.rfind(' ');
        if (blank == std::string_view::npos) {
            continue;
        }
        const std::string_view folder = text.substr(0, blank);
        const long magic = MagicOf(text.substr(blank + 1));
        // Of two matches of equal length, the earlier line wins.
        if (magic != 0 && folder.size() > best && Below(path, folder)) {
            best = folder.size();
            pSfs->f_type = magic;
        }
    }
    std::fclose(fp);
    return 0;
}

} // namespace zuvo::platform
