// The event-text file of the event log: the text of every event the file's first sections name, with
// arguments that are themselves placeholders, and of an event it lacks.
#include <cstdlib>
#include <string>

#include "core/log/log_internal.h"
#include "fuzz/fuzz_target.h"
#include "zuvocore/file.h"
#include "zuvocore/log.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"

int zuvo::fuzz::EventTexts(const uint8_t *data, size_t size)
{
    WriteInput("/usr/zuvo/zuvosdk/texts/enu/events", data, size);
    zuvo::core::log::EventTextCacheReset();
    ZUVLSZLIST *sections = ZUVLCSzListAlloc(0);
    int count = ZUVLCFileEnumSection("/usr/zuvo/zuvosdk/texts/enu/events", &sections);
    for (int i = 0; i < count && i < 4; ++i) {
        ZUVLSZHASH *texts = ZUVLCSzHashAlloc(0);
        ZUVLSZLIST *keys = ZUVLCSzListAlloc(0);
        if (ZUVLCFileGetSection("/usr/zuvo/zuvosdk/texts/enu/events", ZUVLCSzListGet(sections, i), &texts) > 0) {
            int n = ZUVLCSzHashEnumKey(texts, &keys);
            for (int k = 0; k < n && k < 16; ++k) {
                auto id = static_cast<uint32_t>(std::strtoul(ZUVLCSzListGet(keys, k), nullptr, 16));
                std::free(ZUVOLogEventTextGet(id, "enu", "@2", "", nullptr, "share@1@1"));
            }
        }
        ZUVLCSzListFree(keys);
        ZUVLCSzHashFree(texts);
    }
    ZUVLCSzListFree(sections);
    std::free(ZUVOLogEventTextGet(0x11300099, "enu", "a", "b", "c", "d"));
    return 0;
}
