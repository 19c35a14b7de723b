// Reads the FIS directory of an MTD device: counts its entries, or decodes them into the caller's buffer.
// Returns the number of entries (their bytes through pcbEntries), or -1.
#include <cerrno>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/mtd/mtd.h"

namespace {

// Reads up to count bytes, going on after short reads, as a device may deliver an entry in pieces.
ssize_t ReadFull(int fd, unsigned char *buf, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = read(fd, buf + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return done > 0 || n == 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

int ZUVOMTDGetPartitionInfo(const char *szDevice, ZUVO_MTD_FIS_ENTRY *pEntries, int cbBuf, int *pcbEntries)
{
    using namespace zuvo;
    if (szDevice == nullptr || pcbEntries == nullptr || (pEntries != nullptr && cbBuf <= 0) ||
        (pEntries == nullptr && cbBuf != 0)) {
        platform::Log(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return -1;
    }
    core::UniqueFd fd(open(szDevice, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        platform::Log(LOG_ERR, "%s(%d): fail to open mtd device, errno = %d", __func__, __LINE__, errno);
        return -1;
    }
    unsigned char raw[ZUVO_FIS_ENTRY_SIZE];
    int count = 0;
    for (;;) {
        errno = 0;
        if (ReadFull(fd.get(), raw, sizeof raw) != static_cast<ssize_t>(sizeof raw)) {
            platform::Log(LOG_ERR, "%s(%d): failed to read from %s(errno = %d)", __func__, __LINE__, szDevice, errno);
            return -1;
        }
        if (raw[0] == 0xFF) {
            break;
        }
        if (pEntries != nullptr) {
            if (static_cast<long>(count + 1) * ZUVO_FIS_ENTRY_SIZE > cbBuf) {
                platform::Log(LOG_ERR, "%s(%d): not enough memory", __func__, __LINE__);
                return -1;
            }
            ZUVOMTDFISEntryDecode(raw, &pEntries[count]);
        }
        ++count;
    }
    *pcbEntries = count * ZUVO_FIS_ENTRY_SIZE;
    return count;
}
