// Picks the addresses out of the NetBIOS lookup tool's output: every line that holds the name followed by
// '<' ("192.168.1.5 NAS<00>") begins with the address the name has.
#include <string>
#include <string_view>

#include "services/net/net_internal.h"

namespace zuvo::services::net {

void NmbOutputParse(std::string_view output, std::string_view name,
                    const std::function<bool(const std::string &)> &onAddress)
{
    const std::string marker = std::string(name) + "<";
    while (!output.empty()) {
        size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        if (line.find(marker) == std::string_view::npos) {
            continue;
        }
        size_t begin = line.find_first_not_of(" \t");
        if (begin == std::string_view::npos) {
            continue;
        }
        line = line.substr(begin);
        std::string_view word = line.substr(0, line.find_first_of(" \t\r"));
        // An address text has at most 45 characters; a longer word is no address.
        if (word.empty() || word.size() > 45) {
            continue;
        }
        if (!onAddress(std::string(word))) {
            return;
        }
    }
}

} // namespace zuvo::services::net
