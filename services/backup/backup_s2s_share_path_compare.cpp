// Compares the real folders of two shares: the lower folder of an encrypted share (beside its share folder,
// the last component of its path between two '@'), the share path of any other.
// Returns 0 when they are the same path, another value when not; -1 with 0x0D00 for a NULL share, or when the
// lower folder of an encrypted share cannot be told (logged).
#include <cstring>
#include <string>

#include "services/backup/backup_internal.h"

using namespace zuvo::services::backup;

namespace {

// The lower folder of an encrypted share; false for a path without '/'.
bool LowerFolder(const char *szPath, std::string &lower)
{
    const char *slash = std::strrchr(szPath, '/');
    if (slash == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d [%s] path error", __FILE_NAME__, __LINE__, szPath);
        return false;
    }
    lower.assign(szPath, static_cast<size_t>(slash - szPath));
    lower += "/@";
    lower += slash + 1;
    lower += "@";
    return true;
}

bool RealFolder(const ZUVOSHARE *pShare, std::string &folder)
{
    if ((pShare->flags & ZUVO_SHARE_ENC_MOUNTED) == 0) {
        folder = Str(pShare->szPath);
        return true;
    }
    if (!LowerFolder(Str(pShare->szPath), folder)) {
        zuvo::platform::Log(LOG_ERR, "get encpath [%s] failed.", Str(pShare->szName));
        return false;
    }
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
