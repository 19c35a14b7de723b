// The ports the virtual hosts of a web-server file listen on (its "Listen" lines, in file order). Returns
// their number; 0 when the file cannot be opened; -1 for bad arguments, a line that cannot be trimmed, or
// more "Listen" lines than the array holds (rather than a silently short list).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/err.h"
#include "zuvocore/str.h"
#include "zuvoservices/vhost.h"

using namespace zuvo::core;
using zuvo::platform::Log;

namespace {

// The port of a Listen value: "8080", "192.168.1.5:8080", "[2001:db8::1]:8080", each maybe followed by a
// protocol word ("8443 https"). The number after the address's last ':', since an address holds colons and
// dots of its own.
int ListenPort(const char *value)
{
    std::string word(value, std::strcspn(value, " \t"));
    if (!word.empty() && word[0] == '[') {
        const size_t close = word.find(']');
        word = close != std::string::npos && close + 1 < word.size() && word[close + 1] == ':' ? word.substr(close + 2)
                                                                                                : "";
    } else if (const size_t colon = word.rfind(':'); colon != std::string::npos) {
        word = word.substr(colon + 1);
    }
    return static_cast<int>(std::strtol(word.c_str(), nullptr, 10));
}

} // namespace

int ZUVOVHostPortGet(const char *szFile, int *pPorts, int nMax)
{
    if (szFile == nullptr || pPorts == nullptr || nMax <= 0) {
        return -1;
    }
    UniqueFile fp(std::fopen(szFile, "r"));
    if (!fp) {
        Log(LOG_ERR, "%s:%d Fail to open [%s] file. errno=%d/%m", __FILE_NAME__, __LINE__, szFile, errno);
        return 0;
    }
    char *line = nullptr;
    size_t cap = 0;
    int count = 0;
    int result = 0;
    while (::getline(&line, &cap, fp.get()) >= 0) {
        if (ZUVLCStrTrimSpace(line, nullptr) < 0) {
            Log(LOG_DEBUG, "%s:%d ZUVLCStrTrimSpace() failed! szInput[%s], errno=[0x%04X]", __FILE_NAME__, __LINE__,
                line, ZUVLCErrGet());
            result = -1;
            break;
        }
        if (line[0] == '\0' || std::strncmp(line, "Listen", 6) != 0) {
            continue;
        }
        if (count >= nMax) {
            Log(LOG_ERR, "%s:%d The number of virtual host port is greater than %d!!", __FILE_NAME__, __LINE__, nMax);
            result = -1;
            break;
        }
        char *value = nullptr;
        if (ZUVOVHostLineValueGet(line, &value) != 0) {
            Log(LOG_ERR, "%s:%d Failed to parse value in the virtual host file [%s], szBuf=[%s]", __FILE_NAME__,
                __LINE__, szFile, line);
            continue;
        }
        // The value reader gives the line's last word, which is the protocol in "Listen 8443 https"; the port
        // is the first word after the key.
        pPorts[count++] = ListenPort(line + 6 + std::strspn(line + 6, " \t"));
    }
    std::free(line);
    return result < 0 ? -1 : count;
}
