// The spaces whose type shares a bit with the mask; as ZUVOSpaceInfoEnum.
#include "storage/space/space_internal.h"

extern "C" int ZUVOSpaceInfoEnumByType(int typeMask, SPACE_INFO **ppList)
{
    SPACE_FILTER filter{};
    filter.pTypeMask = &typeMask;
    return ZUVOSpaceInfoEnum(&filter, ppList);
}
