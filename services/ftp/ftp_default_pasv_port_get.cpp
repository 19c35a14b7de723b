// The passive port range the FTP server uses when none is set: it starts at 55536 and grows with the
// number of services the model supports ("maxservices" of the defaults file, 128 when absent). Returns 0;
// -1 with 0x0D00. The end is held at the start or above and at 65535 or below.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "services/ftp/ftp_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/ftp.h"

using namespace zuvo::services::ftp;

namespace {

// The key's number; 128 when there is no key line at all, 0 for an empty or non-numeric value.
long MaxServices()
{
    char buf[64];
    int r = ReadKey(kDefaultsConf, "maxservices", buf, sizeof buf);
    if (r > 0) {
        return std::strtol(buf, nullptr, 10);
    }
    // An empty value reads like an absent key; only a key line tells them apart.
    char line[256];
    if (r == 0 && ZUVLCFileGetLine(kDefaultsConf, "maxservices", line, sizeof line, ZUVLC_FILE_MATCH_BEGIN) > 0 &&
        ZUVLCFileLineKeyMatch(line, "maxservices") == 1) {
        return 0;
    }
    return 128;
}

} // namespace

int ZUVOFtpDefaultPasvPortGet(int *pLow, int *pHigh)
{
    if (pLow == nullptr || pHigh == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    constexpr long kLow = 55536;
    constexpr long kPortMax = 65535;
    *pLow = static_cast<int>(kLow);
    // Held inside the port numbers and never below the start: a model with few (or a value with no) services
    // would otherwise give an empty range, a huge value one that overflows.
    const long services = MaxServices();
    const long grow = services <= 0 ? 0 : std::min(services / 32, kPortMax);
    *pHigh = static_cast<int>(std::clamp(kLow - 1 + 2 * grow, kLow, kPortMax));
    return 0;
}
