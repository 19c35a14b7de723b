// Builds the tables of the string cipher once per process. 0, or -1 when the key cannot be derived.
#include "zuvocore/crypt.h"

#include "core/crypt/crypt_internal.h"

namespace zuvo::core::crypt {
namespace {

// The appliance may give its own phrase in the factory defaults; the shipped value is the default, so stored
// passwords of an appliance without the setting stay readable.
constexpr char kSettingKey[] = "strcryptkey";
constexpr char kDefaultPhrase[] = "qV7#mK2w";
constexpr char kSalt[] = "Zc";

Tables gTables;
int gState = 0; // 0 not built, 1 built, -1 failed

} // namespace

const Tables *CipherTables()
{
    return ZUVLICryptTableInit() == 0 ? &gTables : nullptr;
}

} // namespace zuvo::core::crypt

int ZUVLICryptTableInit(void)
{
    using namespace zuvo::core::crypt;
    if (gState == 0) {
        gState = BuildTables(kSettingKey, kDefaultPhrase, kSalt, true, &gTables) ? 1 : -1;
    }
    return gState == 1 ? 0 : -1;
}
