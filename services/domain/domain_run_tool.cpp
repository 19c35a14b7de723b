// Runs a samba tool through an argument vector, never a shell: the arguments carry names the administrator
// typed.
#include <string>
#include <utility>
#include <vector>

#include "services/domain/domain_internal.h"
#include "zuvocore/proc.h"

namespace zuvo::services::domain {

// The program path doubles as argv[0], and the executor's status goes back to the caller
// unchanged.
int RunTool(const char *szProg, std::initializer_list<const char *> args, const ZUVLPROCOPT *pOpt)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(szProg));
    for (const char *arg : args) {
        argv.push_back(const_cast<char *>(arg));
    }
    // Only the bare array is handed on, without a count, so this null marks its end.
    argv.push_back(nullptr);
    return ZUVLCProcExecArgvEx(szProg, argv.data(), pOpt);
}

// Drops a port but keeps IPv6 brackets: "[fe80::1]:88" gives "[fe80::1]", and "dc1:88" gives
// "dc1".
std::string ControllerHost(std::string_view entry)
{
    if (!entry.empty() && entry[0] == '[') {
        const size_t close = entry.find(']');
        return std::string(close == std::string_view::npos ? entry : entry.substr(0, close + 1));
    }
    // A second colon means a bare IPv6 address, so nothing is cut as a port: "fe80::1" becomes
    // "[fe80::1]".
    const size_t colon = entry.find(':');
    if (colon != std::string_view::npos && entry.find(':', colon + 1) != std::string_view::npos) {
        return std::string("[").append(entry).append("]");
    }
    // Without a colon the length is npos, which keeps the whole entry.
    return std::string(entry.substr(0, colon));
}

// Order and duplicates stay, while empty entries and those containing "*" drop out:
// "dc1:88,*,,dc2" gives "dc1" and "dc2".
std::vector<std::string> ServerEntries(std::string_view list)
{
    std::vector<std::string> entries;
    while (true) {
        const size_t comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
        if (entry.find('*') == std::string_view::npos) {
            std::string host = ControllerHost(entry);
            if (!host.empty()) {
                entries.push_back(std::move(host));
            }
        }
        // Tested after the entry is handled, so the last one is not lost.
        if (comma == std::string_view::npos) {
            break;
        }
        list.remove_prefix(comma + 1);
    }
    return entries;
}

} // namespace zuvo::services::domain
