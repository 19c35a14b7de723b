// Turns a volume's mount path into its number and kind.
// Returns 1 with the id filled, 0 for a path of no known form, -1 with 0x0D00 for a NULL argument.
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/volume/volume_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/volume.h"

namespace {

struct VolumePrefix {
    const char *prefix;
    int kind;
};

// Longer prefixes first: every other form also begins with "/volume".
constexpr VolumePrefix kPrefixes[] = {
    {"/volumeX", ZUVO_VOLUME_EUNIT},
    {"/volumeUSB", ZUVO_VOLUME_USB},
    {"/volumeSATA", ZUVO_VOLUME_SATA},
    {"/volume", ZUVO_VOLUME_INTERNAL},
};

bool DigitsThenEnd(const char *p)
{
    while (*p >= '0' && *p <= '9') {
        ++p;
    }
    return *p == '\0' || *p == '/';
}

}  // namespace

extern "C" int ZUVOVolumePathParse(const char *szPath, VOLUME_ID *pVolId)
{
    if (szPath == nullptr || pVolId == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }

    for (const VolumePrefix &form : kPrefixes) {
        size_t len = std::strlen(form.prefix);
        if (std::strncmp(szPath, form.prefix, len) != 0) {
            continue;
        }
        const char *rest = szPath + len;
        bool numbered = form.kind == ZUVO_VOLUME_INTERNAL || form.kind == ZUVO_VOLUME_EUNIT;
        if (numbered && !DigitsThenEnd(rest)) {
            break;
        }
        pVolId->number = zuvo::storage::detail::VolumeAtoi(rest);
        pVolId->kind = form.kind;
        return 1;
    }
    zuvo::platform::Log(LOG_DEBUG, "%s:%d NOT supported volume path: %s", __FILE_NAME__, __LINE__, szPath);
    return 0;
}
