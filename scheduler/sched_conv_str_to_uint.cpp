// Reads str as an unsigned decimal number into the 32-bit field at private_data and keeps it there even when
// characters follow the number, which then fails. The number is read as the appliance's 32-bit strtoul reads
// it: a magnitude beyond 32 bits is held at 4294967295, and a minus sign negates modulo 2^32.
// Returns 0; -1 with 0x4000 (characters after the number) or 0x0D00 (NULL argument).
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "core/internal.h"
#include "zuvosched/sched_task.h"

int ZUVOSchedConvStrToUInt(void *private_data, const char *str)
{
    ZUVLC_CHECK_ARG_TEXT(private_data != nullptr, "((void *)0) != private_data", -1);
    ZUVLC_CHECK_ARG_TEXT(str != nullptr, "NULL != str", -1);
    const char *p = str;
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint32_t value = 0;
    const char *end = str; // no number: nothing was read
    if (std::isdigit(static_cast<unsigned char>(*p))) {
        char *stop = nullptr;
        errno = 0;
        unsigned long long magnitude = std::strtoull(p, &stop, 10);
        end = stop;
        if (errno == ERANGE || magnitude > UINT32_MAX) {
            value = UINT32_MAX;
        } else {
            value = static_cast<uint32_t>(magnitude);
            if (negative) {
                value = 0u - value;
            }
        }
    }
    *static_cast<uint32_t *>(private_data) = value;
    if (*end != '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return -1;
    }
    return 0;
}
