// Writes one value ("0x%x") to a chip's GPIO attribute. Returns 1 when the attribute took it, else 0.
#include <cstdio>

#include "platform/ebox_gpio.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxGpioWrite(EBOX_HANDLE *pHandle, unsigned value)
{
    if (pHandle == nullptr) {
        return 0;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "0x%x", value);
    return zuvo::platform::EBoxGpioWrite(pHandle->szGpioPath, text) >= 1 ? 1 : 0;
}
