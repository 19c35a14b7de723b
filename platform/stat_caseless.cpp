/*
 * Finds the on-disk spelling of a path whose letter case may differ. Resolve walks it from left to
 * right and looks up each component in the folder resolved so far, with an lstat when the spelling
 * is right and a directory scan when it is not. CaselessEqual decides a match in the scan,
 * decoding both names with NextChar and comparing upper-case forms. ResolveCaseless wraps the walk
 * so that lack of memory reaches callers as errno and not as an exception.
 */
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <locale.h>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <wctype.h>

#include "platform/stat.h"

namespace zuvo::platform {

namespace {

// Decodes one UTF-8 character at *p; false for a malformed sequence.
bool NextChar(std::string_view &s, char32_t *pc)
{
    // s must not be empty; CaselessEqual checks this before it decodes.
    unsigned char b = static_cast<unsigned char>(s[0]);
    // The leading bits of the first byte give the length, and 0 marks a byte that cannot start a
    // character. For C3 A9, 0xC3 >> 5 is 6, so len is 2; 0xC3 & 0x1F leaves 3, and (3 << 6) | 0x29
    // gives U+00E9.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || len > s.size()) {
        return false;
    }
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (size_t i = 1; i < len; i++) {
        unsigned char cont = static_cast<unsigned char>(s[i]);
        if ((cont & 0xC0) != 0x80) {
            return false;
        }
        c = (c << 6) | (cont & 0x3F);
    }
    *pc = c;
    s.remove_prefix(len);
    return true;
}

locale_t Utf8Locale()
{
    // Made once on first use and kept for the life of the process; when it is null, CaselessEqual
    // folds ASCII letters only.
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

// Equal without regard to letter case, character by character; malformed text compares byte for byte.
bool CaselessEqual(std::string_view a, std::string_view b)
{
    locale_t loc = Utf8Locale();
    while (!a.empty() && !b.empty()) {
        std::string_view aRest = a;
        std::string_view bRest = b;
        char32_t ca = 0;
        char32_t cb = 0;
        if (!NextChar(aRest, &ca) || !NextChar(bRest, &cb)) {
            // a and b are what is left after the characters already found equal, so only these
            // rests are compared.
            return a == b;
        }
        if (ca != cb) {
            wint_t ua = loc != nullptr ? towupper_l(static_cast<wint_t>(ca), loc)
                                       : static_cast<wint_t>(ca < 0x80 ? std::toupper(static_cast<int>(ca)) : ca);
            wint_t ub = loc != nullptr ? towupper_l(static_cast<wint_t>(cb), loc)
                                       : static_cast<wint_t>(cb < 0x80 ? std::toupper(static_cast<int>(cb)) : cb);
            if (ua != ub) {
                return false;
            }
        }
        a = aRest;
        b = bRest;
    }
    return a.empty() && b.empty();
}

struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};

} // namespace

namespace {

int Resolve(const char *path, std::string *pResolved)
{
    if (path == nullptr || pResolved == nullptr || *path == '\0') {
        errno = ENOENT;
        return -1;
    }
    std::string_view rest(path);
    std::string resolved = rest.front() == '/' ? "/" : "";
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Doubled, leading and trailing slashes give empty components, so "/a//b/" resolves as
        // "/a/b".
        if (component.empty()) {
            continue;
        }
        std::string dir = resolved.empty() ? "." : resolved;
        std::string candidate = resolved;
        if (!candidate.empty() && candidate.back() != '/') {
            candidate += '/';
        }
        struct stat st {};
        // lstat lets a dangling link count as existing under its own name.
        if (component == "." || component == ".." || lstat((candidate + std::string(component)).c_str(), &st) == 0) {
            resolved = candidate + std::string(component);
            continue;
        }
        std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
        if (!d) {
            return -1;
        }
        const struct dirent *entry = nullptr;
        errno = 0;
        while ((entry = readdir(d.get())) != nullptr) {
            if (CaselessEqual(entry->d_name, component)) {
                break;
            }
        }
        if (entry == nullptr) {
            errno = ENOENT;
            return -1;
        }
        // The entry's name lives in the directory stream's buffer, so it must be copied before d
        // closes the stream at the end of this pass.
        resolved = candidate + entry->d_name;
    }
    *pResolved = resolved.empty() ? "." : resolved;
    return 0;
}

} // namespace

int ResolveCaseless(const char *path, std::string *pResolved)
{
    try {
        return Resolve(path, pResolved);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return -1;
    }
}

} // namespace zuvo::platform
