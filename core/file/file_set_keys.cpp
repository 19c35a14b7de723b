// One safe rewrite for many keys: the first line of each key of pHashDel is dropped, the first line of each
// key of pHashSet rewritten with szFormat (NULL: "%s=%s\n"), and keys of pHashSet not met are appended in
// slot order. Each key acted on is removed from its hash. A missing file is created with mode 0644.
// Returns the number of lines changed; -1 with 0x0D00 (also for a line break in a key or value to set),
// 0x0900, 0x2700, 0x0200, 0x0B00 or 0x2800; the old file stays as it was on any failure.
#include <cerrno>
#include <string>
#include <syslog.h>

#include "core/file/file_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::core;
using namespace zuvo::core::file;

namespace {

using zuvo::platform::Log;

// Removes a key that was acted on from its hash.
bool TakeKey(ZUVLSZHASH *pHash, const std::string &key)
{
    if (ZUVLCSzHashRemoveKey(pHash, key.c_str()) == nullptr) {
        Log(LOG_ERR, "%s:%d ZUVLCSzHashRemoveKey() szKey=%s", __FILE_NAME__, __LINE__, key.c_str());
        return false;
    }
    return true;
}

// One line of the old file: 1 when it was dropped or replaced, 0 when copied, -1 on failure.
int ZUVLILineKeyMoveHash2File(SafeRewrite &rewrite, std::string_view line, ZUVLSZHASH *pHashSet, ZUVLSZHASH *pHashDel,
                              const char *szFormat, std::string &out)
{
    std::string trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed[0] == '\n' || trimmed[0] == '#' || trimmed[0] == ';') {
        return rewrite.Write(line) == 0 ? 0 : -1;
    }
    std::string key = LineKey(trimmed);
    if (!key.empty() && pHashDel != nullptr && ZUVLCSzHashGetValue(pHashDel, key.c_str()) != nullptr) {
        return TakeKey(pHashDel, key) ? 1 : -1;
    }
    const char *value = key.empty() ? nullptr : ZUVLCSzHashGetValue(pHashSet, key.c_str());
    if (value == nullptr) {
        return rewrite.Write(line) == 0 ? 0 : -1;
    }
    FormatKeyLine(out, szFormat, key, value);
    if (!TakeKey(pHashSet, key)) {
        return -1;
    }
    return rewrite.Write(out) == 0 ? 1 : -1;
}

} // namespace

int ZUVLCFileSetKeys(const char *szFile, ZUVLSZHASH *pHashSet, ZUVLSZHASH *pHashDel, const char *szFormat)
{
    if (szFile == nullptr || pHashSet == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *fmt = szFormat != nullptr ? szFormat : kDefaultKeyLineFormat;
    return GuardAlloc(-1, [&] {
        std::string out;
        if (!FormatKeyLine(out, fmt, "", "")) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        if (!PairsAreSafe(pHashSet)) {
            return -1;
        }
        UniqueMalloc<ZUVLSZLIST> keys(ZUVLCSzListAlloc(0));
        if (!keys) {
            return -1;
        }

        UniqueFile fp;
        struct stat st;
        // Only a file that does not exist counts as empty; one that cannot be read is never replaced.
        if (OpenForRewrite(szFile, "re", fp, st) == Opened::kFailed) {
            return -1;
        }
        SafeRewrite rewrite;
        if (rewrite.Begin(szFile, fp ? &st : nullptr) != 0) {
            return -1;
        }
        int changed = 0;
        bool lastLineOpen = false;
        if (fp) {
            LineReader reader(fp.get());
            std::string_view line;
            while (reader.Next(line)) {
                int r = ZUVLILineKeyMoveHash2File(rewrite, line, pHashSet, pHashDel, fmt, out);
                if (r < 0) {
                    std::string text(line);
                    Log(LOG_ERR, "%s:%d ZUVLILineKeyMoveHash2File() failed! szBuf=%s, szFormat=%s", __FILE_NAME__,
                        __LINE__, text.c_str(), fmt);
                    return -1;
                }
                changed += r;
            }
            if (reader.Failed()) {
                ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
                return -1;
            }
            lastLineOpen = !reader.Empty() && !reader.EndedWithNewline();
        }

        ZUVLSZLIST *list = keys.release();
        int n = ZUVLCSzHashEnumKey(pHashSet, &list);
        keys.reset(list);
        if (n < 0) {
            Log(LOG_ERR, "%s:%d ZUVLCSzHashEnumKey() failed!", __FILE_NAME__, __LINE__);
            return -1;
        }
        for (int i = 0; i < n; ++i) {
            std::string key = ZUVLCSzListGet(keys.get(), i);
            if (key.empty()) {
                continue;
            }
            if (lastLineOpen) {
                if (rewrite.Write("\n") != 0) {
                    return -1;
                }
                lastLineOpen = false;
            }
            FormatKeyLine(out, fmt, key, ZUVLCSzHashGetValue(pHashSet, key.c_str()));
            if (rewrite.Write(out) != 0 || !TakeKey(pHashSet, key)) {
                return -1;
            }
            ++changed;
        }
        return rewrite.Commit() == 0 ? changed : -1;
    });
}
