// Tells whether a path lies in the recycle bin of the share that holds it: "#recycle" right below the share's
// folder, or, in the home share, below a user's home ("<user>/#recycle", or "@DH-<domain>/<n>/<user>/#recycle"
// for domain users). Returns 1 or 0 (0x0D00 for a bad path or a path in no share).
#include <cstring>
#include <strings.h>

#include "core/internal.h"
#include "zuvoshares/share_lookup.h"

namespace {

// True when rest begins with the folder "#recycle" (followed by '/' or the end).
bool IsRecycle(const char *rest)
{
    constexpr char kRecycle[] = "#recycle";
    constexpr size_t kLen = sizeof kRecycle - 1;
    return std::strncmp(rest, kRecycle, kLen) == 0 && (rest[kLen] == '\0' || rest[kLen] == '/');
}

// rest after its first n components (and their '/'); NULL when it has fewer.
const char *Skip(const char *rest, int n)
{
    for (int i = 0; i < n; ++i) {
        const char *slash = std::strchr(rest, '/');
        if (slash == nullptr) {
            return nullptr;
        }
        rest = slash + 1;
    }
    return rest;
}

} // namespace

int ZUVOShareIsShareRecycle(const char *szPath)
{
    if (szPath == nullptr || std::strlen(szPath) <= 1 || szPath[0] != '/') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    ZUVOSHARE *share = nullptr;
    const int found = ZUVOShareGetByAttrStr(szPath, ZUVO_SHARE_ATTR_PATH, &share);
    zuvo::core::UniqueMalloc<ZUVOSHARE> holder(share);
    if (found != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    const char *rest = szPath + std::strlen(share->szPath);
    if (*rest == '/') {
        ++rest;
    }
    if (IsRecycle(rest)) {
        return 1;
    }
    // Only the home share holds users' homes; another share whose name merely begins with "homes" is an
    // ordinary share.
    if (::strcasecmp(share->szName, "homes") != 0) {
        return 0;
    }
    const char *below = Skip(rest, std::strncmp(rest, "@DH-", 4) == 0 ? 3 : 1);
    return below != nullptr && IsRecycle(below) ? 1 : 0;
}
