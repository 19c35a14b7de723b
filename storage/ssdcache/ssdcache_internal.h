// What the SSD-cache functions and the flash-cache layer share: the flash-cache library opened for one
// operation and closed at its end, with typed symbol lookups, and the fixed files they read.
#pragma once

#include <cstdint>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/flashcache.h"
#include "zuvostorage/ssdcache.h"

namespace zuvo::storage::detail {

// The library for the time of one operation: the first lookup opens it, the holder closes it.
class FlashCacheLib {
public:
    FlashCacheLib() = default;
    FlashCacheLib(const FlashCacheLib &) = delete;
    FlashCacheLib &operator=(const FlashCacheLib &) = delete;
    ~FlashCacheLib() { ZUVOSpaceLibClose(handle_); }

    // The symbol, or NULL (the loader's failure logged by ZUVOSpaceLibSymGet, the error record set).
    template <typename Fn> Fn Find(const char *szSymbol)
    {
        void *p = ZUVOSpaceLibSymGet(&handle_, handle_ == nullptr ? ZUVO_FLASHCACHE_LIBRARY : nullptr, szSymbol);
        return reinterpret_cast<Fn>(p);
    }
    // The same, with "Failed to dlopen [symbol] of [library]" logged for a missing one.
    template <typename Fn> Fn Sym(const char *szSymbol, const char *file, int line)
    {
        Fn fn = Find<Fn>(szSymbol);
        if (fn == nullptr) {
            platform::Log(LOG_ERR, "%s:%d Failed to dlopen [%s] of [%s]", file, line, szSymbol,
                          ZUVO_FLASHCACHE_LIBRARY);
        }
        return fn;
    }

private:
    void *handle_ = nullptr;
};

// The error record appended to a log line as "[0x%04X %s:%d]".
struct ErrRecord {
    int code = ZUVLCErrGet();
    const char *file = ZUVLCErrGetFile() != nullptr ? ZUVLCErrGetFile() : "";
    int line = ZUVLCErrGetLine();
};

inline constexpr const char kZuvoInfoFile[] = "/etc/zuvoinfo.conf";
inline constexpr const char kZuvoInfoDefaultsFile[] = "/etc.defaults/zuvoinfo.conf";

// A decimal setting of szFile; absent for a missing key, an unreadable file or a value that is not a
// positive number. *pUnreadable tells the caller that the file itself could not be read.
uint64_t ZuvoInfoNumber(const char *szFile, const char *szKey, uint64_t absent, bool *pUnreadable = nullptr);

} // namespace zuvo::storage::detail
