// Compares the real folders of two shares: the lower folder of an encrypted share (beside its share folder,
// the last component of its path between two '@'), the share path of any other.
// Returns 0 when they are the same path, another value when not; -1 with 0x0D00 for a NULL share, or when the
// lower folder of an encrypted share cannot be told (logged).
#include <cstring>
#include <memory>
#include <string>

#include "services/backup/backup_internal.h"
#include "zuvoshares/encryption.h"

using namespace zuvo::services::backup;

namespace {

bool RealFolder(const ZUVOSHARE *pShare, std::string &folder)
{
    if ((pShare->flags & ZUVO_SHARE_ENC_MOUNTED) == 0) {
        folder = Str(pShare->szPath);
        return true;
    }
    // The request is about 8 KB: kept off the stack, and zeroed as the function expects.
    auto enc = std::make_unique<ZUVOSHAREENC>();
    enc->pShare = const_cast<ZUVOSHARE *>(pShare);
    if (ZUVOShareEncryptionPathGet(enc.get()) != 0) {
        zuvo::platform::Log(LOG_ERR, "get encpath [%s] failed.", Str(pShare->szName));
        return false;
    }
    folder = enc->szEncPath;
    return true;
}

} // namespace

int ZUVOBackupS2SSharePathCompare(const ZUVOSHARE *pShareA, const ZUVOSHARE *pShareB)
{
    ZUVLC_CHECK_ARG(pShareA != nullptr, -1);
    ZUVLC_CHECK_ARG(pShareB != nullptr, -1);
    std::string a;
    std::string b;
    if (!RealFolder(pShareA, a) || !RealFolder(pShareB, b)) {
        return -1;
    }
    return std::strcmp(a.c_str(), b.c_str());
}
