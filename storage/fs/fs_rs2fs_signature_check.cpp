// 1 when sector 128 of the device carries the "ZuVoRs2Fs" signature at byte 52, else 0.
#include <cstring>

#include "zuvostorage/disk.h"
#include "zuvostorage/fs.h"

extern "C" int ZUVOFSRs2FsSignatureCheck(const char *szDev)
{
    unsigned char sector[512];
    if (szDev == nullptr || ZUVOReadOneSectorFromDev(szDev, 128, sector) != 0) {
        return 0;
    }
    char signature[10] = {0};
    std::memcpy(signature, sector + 52, 9);
    return std::strcmp(signature, "ZuVoRs2Fs") == 0 ? 1 : 0;
}
