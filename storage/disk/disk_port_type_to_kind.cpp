// The kind bit of a port type. Returns 0 with *pKind set, -1 for a type without a kind (*pKind unchanged).
#include "zuvostorage/disk.h"
#include "zuvostorage/port.h"

extern "C" int ZUVODiskPortTypeToKind(int portType, int *pKind)
{
    int kind;
    switch (portType) {
    case DISK_PORT_TYPE_INTERNAL:
        kind = ZUVO_DISK_KIND_INTERNAL;
        break;
    case DISK_PORT_TYPE_ESATA:
        kind = ZUVO_DISK_KIND_SATA;
        break;
    case DISK_PORT_TYPE_EUNIT:
        kind = ZUVO_DISK_KIND_EUNIT;
        break;
    case DISK_PORT_TYPE_USB:
        kind = ZUVO_DISK_KIND_USB;
        break;
    case DISK_PORT_TYPE_CACHE:
        kind = ZUVO_DISK_KIND_CACHE;
        break;
    default:
        return -1;
    }
    if (pKind != nullptr) {
        *pKind = kind;
    }
    return 0;
}
