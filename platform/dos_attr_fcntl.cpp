/*
 * Tries the kernel's own command first, then reads and rewrites the attribute word where that is
 * refused.
 */
#include <cerrno>
#include <fcntl.h>

#include "platform/dos_attr_fcntl.h"
#include "platform/stat.h"

namespace zuvo::platform {

int ClearArchiveAttr(int fd)
{
    if (fcntl(fd, kFcntlClearArchive) == 0) {
        return 0;
    }
    if (errno != EINVAL) {
        return -1;
    }
    unsigned int bits = 0;
    if (GetDosAttr(fd, &bits) != 0) {
        return -1;
    }
    // With the bit already clear, nothing is written.
    if ((bits & ZUVO_DOS_ATTR_ARCHIVE) == 0) {
        return 0;
    }
    return SetDosAttr(fd, bits & ~static_cast<unsigned int>(ZUVO_DOS_ATTR_ARCHIVE));
}

} // namespace zuvo::platform
