// An identify-data text: the drive sends two characters per 16-bit word, high character first, so each word's
// bytes are exchanged; blanks around the text are dropped. At most 64 bytes of src are taken and at most
// cbDst - 1 characters copied to dst (an all-blank text gives "").
#include <cctype>
#include <cstring>

#include "storage/smart/smart_internal.h"

void zuvo::storage::detail::SmartAtaStringGet(char *dst, int cbDst, const void *src, int len)
{
    if (dst == nullptr || cbDst <= 0) {
        return;
    }
    dst[0] = '\0';
    if (src == nullptr || len <= 0) {
        return;
    }
    unsigned char text[64];
    int n = len < static_cast<int>(sizeof(text)) ? len : static_cast<int>(sizeof(text));
    std::memcpy(text, src, static_cast<size_t>(n));
    for (int i = 0; i + 1 < n; i += 2) {
        unsigned char c = text[i];
        text[i] = text[i + 1];
        text[i + 1] = c;
    }
    int end = 0;
    while (end < n && text[end] != '\0') {
        ++end;
    }
    int begin = 0;
    while (begin < end && std::isspace(text[begin])) {
        ++begin;
    }
    while (end > begin && std::isspace(text[end - 1])) {
        --end;
    }
    int copy = end - begin < cbDst - 1 ? end - begin : cbDst - 1;
    std::memcpy(dst, text + begin, static_cast<size_t>(copy));
    dst[copy] = '\0';
}
