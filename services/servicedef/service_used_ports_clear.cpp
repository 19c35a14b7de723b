// Clears every entry of the in-use array that lies in one of the service's destination port texts (a port,
// or a range joined by '-'). Returns 0; -1 with 0x0D00 or 0x0200.
#include <cstdlib>
#include <cstring>
#include <syslog.h>
#include <utility>

#include "platform/platform.h"
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;
using zuvo::platform::Log;

// Each destination text becomes an inclusive range lo..hi, and the entries of pInUse whose value
// falls in it are set to 0. Entries are matched by value, not by index, so the array keeps its
// length and order. A service without a text list changes nothing and gives 0.
int ZUVOServiceUsedPortsClear(const ZUVO_FW_SERVICE *pService, int *pInUse, int count)
{
    if (pService == nullptr || (pInUse == nullptr && count > 0)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const ZUVLSZLIST *texts = pService->pDstPorts;
    for (int i = 0; texts != nullptr && i < texts->nItem; ++i) {
        const char *text = ZUVLCSzListGet(texts, i);
        char *copy = text != nullptr ? strdup(text) : nullptr;
        // A null item takes the same exit as a failed strdup; entries cleared for earlier texts
        // stay cleared.
        if (copy == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            Log(LOG_ERR, "%s:%d strdup fail for %s" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                text != nullptr ? text : "(null)", ZUVLC_ERR_ARGS);
            return -1;
        }
        long lo = LeadingNumber(copy);
        long hi = lo;
        if (const char *dash = std::strchr(copy, '-'); dash != nullptr) {
            hi = LeadingNumber(dash + 1);
        }
        // "90-80" gives lo 90 and hi 80; unswapped, the test below would match no entry.
        if (hi < lo) {
            std::swap(lo, hi);
        }
        std::free(copy);
        for (int j = 0; j < count; ++j) {
            if (pInUse[j] >= lo && pInUse[j] <= hi) {
                pInUse[j] = 0;
            }
        }
    }
    return 0;
}
