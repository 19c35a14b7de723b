#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "updater/updater_lib/analysis/analysis.h"

namespace {

// The value of one component; the pre-release words rank below every released number.
long ComponentValue(const char *begin, const char *end)
{
    long value = std::strtol(begin, nullptr, 10);
    if (value != 0) {
        return value;
    }
    size_t len = static_cast<size_t>(end - begin);
    struct Word {
        const char *text;
        long value;
    };
    static constexpr Word kWords[] = {{"alpha", -30}, {"beta", -20}, {"rc", -10}};
    for (const Word &w : kWords) {
        if (len == std::strlen(w.text) && strncasecmp(begin, w.text, len) == 0) {
            return w.value;
        }
    }
    return 0;
}

const char *ComponentEnd(const char *p)
{
    while (*p != '\0' && *p != '.') {
        ++p;
    }
    return p;
}

} // namespace

// Compares two dotted version texts component by component. Each is taken up to 31 characters. Returns 1 when
// a is the later version, -1 when b is, 0 when they are equal (also for a NULL text).
int UPDTCompareVersionString(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    char szA[32];
    char szB[32];
    std::snprintf(szA, sizeof szA, "%s", a);
    std::snprintf(szB, sizeof szB, "%s", b);
    const char *pa = szA;
    const char *pb = szB;
    for (;;) {
        if (*pa == '\0') {
            return *pb == '\0' ? 0 : -1;
        }
        if (*pb == '\0') {
            return 1;
        }
        const char *ea = ComponentEnd(pa);
        const char *eb = ComponentEnd(pb);
        long va = ComponentValue(pa, ea);
        long vb = ComponentValue(pb, eb);
        if (va != vb) {
            return va > vb ? 1 : -1;
        }
        pa = *ea == '.' ? ea + 1 : ea;
        pb = *eb == '.' ? eb + 1 : eb;
    }
}
