// Canonicalises a NULL-ended array of user names with the live user cache and no group cache (so a group
// item fails the call with 0x4000). Returns 0 with the list in the caller's growable buffer; -1.
#include "core/internal.h"
#include "zuvoshares/user.h"

int ZUVOUserGetValidUserList(const char *const *rgszNames, char **ppszOut, size_t *pcbOut)
{
    if (rgszNames == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVOUSERDB *db = ZUVOUserDBOpen();
    if (db == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    const int r = UserValidListExpand(rgszNames, ppszOut, pcbOut, nullptr, db);
    ZUVOUserDBClose(db);
    return r;
}
