// Whether a value may be written unquoted into a file that a shell sources.
#include <cstring>

#include "services/common/shell_value.h"

namespace zuvo::services {

bool IsShellSafeValue(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == ' ' || std::strchr("$`\"'\\;&|<>(){}[]*?~!", c) != nullptr) {
            return false;
        }
    }
    return true;
}

} // namespace zuvo::services
