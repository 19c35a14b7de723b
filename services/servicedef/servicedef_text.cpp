// The text helpers of the service-definition parsers.
#include <cctype>
#include <cstring>

#include "services/servicedef/servicedef_internal.h"

namespace zuvo::services::servicedef {

namespace {

// Cuts text into trimmed items, numbers and names. TrimBlanks and SplitFirst hand back views into
// the caller's text, which must outlive them, while SplitTrimmed copies every item into its own
// string.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string> SplitTrimmed(std::string_view text, char sep)
{
    std::vector<std::string> items;
    for (;;) {
        const size_t at = text.find(sep);
        // Without a further separator, at is npos and substr takes the whole rest. "80,,443" gives
        // "80", "" and "443"; an empty text gives one empty item.
        items.emplace_back(TrimBlanks(text.substr(0, at)));
        if (at == std::string_view::npos) {
            return items;
        }
        text.remove_prefix(at + 1);
    }
}

bool SplitFirst(std::string_view text, char sep, std::string_view *pFirst, std::string_view *pRest, bool *pHasRest)
{
    while (!text.empty() && text.front() == sep) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    // With ',' the text "a," sets *pHasRest with an empty rest, while "a" leaves it false.
    const size_t at = text.find(sep);
    *pFirst = text.substr(0, at);
    *pHasRest = at != std::string_view::npos;
    *pRest = *pHasRest ? text.substr(at + 1) : std::string_view();
    return true;
}

void CopyField(char *dst, size_t cb, std::string_view text)
{
    // cb must be at least 1, as one byte is kept for the terminator: cb 4 cuts "abcde" to "abc".
    const size_t n = text.size() < cb - 1 ? text.size() : cb - 1;
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

long LeadingNumber(std::string_view text)
{
    long value = 0;
    for (char c : text) {
        // "80-90" stops at the dash and gives 80, which is how ZUVOServiceUsedPortsClear reads the
        // first bound from the whole text.
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            break;
        }
        value = value * 10 + (c - '0');
        if (value > 0x7fffffffL) {
            return 0x7fffffffL;
        }
    }
    return value;
}

bool IsServiceName(std::string_view name)
{
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The range test comes first, so bytes from 0x80 up are refused whatever isalnum says in
        // the current locale.
        if (!(u < 0x80 && (std::isalnum(u) || c == '-' || c == '_' || c == '.'))) {
            return false;
        }
    }
    return true;
}

} // namespace zuvo::services::servicedef
