// The syntax test of every stored share name. Returns 1 when the name is valid, else 0.
#include <cstring>

#include "shares/name/name_internal.h"
#include "zuvocore/unicode.h"
#include "zuvoshares/share.h"

static bool IsNameByte(unsigned char c)
{
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == ' ';
}

int BlZUVLIsShareName(const char *szName)
{
    if (szName == nullptr || szName[0] == '\0') {
        return 0;
    }
    const size_t len = std::strlen(szName);
    // A name that is not UTF-8 cannot be counted in code points; it is held to the same limit in bytes, so
    // that it still fits every key and record built from a name.
    int chars = ZUVLCUnicodeUTF8StrCountChar(szName);
    if (chars < 0) {
        chars = len > static_cast<size_t>(zuvo::shares::name::kMaxNameChars) ? zuvo::shares::name::kMaxNameChars + 1
                                                                             : static_cast<int>(len);
    }
    if (chars > zuvo::shares::name::kMaxNameChars) {
        return 0;
    }
    if (szName[0] == ' ' || szName[0] == '-' || szName[len - 1] == ' ') {
        return 0;
    }
    // Share paths and removal commands are built from the name: "." and ".." would name the volume itself or
    // its parent.
    if (std::strcmp(szName, ".") == 0 || std::strcmp(szName, "..") == 0) {
        return 0;
    }
    for (size_t i = 0; i < len; ++i) {
        if (!IsNameByte(static_cast<unsigned char>(szName[i]))) {
            return 0;
        }
    }
    return 1;
}
