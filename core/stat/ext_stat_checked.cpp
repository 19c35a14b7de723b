/*
 * Binds the path to the platform call that follows links or the one that does not, so that
 * ExtStatWithFallback can repeat it with other flags.
 */
#include "core/internal.h"
#include "core/stat/stat_internal.h"
#include "platform/stat.h"

namespace zuvo::core::detail {

int ExtStatChecked(const char *szFilePath, int flags, ZUVOSTAT *pSt, bool follow)
{
    auto kernel = follow ? platform::ExtStat : platform::ExtLStat;
    return ExtStatWithFallback([&](int f, ZUVOSTAT *p) { return kernel(szFilePath, f, p); }, flags, pSt);
}

} // namespace zuvo::core::detail
