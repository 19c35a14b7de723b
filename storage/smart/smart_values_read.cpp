// Reads the SMART value page of a disk through its back end, with its 16-bit fields in host order.
// Returns 0 or -1.
#include <bit>
#include <utility>

#include "storage/smart/smart_internal.h"
#include "zuvostorage/smart.h"

extern "C" int SmartValuesRead(const char *szDisk, int fd, void *page)
{
    using namespace zuvo::storage::detail;
    SMART_CMD_INTERFACE cmd = SmartCmdInterfaceSelect(szDisk);
    if (cmd == SmartNullCommandInterface || page == nullptr) {
        return -1;
    }
    if (cmd(fd, SMART_CMD_READ_VALUES, page) != 0) {
        return -1;
    }
    if constexpr (std::endian::native == std::endian::big) {
        // The drive sends its 16-bit fields little-endian.
        auto *b = static_cast<unsigned char *>(page);
        auto swap = [b](int off) { std::swap(b[off], b[off + 1]); };
        swap(0);
        swap(364);
        swap(368);
        for (int i = 0; i < kSmartEntries; ++i) {
            swap(kSmartEntriesOffset + i * kSmartEntrySize + 1);
        }
    }
    return 0;
}
