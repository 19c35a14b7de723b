// The passive port range the FTP server uses when none is set: it starts at 55536 and grows with the
// number of services the model supports ("maxservices" of the defaults file, 128 when absent). Returns 0;
// -1 with 0x0D00.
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
    *pLow = 55536;
    *pHigh = static_cast<int>(55535 + 2 * (MaxServices() / 32));
    return 0;
}
