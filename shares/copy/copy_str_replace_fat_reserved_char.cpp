#include <cstring>
#include <string>

#include "shares/copy/copy_internal.h"

namespace {

bool FatReserved(unsigned char c)
{
    switch (c) {
    case 0x22:
    case 0x2A:
    case 0x2F:
    case 0x3A:
    case 0x3C:
    case 0x3E:
    case 0x3F:
    case 0x5C:
    case 0x7C:
    case 0x0A:
    case 0x0D:
        return true;
    default:
        return false;
    }
}

} // namespace

// Writes szPath into szBuf with every character that FAT refuses in its last component turned into '-';
// earlier components are left as they are (a folder copy cleans each level's own name as it goes). Returns 0;
// -1 (0x0D00 for NULL, a size of 0 or less, "/" or a relative path; 0xC300 for a result longer than the
// buffer, which cut would name another file).
extern "C" int ZUVOCopyStrReplaceFatReservedChar(const char *szPath, char *szBuf, int cbBuf)
{
    if (szPath == nullptr || szBuf == nullptr || cbBuf <= 0 || szPath[0] != '/' || std::strcmp(szPath, "/") == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string path(szPath);
    size_t slash = path.rfind('/');
    std::string dir = path.substr(0, slash);
    std::string name = path.substr(slash + 1);
    for (char &c : name) {
        if (FatReserved(static_cast<unsigned char>(c))) {
            c = '-';
        }
    }
    const std::string out = dir + "/" + name;
    if (out.size() >= static_cast<size_t>(cbBuf)) {
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_NAME_TOO_LONG);
        return -1;
    }
    std::memcpy(szBuf, out.c_str(), out.size() + 1);
    return 0;
}
