// Reads the two password-hash fields (the third and fourth) of a user's samba line from the cache into two
// buffers of exactly 33 bytes. Returns 0; -1 with 0x0D00, 0x1D00 (no samba line), 0x4000 (not seven fields)
// or the lock's and cache's codes.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares::user;

int UserGetFromDB(const char *szName, char *szLmHash, char *szNtHash, int cbLmHash, int cbNtHash)
{
    if (szName == nullptr || szLmHash == nullptr || szNtHash == nullptr || cbLmHash != 33 || cbNtHash != 33) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char upper[kNameKeySize];
    if (UpperName(szName, upper) < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return WithLockedUserCache([&](ZUVOUSERDB *db) {
        void *data = nullptr;
        size_t cb = 0;
        if (db->rgpDb[ZUVO_USERDB_SMB] == nullptr ||
            ZUVLCBdbGet(db->rgpDb[ZUVO_USERDB_SMB], upper, static_cast<int>(std::strlen(upper) + 1), &data, &cb) != 0) {
            std::free(data);
            ZUVLC_ERR_SET(ZUVO_ERR_USER_NOT_FOUND);
            return -1;
        }
        std::string line(static_cast<const char *>(data), strnlen(static_cast<const char *>(data), cb));
        // The hashes are secrets: no copy of them stays behind in freed memory.
        ::explicit_bzero(data, cb);
        std::free(data);
        void *block = nullptr;
        size_t cbBlock = 0;
        char *fields[7];
        const bool split = SplitLine(line.c_str(), ':', 7, 0, &block, &cbBlock, fields);
        int r = -1;
        if (split) {
            std::snprintf(szLmHash, 33, "%s", fields[2]);
            std::snprintf(szNtHash, 33, "%s", fields[3]);
            r = 0;
        }
        if (block != nullptr) {
            ::explicit_bzero(block, cbBlock);
        }
        std::free(block);
        ::explicit_bzero(line.data(), line.size());
        return r;
    });
}
