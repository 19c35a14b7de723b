// Applies the cipher to the strlen(str) bytes of str, into out of cbOut bytes, which keeps at least one zero
// byte after them. 0; -1 when str does not fit or an argument is missing.
#include "zuvocore/crypt.h"

#include <cstring>
#include <syslog.h>

#include "core/internal.h"

int ZUVOStrCrypt(const char *str, char *out, int cbOut)
{
    if (str == nullptr || out == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s %s(%d): wrong parameters", __FILE_NAME__, "ZUVOStrCrypt", __LINE__);
        return -1;
    }
    size_t len = std::strlen(str);
    if (cbOut < 0 || len >= static_cast<size_t>(cbOut)) {
        zuvo::platform::Log(LOG_ERR, "%s %s(%d): iLen is not enough!!", __FILE_NAME__, "ZUVOStrCrypt", __LINE__);
        return -1;
    }
    int cb = cbOut;
    return ZUVOBufCrypt(str, static_cast<int>(len), out, &cb);
}
