// Where the data starts on a member of an array, as its superblock records it.
#include <cstdlib>
#include <cstring>

#include "core/internal.h"
#include "storage/raid/raid_internal.h"

namespace zuvo::storage::raid {

// Scans the text from Examine line by line and takes the number after the colon of the first "Data
// Offset" line; -1 covers a NULL device, a failed Examine and a missing or unusable entry.
long long DataOffsetSectors(const char *szDev)
{
    if (szDev == nullptr) {
        return -1;
    }
    char *output = nullptr;
    int rc = Examine(szDev, &output);
    zuvo::core::UniqueMalloc<char> hold(output);
    if (rc != 0 || output == nullptr) {
        return -1;
    }
    for (const char *line = output; line != nullptr && *line != '\0';) {
        const char *next = std::strchr(line, '\n');
        const char *key = line + std::strspn(line, " \t");
        if (std::strncmp(key, "Data Offset", 11) == 0) {
            const char *colon = std::strchr(key, ':');
            // strchr runs past the line end, so a colon beyond next belongs to a later field.
            if (colon == nullptr || (next != nullptr && colon > next)) {
                return -1;
            }
            char *end = nullptr;
            long long sectors = std::strtoll(colon + 1, &end, 10);
            // end still at colon + 1 means no digits were found; " 2048 sectors" gives 2048, the
            // trailing word ignored.
            return end != colon + 1 && sectors >= 0 ? sectors : -1;
        }
        line = next != nullptr ? next + 1 : nullptr;
    }
    return -1;
}

} // namespace zuvo::storage::raid
