// Adds to *ppList the ports that the port first (last -1) or the range first..last shares with each item of
// szOther (comma items, ranges joined by sepOther, either end first). Returns 1 when any was found, 0 when
// none; -1 for bad arguments or a malformed item of szOther.
#include <string>

#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;

int ZUVOServicePortTextParse(int first, int last, const char *szOther, char sepOther, ZUVO_SERVICE_CONF_PORT **ppList)
{
    if (first < 0 || last < -1 || szOther == nullptr || ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const bool range = last >= 0;
    const unsigned a = range && last < first ? last : first;
    const unsigned b = range ? (last < first ? first : last) : first;
    int found = 0;
    for (const std::string &item : SplitTrimmed(TrimBlanks(szOther), ',')) {
        if (item.empty()) {
            continue;
        }
        unsigned c = 0, d = 0;
        bool otherRange = false;
        if (!PortItemParse(item, sepOther, &c, &d, &otherRange)) {
            return -1;
        }
        if (c > b || d < a) {
            continue;
        }
        int r = 0;
        if (!range) {
            r = CollisionAdd(a, a, false, ppList);
        } else if (!otherRange) {
            r = CollisionAdd(c, c, false, ppList);
        } else {
            const unsigned lo = a > c ? a : c;
            const unsigned hi = b < d ? b : d;
            r = CollisionAdd(lo, hi, lo != hi, ppList);
        }
        if (r != 0) {
            return -1;
        }
        found = 1;
    }
    return found;
}
