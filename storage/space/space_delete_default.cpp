// Deletes a space the default way. Returns what ZUVOSpaceDelete returns.
#include "zuvostorage/space_check.h"

extern "C" int ZUVOSpaceDeleteDefault(const char *szSpacePath)
{
    return ZUVOSpaceDelete(szSpacePath);
}
