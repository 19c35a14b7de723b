#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

#include "shares/ea/ea_internal.h"

// Tells whether szPath is the AppleDouble file of an existing file: its last component begins "._", its first
// four bytes are the AppleDouble magic, and the file it belongs to is in the same folder.
// Returns 0; -1 (0x0D00 missing or empty path, 0x0200), -2 no "._" name, -3 unreadable or another magic,
// -4 the file it belongs to does not exist.
extern "C" int ZUVOEACheckADFile(const char *szPath)
{
    using namespace zuvo::shares::ea;
    if (szPath == nullptr || *szPath == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string dir;
    std::string name;
    try {
        std::string_view path(szPath);
        size_t slash = path.rfind('/');
        dir = slash == std::string_view::npos ? "." : std::string(path.substr(0, slash));
        name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    } catch (const std::bad_alloc &) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (name.compare(0, 2, "._") != 0) {
        return -2;
    }
    zuvo::core::UniqueFd fd(::open(szPath, O_RDONLY | O_CLOEXEC));
    unsigned char magic[4];
    if (!fd || ::read(fd.get(), magic, sizeof(magic)) != static_cast<ssize_t>(sizeof(magic)) ||
        magic[0] != 0x00 || magic[1] != 0x05 || magic[2] != 0x16 || magic[3] != 0x07) {
        return -3;
    }
    return EAADTargetExists(dir.empty() ? "/" : dir.c_str(), name.c_str()) == 1 ? 0 : -4;
}
