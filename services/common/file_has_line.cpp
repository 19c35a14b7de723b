// Finds a line of a configuration file by a text it contains, with a buffer that grows to the line.
#include <vector>

#include "services/common/file_has_line.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"

namespace zuvo::services {

int FileHasLine(const char *szFile, const char *szPattern)
{
    std::vector<char> buf(1024);
    for (;;) {
        int r = ZUVLCFileGetLine(szFile, szPattern, buf.data(), static_cast<int>(buf.size()), 0);
        if (r >= 0) {
            return r > 0 ? 1 : 0;
        }
        if (ZUVLCErrGet() != ZUVLC_ERR_BUFFER_TOO_SMALL || buf.size() >= (1u << 30)) {
            return -1;
        }
        buf.resize(buf.size() * 2);
    }
}

} // namespace zuvo::services
