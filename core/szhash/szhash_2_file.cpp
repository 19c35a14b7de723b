#include <new>
#include <string>

#include "core/file/file_internal.h"
#include "core/szhash/szhash_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"

using namespace zuvo::core::szhash;

namespace {

bool WriteAll(FILE *fp, const std::string &text)
{
    return std::fwrite(text.data(), 1, text.size(), fp) == text.size();
}

int Write(FILE *fp, const char *section, const ZUVLSZHASH *pHash, const char *fmt)
{
    std::string line;
    // The format is filled in by the key-line formatter, never handed to printf: it is checked completely
    // before the first byte is written, so a bad one leaves the stream untouched.
    if (!ZUVLCFileCheckFormat(fmt) || !zuvo::core::file::FormatKeyLine(line, fmt, "", "")) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (section) {
        if (std::fprintf(fp, "[%s]\n", section) < 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
            return -1;
        }
    }
    if (!pHash)
        return 0;
    for (int i = 0; i < pHash->nBuckets; ++i) {
        if (!IsLive(pHash, i))
            continue;
        zuvo::core::file::FormatKeyLine(line, fmt, At(pHash, pHash->aSlot[i].offKey),
                                        At(pHash, pHash->aSlot[i].offValue));
        if (!WriteAll(fp, line)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
            return -1;
        }
    }
    return 0;
}

}  // namespace

// Writes "[section]\n" when section is given, then every live pair in slot order as a key line of fmt (NULL:
// "%s=%s\n"). A NULL hash writes only the header. Returns 0; -1 with 0x0D00 for a NULL stream or a bad
// format (nothing written), 0x0B00 when a write fails, 0x0200 when memory runs out.
int ZUVLCSzHash2File(FILE *fp, const char *section, const ZUVLSZHASH *pHash, const char *fmt)
{
    if (!fp) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    try {
        return Write(fp, section, pHash, fmt);
    } catch (const std::bad_alloc &) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
}
