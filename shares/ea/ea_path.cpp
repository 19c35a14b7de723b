#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "shares/ea/ea_internal.h"

namespace {

constexpr size_t kFlatNameMax = 242;
// Characters that stand in for the cut part of a long name: the byte sum of that part picks one.
constexpr char kShortNameTable[] = "1234567890abcdefghijklmnopqrstuvwxyz-_=+';[]{}~`.!@#$%^&*() ";
static_assert(sizeof(kShortNameTable) - 1 == 60);

// A flat-layout name longer than 242 bytes becomes exactly 242 bytes: its head, one table character for the
// bytes from index 241 on, and an extension of up to six bytes kept, so that long names stay apart and keep
// their type.
std::string ShortName(std::string_view name)
{
    size_t n = name.size();
    unsigned sum = 0;
    for (size_t i = kFlatNameMax - 1; i < n; ++i) {
        sum += static_cast<unsigned char>(name[i]);
    }
    char c = kShortNameTable[sum % 60];
    std::string_view tail = name.substr(n - 6);
    size_t dot = tail.rfind('.');
    std::string out;
    if (dot != std::string_view::npos) {
        std::string_view ext = tail.substr(dot);
        out.append(name.substr(0, kFlatNameMax - 1 - ext.size()));
        out.push_back(c);
        out.append(ext);
    } else {
        out.append(name.substr(0, kFlatNameMax - 1));
        out.push_back(c);
    }
    return out;
}

} // namespace

// Writes the "@eaDir" side-file path of stream szStream of szPath in the layout type (0 folder, 1 flat, other
// <dir>/@eaDir/<stream>). Returns 0; -1 (0x0D00, 0xC300 with ENAMETOOLONG, 0x0200).
extern "C" int EAPath(int type, const char *szPath, const char *szStream, char *szBuf, int cbBuf)
{
    using namespace zuvo::shares::ea;
    if (szPath == nullptr || szStream == nullptr || szBuf == nullptr || cbBuf <= 0 || *szPath == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    SplitPath s = Split(szPath);
    if (!FitsResult(s.path.size() + std::strlen(szStream) + 8, cbBuf, __FILE_NAME__, __LINE__)) {
        return -1;
    }
    try {
        std::string name(s.name);
        if (type == ZUVO_EA_TYPE_FLAT && name.size() > kFlatNameMax) {
            name = ShortName(s.name);
        }
        std::string shortened = s.hasSlash ? std::string(s.dir) + "/" + name : name;
        std::string dir(ZUVO_EA_MAXPATH + 1, '\0');
        if (ZUVOEADirPath(type, shortened.c_str(), dir.data(), static_cast<int>(dir.size())) != 0) {
            return -1;
        }
        dir.resize(std::strlen(dir.c_str()));
        dir.append("/");
        if (type == ZUVO_EA_TYPE_FLAT) {
            dir.append(name);
            dir.append("@");
        }
        dir.append(szStream);
        CopyOut(dir, szBuf);
    } catch (const std::bad_alloc &) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    return 0;
}
