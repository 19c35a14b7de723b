// The alphabet character of the low 6 bits of value.
#include "zuvocore/base64.h"

#include "core/base64/base64_internal.h"

char ZUVLIBase64Char(int value)
{
    return zuvo::core::base64::kAlphabet[value & 0x3F];
}
