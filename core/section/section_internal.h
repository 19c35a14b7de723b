// Shared rules of the section files.
#pragma once

#include <cctype>
#include <string_view>

#include "core/file/file_internal.h"
#include "core/internal.h"
#include "zuvocore/file.h"

namespace zuvo::core::section {

// The longest header line that ZUVLCFileEnumSection takes, plus one.
inline constexpr size_t kEnumHeaderSize = 1024;

// The name ZUVLCFileEnumSection lists for a line (one line of the file, with its newline): 1 with name set (a
// view into buf) for a header line, 0 for any other line, -1 with 0x0100 for a header of kEnumHeaderSize bytes
// or more. For the readers that take the names and the pairs of a file in one reading.
int EnumSectionName(std::string_view line, char (&buf)[kEnumHeaderSize], std::string_view &name);

// Where a section's body ends, for reading and for rewriting alike: at the next line that starts with '['.
// One rule for both keeps a rewrite from dropping lines (after a stray "[abc") that a read never saw.
inline bool EndsBody(std::string_view line)
{
    return !line.empty() && line[0] == '[';
}

// The rule of ZUVLCFileMatchSection: line is exactly '[', name, ']' and then only white space.
inline bool IsHeaderOf(std::string_view line, std::string_view name)
{
    if (line.size() < name.size() + 2 || line[0] != '[' || line.substr(1, name.size()) != name ||
        line[name.size() + 1] != ']') {
        return false;
    }
    for (char c : line.substr(name.size() + 2)) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// A section name that holds a line break would write a header and lines of its own.
inline bool NameIsSafe(const char *name)
{
    return name == nullptr || std::string_view(name).find_first_of("\r\n") == std::string_view::npos;
}

// The pairs of the body of the first section named section, one line of the file at a time: each line of the
// body that is not a comment and splits at its first '=' (file::SplitPair) goes to onPair(key, value), which
// returns a file::Step; the body ends at the next line that starts with '['.
class FirstSectionPairs {
public:
    explicit FirstSectionPairs(std::string_view section) : name_(section) {}

    template <typename OnPair> file::Step Line(std::string_view line, OnPair &onPair)
    {
        if (!inSection_) {
            inSection_ = IsHeaderOf(line, name_);
            return file::Step::kNext;
        }
        if (EndsBody(line)) {
            return file::Step::kStop;
        }
        std::string_view key;
        std::string_view value;
        if (file::IsComment(line) || !file::SplitPair(line, key, value)) {
            return file::Step::kNext;
        }
        return onPair(key, value);
    }

    // Whether the header was seen: before it, only a line that starts with '[' can matter.
    bool InSection() const { return inSection_; }

private:
    std::string_view name_;
    bool inSection_ = false;
};

// Calls onPair(key, value), which returns a file::Step, for every pair of the body of the first section named
// section (FirstSectionPairs). 0; -1 when the file cannot be opened (0x0900) or read (0x0A00), or when onPair
// failed (with its code).
template <typename OnPair> int ForEachPairOfSection(const char *file, const char *section, OnPair &&onPair)
{
    FirstSectionPairs pairs(section);
    return file::ForEachLine(file, [&](std::string_view line) { return pairs.Line(line, onPair); });
}

// Where the next line from at on that opens with '[' starts: only such a line can be a header or end a body.
// npos when there is none. The '[' is rare elsewhere, so the lines between are passed over at once.
inline size_t NextOpeningLine(std::string_view text, size_t at)
{
    at = text.find('[', at);
    while (at != std::string_view::npos && at > 0 && text[at - 1] != '\n') {
        at = text.find('[', at + 1);
    }
    return at;
}

// The same over the text of a file already read, its lines as the file's. 0; -1 when onPair failed.
template <typename OnPair> int ForEachPairOfSectionInText(std::string_view text, const char *section, OnPair &&onPair)
{
    FirstSectionPairs pairs(section);
    for (size_t at = 0; at < text.size();) {
        if (!pairs.InSection() && text[at] != '[') {
            // Up to the next line that starts with '[' no line can be the header: skipped at once.
            at = NextOpeningLine(text, at);
            if (at == std::string_view::npos) {
                break;
            }
            continue;
        }
        size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const file::Step step = pairs.Line(text.substr(at, end - at), onPair);
        if (step != file::Step::kNext) {
            return step == file::Step::kFail ? -1 : 0;
        }
        at = end;
    }
    return 0;
}

// Reads the section into a new hash of 1024 bytes. Its item count; -1 with 0x2200 when the section is absent or
// holds no keys, or with the code of the failed allocation or read.
inline int ReadSectionIntoNewHash(const char *file, const char *section, UniqueMalloc<ZUVLSZHASH> &hash)
{
    hash.reset(ZUVLCSzHashAlloc(1024));
    if (!hash) {
        return -1;
    }
    ZUVLSZHASH *pHash = hash.release();
    int n = ZUVLCFileGetSection(file, section, &pHash);
    hash.reset(pHash);
    if (n == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SECTION_NOT_FOUND);
        return -1;
    }
    return n;
}

} // namespace zuvo::core::section
