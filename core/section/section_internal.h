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

// Calls onPair(key, value), which returns a file::Step, for every pair of the body of the first section named
// section: each line that is not a comment and splits at its first '=' (file::SplitPair). 0; -1 when the file
// cannot be opened (0x0900) or read (0x0A00), or when onPair failed (with its code).
template <typename OnPair> int ForEachPairOfSection(const char *file, const char *section, OnPair &&onPair)
{
    std::string_view name(section);
    bool inSection = false;
    return file::ForEachLine(file, [&](std::string_view line) {
        if (!inSection) {
            inSection = IsHeaderOf(line, name);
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
    });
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
