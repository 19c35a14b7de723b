// The room kept free at the end of a data partition, which the minimal disk size adds.
#include "zuvostorage/raid.h"

extern "C" unsigned long long ZUVORAIDReservedSizeGet(void)
{
    return 0x10000ULL;
}
