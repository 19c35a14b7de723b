// A journal entry of a share change as a later run reads it from its file: parsed, and a parsed entry written
// out and parsed again to the same entry.
#include <cstdlib>

#include "fuzz/fuzz_target.h"
#include "shares/set/share_journal.h"

int zuvo::fuzz::ShareJournalEntry(const uint8_t *data, size_t size)
{
    using namespace zuvo::shares::journal;
    Entry e;
    if (!Parse(std::string(reinterpret_cast<const char *>(data), size), &e)) {
        return 0;
    }
    Entry again;
    if (!Parse(Format(e), &again) || Format(again) != Format(e)) {
        std::abort();
    }
    ZUVOShareFree(ShareOf(e.oldRec));
    return 0;
}
