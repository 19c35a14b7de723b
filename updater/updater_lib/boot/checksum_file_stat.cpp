#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/internal.h"
#include "updater/updater_lib/boot/checksum.h"

namespace {

// Fixed sample values of files without content, as the list's writer records them.
struct Fixed {
    int position;
    int sum;
};
constexpr Fixed kBlockDevice{117, 2552};
constexpr Fixed kCharDevice{130, 1814};
constexpr Fixed kFifo{51, 1824};
constexpr int kEmptyFileSum = 2767;

int ReadFully(int fd, unsigned char *buf, int count)
{
    int done = 0;
    while (done < count) {
        ssize_t n = read(fd, buf + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<int>(n);
    }
    return done;
}

} // namespace

// Computes the sample position, the sum of the sampled bytes and the size of one file.
// Returns 0, 0x2700, 0x3200, 0x0900, 0x2600 or 0x0A00.
int ChecksumFileStat(const char *szPath, int *pPosition, int *pSum, int *pSize)
{
    struct stat st;
    if (szPath == nullptr || pPosition == nullptr || pSum == nullptr || pSize == nullptr || lstat(szPath, &st) != 0) {
        return ZUVO_CHECKSUM_ERR_STAT;
    }
    const Fixed *fixed = S_ISBLK(st.st_mode)    ? &kBlockDevice
                         : S_ISCHR(st.st_mode)  ? &kCharDevice
                         : S_ISFIFO(st.st_mode) ? &kFifo
                                                : nullptr;
    if (fixed != nullptr) {
        *pPosition = fixed->position;
        *pSum = fixed->sum;
        *pSize = 0;
        return ZUVO_CHECKSUM_OK;
    }
    // The list carries 32-bit sizes; larger files are outside its format.
    int size = static_cast<int>(static_cast<uint32_t>(st.st_size));
    if (size == 0) {
        *pPosition = 0;
        *pSum = kEmptyFileSum;
        *pSize = 0;
        return ZUVO_CHECKSUM_OK;
    }
    // The position field is stored offset by the size, so that a line cannot claim a sample before the start.
    int64_t sampleAt = *pPosition < 0 ? random() % size : static_cast<int64_t>(*pPosition) - size;
    if (sampleAt < 0 || sampleAt > INT32_MAX) {
        return ZUVO_CHECKSUM_ERR_POSITION;
    }
    int position = static_cast<int>(sampleAt);
    if (S_ISLNK(st.st_mode)) {
        *pPosition = position;
        *pSum = position;
        *pSize = size;
        return ZUVO_CHECKSUM_OK;
    }

    zuvo::core::UniqueFd fd(open(szPath, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return ZUVO_CHECKSUM_ERR_OPEN;
    }
    if (static_cast<int64_t>(position) + 4 > size) {
        if (position > 3) {
            position -= 4;
        } else {
            position = size > 3 ? size - 4 : 0;
        }
    }
    if (lseek(fd.get(), position, SEEK_SET) == static_cast<off_t>(-1)) {
        return ZUVO_CHECKSUM_ERR_SEEK;
    }
    unsigned char sample[4] = {};
    int wanted = size < 4 ? size : 4;
    if (ReadFully(fd.get(), sample, wanted) != wanted) {
        return ZUVO_CHECKSUM_ERR_READ;
    }
    *pPosition = position;
    *pSum = sample[0] + sample[1] + sample[2] + sample[3];
    *pSize = size;
    return ZUVO_CHECKSUM_OK;
}
