// The filter of the share enumeration: the record's type test against the mask the walk carries.
// Returns 0 to accept the record, -1 to pass it over.
#include <cstdint>

#include "zuvoshares/share_lookup.h"

int ShareEnumCallback(const ZUVOSHAREDB_ENUM_OPS *, const ZUVOSHARE *pShare, void *pArg)
{
    return ZUVOShareDBEnumTypeMatched(pShare, static_cast<int>(reinterpret_cast<intptr_t>(pArg)));
}
