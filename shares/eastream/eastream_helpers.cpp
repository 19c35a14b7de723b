// Helpers of the EA stream code shared by its public functions.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "shares/eastream/eastream_internal.h"

namespace zuvo::shares::eastream {

void FillAttrHeader(ZUVOEASTREAM *s)
{
    // Clearing starts at byte 82, just behind the Finder information, which EASOpenFile has
    // already read from the file and which must survive. Data length and attribute count become 0
    // this way.
    std::memset(s->header + kAttrMagic - 2, 0, ZUVO_EAS_HEADER_SIZE - (kAttrMagic - 2));
    Put32(s->header + kAttrMagic, kAttrHeaderMagic);
    SetDataStart(s, ZUVO_EAS_HEADER_SIZE);
    Put32(s->header + kTotalSize, ZUVO_EAS_HEADER_SIZE);
}

void FillNewHeader(ZUVOEASTREAM *s)
{
    std::memset(s->header, 0, sizeof(s->header));
    Put32(s->header + kMagic, kAppleDoubleMagic);
    Put32(s->header + kVersion, kAppleDoubleVersion);
    // Copies the 16 characters without the terminating NUL, since the field ends where the
    // descriptor count begins at byte 24.
    std::memcpy(s->header + kFiller, kFillerText, 16);
    Put16(s->header + kDescCount, 2);
    Put32(s->header + kDesc, kEntryFinderInfo);
    Put32(s->header + kDesc + 4, kFinderInfo);
    Put32(s->header + kDesc + 8, ZUVO_EAS_FINDER_INFO_SIZE);
    Put32(s->header + kDesc + 12, kEntryResourceFork);
    Put32(s->header + kDesc + 16, kFirstRead);
    Put32(s->header + kDesc + 20, 0);
    FillAttrHeader(s);
}

bool ReadAt(int fd, void *buf, size_t size, uint64_t offset)
{
    auto *p = static_cast<unsigned char *>(buf);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 means the file ended early; the bytes read so far stay in buf, but the
        // caller gets false.
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void FreeEntries(ZUVOEASTREAM *s)
{
    if (s->pEntries != nullptr) {
        // Goes by nAlloc instead of the header's attribute count, which can differ from the slots
        // allocated. A slot cleared by ZUVOEASUpdateEntry holds a null name, which free accepts.
        for (int i = 0; i < s->nAlloc; ++i) {
            std::free(s->pEntries[i].szName);
        }
        std::free(s->pEntries);
    }
    s->pEntries = nullptr;
    s->nAlloc = 0;
}

} // namespace zuvo::shares::eastream
