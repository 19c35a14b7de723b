#include "core/internal.h"
#include "zuvocore/unicode.h"

namespace {
// Opened once and kept for the life of the process: opening a collator loads its rules.
UCollator *gCollator = nullptr;
}  // namespace

// Returns the process's collator, opening it on first use; NULL with 0x2000 (unsupported locale) or 0x0900.
UCollator *ZUVLIUnicodeOpenCollator(void)
{
    if (gCollator != nullptr) {
        return gCollator;
    }
    const char *locale = nullptr;
    if (ZUVLIUnicodeGetLocale(nullptr, &locale) < 0) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open(locale, &status);
    if (U_FAILURE(status) || collator == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return nullptr;
    }
    gCollator = collator;
    return gCollator;
}
