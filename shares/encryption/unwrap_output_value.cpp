// Reads the unwrapped value from the unwrap tool's output: the tool prints a prompt line first, the value second.
#include <cstring>

#include "shares/encryption/encryption_internal.h"

bool zuvo::shares::enc::UnwrapOutputValue(const std::string &output, char *szValue, size_t cbValue)
{
    if (szValue == nullptr || cbValue == 0) {
        return false;
    }
    szValue[0] = '\0';
    const size_t first = output.find('\n');
    if (first == std::string::npos || first + 1 >= output.size()) {
        return false;
    }
    const size_t end = output.find('\n', first + 1);
    const std::string value = output.substr(first + 1, end == std::string::npos ? std::string::npos : end - first - 1);
    // A value cut to fit would be another key: refuse it.
    if (value.size() >= cbValue || value.find('\0') != std::string::npos) {
        return false;
    }
    std::memcpy(szValue, value.data(), value.size());
    szValue[value.size()] = '\0';
    return true;
}
