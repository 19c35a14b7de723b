// Reads pairs split at szSep into *ppHash: without a key list every pair (a later line of a key wins); with
// one only its keys, each from its first line, stopping once all were found.
// Returns the number of items in the hash; -1 with 0x0D00, 0x0900, 0x0A00 or 0x0200.
#include <cstring>
#include <string>
#include <syslog.h>

#include "core/file/file_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::core;
using namespace zuvo::core::file;

namespace {

// Splits line at szSep: the key is the first non-empty piece before a separator, the value all after that
// separator. false when no separator follows the key or the key is empty.
bool SplitAt(std::string_view line, std::string_view sep, std::string &key, std::string &value)
{
    size_t begin = 0;
    while (line.substr(begin, sep.size()) == sep) {
        begin += sep.size();
    }
    size_t at = line.find(sep, begin);
    if (at == std::string_view::npos) {
        return false;
    }
    key = Trimmed(line.substr(begin, at - begin));
    value = Trimmed(line.substr(at + sep.size()));
    return !key.empty();
}

} // namespace

int ZUVLCFileGetKeys(const char *szFile, const ZUVLSZLIST *pKeyList, ZUVLSZHASH **ppHash, const char *szSep)
{
    if (szFile == nullptr || ppHash == nullptr || *ppHash == nullptr || szSep == nullptr || *szSep == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return GuardAlloc(-1, [&] {
        UniqueMalloc<ZUVLSZLIST> work;
        if (pKeyList != nullptr && pKeyList->nItem > 0) {
            ZUVLSZLIST *list = ZUVLCSzListAlloc(0);
            if (list == nullptr) {
                return -1;
            }
            if (ZUVLCSzListOr(&list, pKeyList, 0) == nullptr) {
                ZUVLCSzListFree(list);
                zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCSzListOr() failed!! zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__,
                                    ZUVLCErrGet());
                return -1;
            }
            work.reset(list);
        }
        std::string key;
        std::string value;
        int read = ForEachLine(szFile, [&](std::string_view line) {
            if (IsComment(line) || !SplitAt(line, szSep, key, value)) {
                return Step::kNext;
            }
            if (work) {
                int idx = ZUVLCSzListFind(work.get(), key.c_str());
                if (idx < 0) {
                    return Step::kNext;
                }
                ZUVLCSzListRemove(work.get(), idx);
            }
            // A failed set leaves the key out; the caller sees it missing from the hash.
            ZUVLCSzHashSetValue(ppHash, key.c_str(), value.c_str());
            return work && work->nItem == 0 ? Step::kStop : Step::kNext;
        });
        if (read != 0) {
            return -1;
        }
        return (*ppHash)->nItems;
    });
}
