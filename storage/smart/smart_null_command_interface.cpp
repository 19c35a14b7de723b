// The back end of disks without a SMART path: every command fails.
#include "zuvostorage/smart.h"

extern "C" int SmartNullCommandInterface(int, int, void *)
{
    return -1;
}
