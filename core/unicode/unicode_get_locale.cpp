#include <array>
#include <cstring>

#include "core/internal.h"
#include "zuvocore/unicode.h"

namespace {

// Nothing in the system changes the locale: names are cased and ordered as ICU's root locale does.
const char *gCurrentLocale = "";
bool gLocaleChecked = false;

constexpr std::array<const char *, 11> kSupportedLocales = {
    "", "de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JP", "ko_KR", "pt_BR", "zh__PINYIN", "zh_TW_STROKE",
};

}  // namespace

// Stores the current locale in *pLocale; 1 when it is supported, -1 with 0x2000 otherwise. The name
// argument plays no part.
int ZUVLIUnicodeGetLocale(const char * /*name*/, const char **pLocale)
{
    if (pLocale != nullptr) {
        *pLocale = gCurrentLocale;
    }
    if (gLocaleChecked) {
        return 1;
    }
    for (const char *supported : kSupportedLocales) {
        if (std::strcmp(supported, gCurrentLocale) == 0) {
            gLocaleChecked = true;
            return 1;
        }
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
    return -1;
}
