// The chip's answer in the GPIO attribute, shared by the register reads of both families.
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "storage/ebox/ebox_internal.h"
#include "zuvocore/file.h"

namespace zuvo::storage::detail {

bool EBoxGpioAnswerRead(EBOX_HANDLE *pHandle, unsigned &value)
{
    char text[32] = {0};
    if (ZUVLCFileGetKeyValue(pHandle->szGpioPath, "gpio", text, sizeof(text), 0) < 1 ||
        !std::isxdigit(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text, &end, 16);
    if (*end != '\0' || errno != 0) {
        return false;
    }
    value = static_cast<unsigned>(v);
    return true;
}

}  // namespace zuvo::storage::detail
