// Builds a compact share record from a template whose strings may lie anywhere. Returns the new record
// (freed with ZUVOShareFree), or NULL with 0x0D00, 0x1200 (name), 0x9A00 (path) or 0x0200.
#include <cstdlib>
#include <cstring>

#include "core/internal.h"
#include "shares/share/share_internal.h"

using namespace zuvo::shares::share;

// Checks run in order and the first failure sets the error, so a template with both a bad name and
// a relative path reports the name. The null tests must stay first, since the later checks read
// both strings.
bool zuvo::shares::share::TemplateIsValid(const ZUVOSHARE *pTemplate)
{
    if (pTemplate == nullptr || pTemplate->szName == nullptr || pTemplate->szPath == nullptr || pTemplate->fType < 0 ||
        pTemplate->fBrowseable < 0 || pTemplate->ftpFlags < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return false;
    }
    if (!BlZUVLIsShareName(pTemplate->szName)) {
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NAME);
        return false;
    }
    if (pTemplate->szPath[0] != '/') {
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_PATH);
        return false;
    }
    return true;
}

ZUVOSHARE *ZUVOShareAlloc(const ZUVOSHARE *pTemplate)
{
    if (!TemplateIsValid(pTemplate)) {
        return nullptr;
    }
    const StringArea strings(*pTemplate);
    const size_t size = kHostHeader + strings.Size();
    // Both size fields are int32_t, so a larger block could not be recorded in them.
    if (size > INT32_MAX) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    auto *block = static_cast<char *>(std::calloc(size, 1));
    if (block == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    auto *share = reinterpret_cast<ZUVOSHARE *>(block);
    size_t at[kStringFields];
    strings.Lay(block + kHostHeader, at);
    // Lay reports offsets from the start of the string area; an offset of 5 becomes block +
    // kHostHeader + 5. ZUVOShareDBPack rejects a record whose strings point outside its own block.
    for (int i = 0; i < kStringFields; ++i) {
        *StringField(share, i) = block + kHostHeader + at[i];
    }
    share->fType = pTemplate->fType;
    share->fBrowseable = pTemplate->fBrowseable;
    share->ftpFlags = pTemplate->ftpFlags;
    share->flags = pTemplate->flags;
    share->lenEncKey = pTemplate->lenEncKey;
    // A new block has no spare room, so capacity and used size are equal; ZUVOShareDBUnPackEx may
    // later reuse it with a smaller cbSize.
    share->cbAlloc = static_cast<int32_t>(size);
    share->cbSize = static_cast<int32_t>(size);
    return share;
}
