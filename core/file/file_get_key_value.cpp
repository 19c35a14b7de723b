// Reads the value of szKey: of its first key line, or with flag 1 of its last key line that has a value.
// Returns strlen(value) + 1 with the value in szBuf (szBuf NULL with cbBuf 0: the size needed); 0 with 0x2000
// when the key has no value; -1 with 0x0D00, 0x0900, 0x0A00 or 0x0100 (szBuf too small).
#include <cstring>
#include <string>

#include "core/file/file_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::core;
using namespace zuvo::core::file;

namespace {

// The value of a key line: what follows the '=' that ends the key, up to the first newline, trimmed.
// false when nothing follows that '=' (or there is none).
bool LineValue(std::string_view line, std::string &value)
{
    KeyPiece k = FindKeyPiece(line);
    if (k.equals == std::string_view::npos) {
        return false;
    }
    std::string_view rest = line.substr(k.equals + 1);
    rest = rest.substr(0, rest.find('\n'));
    if (rest.empty()) {
        return false;
    }
    value = Trimmed(rest);
    return true;
}

} // namespace

int ZUVLCFileGetKeyValue(const char *szFile, const char *szKey, char *szBuf, int cbBuf, int flags)
{
    if (szFile == nullptr || szKey == nullptr || flags < 0 || (szBuf == nullptr && cbBuf != 0) || cbBuf < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string_view key(szKey);
    return GuardAlloc(-1, [&] {
        std::string value;
        int result = 0;
        int read = ForEachLine(szFile, [&](std::string_view line) {
            if (!IsKeyLineOf(line, key)) {
                return Step::kNext;
            }
            if (LineValue(line, value)) {
                result = static_cast<int>(std::strlen(value.c_str())) + 1;
                if (szBuf != nullptr && cbBuf >= result) {
                    std::memcpy(szBuf, value.c_str(), static_cast<size_t>(result));
                }
            }
            return (flags & ZUVLC_FILE_MATCH_LAST) ? Step::kNext : Step::kStop;
        });
        if (read != 0) {
            return -1;
        }
        if (szBuf != nullptr && result > cbBuf) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
            return -1;
        }
        if (result == 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
            return 0;
        }
        return result;
    });
}
