// Splits a stored shadow line (name:password:last change:min:max:warn:inactive:expire:flag) into a shadow
// record in the caller's growable block; empty numbers read as -1. Returns 0; -1 with 0x0D00, 0x4000 (not
// nine fields, a bad number), 0x1A00 (empty name) or 0x0200.
#include <charconv>
#include <cstring>

#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares::user;

static bool ParseNumber(const char *text, long *pValue)
{
    if (text[0] == '\0') {
        *pValue = -1;
        return true;
    }
    const char *end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, *pValue);
    return ec == std::errc() && ptr == end;
}

int UserDBUnpackLine(const char *szLine, struct spwd **ppSp, size_t *pcb)
{
    if (szLine == nullptr || ppSp == nullptr || pcb == nullptr || (*ppSp != nullptr && *pcb == 0)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char *fields[9];
    void *block = *ppSp;
    const bool split = SplitLine(szLine, ':', 9, sizeof(struct spwd), &block, pcb, fields);
    *ppSp = static_cast<struct spwd *>(block);
    if (!split) {
        return -1;
    }
    if (fields[0][0] == '\0') {
        ZUVLC_ERR_SET(ZUVO_ERR_USER_NAME_EMPTY);
        return -1;
    }
    long numbers[6];
    for (int i = 0; i < 6; ++i) {
        if (!ParseNumber(fields[2 + i], &numbers[i])) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
            return -1;
        }
    }
    // The reserved last field is a plain number: empty reads as 0.
    unsigned long flag = 0;
    if (fields[8][0] != '\0') {
        const char *end = fields[8] + std::strlen(fields[8]);
        auto [ptr, ec] = std::from_chars(fields[8], end, flag);
        if (ec != std::errc() || ptr != end) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
            return -1;
        }
    }
    struct spwd *sp = *ppSp;
    sp->sp_namp = fields[0];
    sp->sp_pwdp = fields[1];
    sp->sp_lstchg = numbers[0];
    sp->sp_min = numbers[1];
    sp->sp_max = numbers[2];
    sp->sp_warn = numbers[3];
    sp->sp_inact = numbers[4];
    sp->sp_expire = numbers[5];
    sp->sp_flag = flag;
    return 0;
}
