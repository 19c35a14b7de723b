// Runs the NetBIOS lookup tool for one name, without a shell, and collects its standard output.
#include <cstdlib>
#include <string>

#include "services/net/net_internal.h"
#include "zuvocore/proc.h"

namespace zuvo::services::net {

bool NmbToolRun(const char *szName, std::string &output)
{
    char *argv[] = {const_cast<char *>("nmblookup"), const_cast<char *>(szName), nullptr};
    ZUVLPROCOPT opt{};
    char *collected = nullptr;
    opt.pszOutput = &collected;
    // Its exit status tells nothing the address lines do not: a name that is not found prints none.
    int r = ZUVLCProcExecArgvEx(kNmbLookup, argv, &opt);
    if (collected != nullptr) {
        output = collected;
        std::free(collected);
    }
    return r >= 0;
}

} // namespace zuvo::services::net
