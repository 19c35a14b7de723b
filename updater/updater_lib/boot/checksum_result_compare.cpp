#include <cstdio>
#include <cstring>
#include <string>

#include "core/internal.h"
#include "updater/updater_lib/boot/checksum.h"

namespace zuvo::updater::checksum {

namespace {
std::string gResultFile = "/tmp/cksum.tmp";
}

void SetResultFile(const char *szPath)
{
    gResultFile = szPath != nullptr ? szPath : "/tmp/cksum.tmp";
}

const char *ResultFile()
{
    return gResultFile.c_str();
}

} // namespace zuvo::updater::checksum

// Compares the CRC and size that the CRC command printed for the last file with the list's texts; the list
// holds them exactly as the tool prints them, so they are compared as text ("0123" is not "123").
// Returns 0, 0x0900 or 0x3800.
int ChecksumResultCompare(const char *szCrc, const char *szSize)
{
    using zuvo::core::UniqueFile;
    UniqueFile fp(std::fopen(zuvo::updater::checksum::ResultFile(), "re"));
    if (!fp) {
        return ZUVO_CHECKSUM_ERR_OPEN;
    }
    char line[512];
    if (std::fgets(line, sizeof line, fp.get()) == nullptr || line[0] == '\0' || line[0] == '\n') {
        return ZUVO_CHECKSUM_ERR_MISMATCH;
    }
    char crc[16];
    char size[16];
    if (std::sscanf(line, "%15s %15s", crc, size) != 2) {
        return ZUVO_CHECKSUM_ERR_MISMATCH;
    }
    if (szCrc == nullptr || szSize == nullptr || std::strcmp(crc, szCrc) != 0 || std::strcmp(size, szSize) != 0) {
        return ZUVO_CHECKSUM_ERR_MISMATCH;
    }
    return ZUVO_CHECKSUM_OK;
}
