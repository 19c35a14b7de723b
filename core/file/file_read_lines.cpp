// Pushes the file into *ppList in the pieces that 1024-byte reads give: a line of 1023 bytes or more becomes
// several items; newlines are kept.
// Returns 0; -1 with 0x0D00, 0x0900, 0x0A00 or the failed push's code.
#include "core/file/file_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::core;

int ZUVLCFileReadLines(const char *szFile, ZUVLSZLIST **ppList)
{
    if (szFile == nullptr || ppList == nullptr || *ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    UniqueFile fp(zuvo::core::file::OpenToRead(szFile));
    if (!fp) {
        return -1;
    }
    char szBuf[1024];
    while (std::fgets(szBuf, sizeof szBuf, fp.get()) != nullptr) {
        if (ZUVLCSzListPush(ppList, szBuf) < 0) {
            return -1;
        }
    }
    if (std::ferror(fp.get())) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    return 0;
}
