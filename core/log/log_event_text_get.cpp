// The text of an event in a language, with the placeholders @1 to @4 replaced by the arguments. Returns a
// malloc'd text that the caller frees; NULL when the file, the section or the event is missing, or memory is
// short.
//
// Texts are kept in one process-wide cache keyed by the event's key. A key that is not cached brings in the
// whole section of its event, so that the file is read once per section; an event that is still missing is
// cached with the empty text, so that it is reported once and the file is not read again for it.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "core/log/log_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/log.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"

namespace {

ZUVLSZHASH *gEventTexts = nullptr;

// Adds the pairs of a section to the cache. The section's own count of pairs; -1 when the file could not be
// read or the cache could not take them.
int ReadSection(const char *szFile, const char *szSection)
{
    ZUVLSZHASH *section = ZUVLCSzHashAlloc(2048);
    ZUVLSZLIST *keys = ZUVLCSzListAlloc(0);
    int read = section != nullptr && keys != nullptr ? ZUVLCFileGetSection(szFile, szSection, &section) : -1;
    if (read > 0 && ZUVLCSzHashEnumKey(section, &keys) != read) {
        read = -1;
    }
    for (int i = 0; i < read; ++i) {
        const char *key = ZUVLCSzListGet(keys, i);
        if (ZUVLCSzHashSetValue(&gEventTexts, key, ZUVLCSzHashGetValue(section, key)) < 0) {
            read = -1;
        }
    }
    ZUVLCSzListFree(keys);
    ZUVLCSzHashFree(section);
    return read;
}

// The cached text of key, reading its section on a miss; nullptr when there is no such event.
const char *CachedText(const char *szFile, const char *szSection, const char *szKey)
{
    if (gEventTexts == nullptr) {
        gEventTexts = ZUVLCSzHashAlloc(2048);
        if (gEventTexts == nullptr) {
            zuvo::platform::Log(LOG_ERR, "malloc event hash failed");
            return nullptr;
        }
    }
    const char *text = ZUVLCSzHashGetValue(gEventTexts, szKey);
    if (text == nullptr) {
        int read = ReadSection(szFile, szSection);
        if (read <= 0) {
            zuvo::platform::Log(LOG_ERR, "section %s not found in %s", szSection, szFile);
        }
        // A file that could not be read at all may be readable later; only what the file lacks is cached.
        if (read < 0) {
            return nullptr;
        }
        text = ZUVLCSzHashGetValue(gEventTexts, szKey);
    }
    if (text == nullptr) {
        zuvo::platform::Log(LOG_ERR, "event %s not found in %s", szKey, szSection);
        ZUVLCSzHashSetValue(&gEventTexts, szKey, "");
        return nullptr;
    }
    return text[0] == '\0' ? nullptr : text;
}

} // namespace

namespace zuvo::core::log {

void EventTextCacheReset()
{
    ZUVLCSzHashFree(gEventTexts);
    gEventTexts = nullptr;
}

} // namespace zuvo::core::log

extern "C" char *ZUVOLogEventTextGet(uint32_t eventId, const char *szLang, const char *szArg1, const char *szArg2,
                                     const char *szArg3, const char *szArg4)
{
    if (szLang == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    char szFile[128];
    char szKey[9];
    char szSection[9];
    std::snprintf(szFile, sizeof szFile, "/usr/zuvo/zuvosdk/texts/%s/events", szLang);
    std::snprintf(szKey, sizeof szKey, "%" PRIX32, eventId);
    std::snprintf(szSection, sizeof szSection, "%" PRIX32, eventId & 0xFFF00000u);
    const char *text = CachedText(szFile, szSection, szKey);
    if (text == nullptr) {
        return nullptr;
    }

    // The result is sized for every use of every placeholder, so a text that names one argument twice is
    // never cut.
    const char *args[4] = {szArg1, szArg2, szArg3, szArg4};
    auto placeholder = [&](const char *p) -> const char * {
        return p[0] == '@' && p[1] >= '1' && p[1] <= '4' ? args[p[1] - '1'] : nullptr;
    };
    size_t size = 1;
    for (const char *p = text; *p != '\0'; ++p) {
        if (const char *arg = placeholder(p); arg != nullptr) {
            size += std::strlen(arg);
            ++p;
        } else {
            ++size;
        }
    }
    char *out = static_cast<char *>(std::malloc(size));
    if (out == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    char *q = out;
    for (const char *p = text; *p != '\0'; ++p) {
        if (const char *arg = placeholder(p); arg != nullptr) {
            size_t n = std::strlen(arg);
            std::memcpy(q, arg, n);
            q += n;
            ++p;
        } else {
            *q++ = *p;
        }
    }
    *q = '\0';
    return out;
}
