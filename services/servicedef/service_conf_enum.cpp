// Reads the definition files of "/usr/zuvo/etc/services.d" (which bit 1) and then "/usr/local/etc/services.d"
// (bit 2), each put at the head of *ppList. Returns the number of files read (a directory that cannot be
// listed counts none); -1 with 0x0D00.
#include <utility>

#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;

int ZUVOServiceConfEnum(ZUVO_SERVICE_CONF **ppList, int which)
{
    if (ppList == nullptr || (which & 3) == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int count = 0;
    for (const auto &[bit, dir] : {std::pair{1, kZuvoServicesDir}, std::pair{2, kLocalServicesDir}}) {
        if ((which & bit) != 0) {
            const int n = ZUVOServiceConfDirEnum(ppList, dir);
            count += n > 0 ? n : 0;
        }
    }
    return count;
}
