// The temperature attributes keep the degrees in their first raw byte.
#include <cstdlib>

#include "storage/smart/smart_internal.h"
#include "zuvostorage/smart.h"

namespace zuvo::storage::detail {

int SmartTemperatureFromAttribute(const void *page, unsigned char id)
{
    if (page == nullptr) {
        return -1;
    }
    const auto *b = static_cast<const unsigned char *>(page);
    for (int i = 0; i < kSmartEntries; ++i) {
        const unsigned char *entry = b + kSmartEntriesOffset + i * kSmartEntrySize;
        if (entry[0] == id) {
            char text[21];
            SmartAttribRawValueParse(text, entry);
            return std::atoi(text);
        }
    }
    return -1;
}

}  // namespace zuvo::storage::detail
