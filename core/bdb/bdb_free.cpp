// Frees a buffer filled by ZUVLCBdbGet or ZUVLCBdbCursorGet; NULL accepted.
#include "core/bdb/bdb_internal.h"

void ZUVLCBdbFree(void *buffer)
{
    std::free(buffer);
}
