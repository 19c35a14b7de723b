// The scrambler of stored values. Its tables come from their own phrase, apart from the string cipher's, so
// that the two never share a key.
#include "core/bdb/bdb_internal.h"
#include "core/crypt/crypt_internal.h"

namespace {

constexpr char kSettingKey[] = "dbcachekey";
constexpr char kDefaultPhrase[] = "h3Ld!9sT";
constexpr char kSalt[] = "Zd";

const zuvo::core::crypt::Tables *ScramblerTables()
{
    static zuvo::core::crypt::Tables tables;
    static int state = 0; // 0 not built, 1 built, -1 failed
    if (state == 0) {
        state = zuvo::core::crypt::BuildTables(kSettingKey, kDefaultPhrase, kSalt, false, &tables) ? 1 : -1;
    }
    return state == 1 ? &tables : nullptr;
}

} // namespace

int ZUVLIBdbDbtEncode(const DBT *pIn, void *pData, size_t *pcbData)
{
    ZUVLC_CHECK_ARG(pIn != nullptr, -1);
    ZUVLC_CHECK_ARG_TEXT(pData != nullptr, "((void *)0) != ppData", -1);
    ZUVLC_CHECK_ARG(NULL != pcbData, -1);
    if (*pcbData < pIn->size) {
        zuvo::platform::Log(LOG_ERR, "%s:%d iLen is not enough!!", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::memset(pData, 0, *pcbData);
    const zuvo::core::crypt::Tables *tables = ScramblerTables();
    if (tables == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return -1;
    }
    zuvo::core::crypt::Transform(*tables, static_cast<const uint8_t *>(pIn->data), static_cast<uint8_t *>(pData),
                                 pIn->size);
    *pcbData = pIn->size;
    return 0;
}
