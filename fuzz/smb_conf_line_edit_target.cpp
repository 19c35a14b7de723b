// smb.conf as the update's line edits of [section] files meet it: the "max protocol" removal, and a replacing
// edit of one key. Every byte of a line that no edit chose must stay where it was; a failed edit leaves the
// file as it was.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "updater/updater_lib/steps/samba/samba_steps.h"
#include "updater/updater_lib/steps/section_lines.h"

namespace {

constexpr char kFile[] = "/tmp/fuzz/smb.conf";

std::string Slurp(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// after must be before with exactly the lines of removed taken out, the others in their order: the lines of
// after are a subsequence of those of before, and what is left over is removed.
bool IsBeforeLess(const std::string &before, const std::string &after, std::vector<std::string> removed)
{
    const std::vector<std::string> in = Lines(before);
    std::vector<std::string> left;
    size_t at = 0;
    for (const std::string &line : Lines(after)) {
        while (at < in.size() && in[at] != line) {
            left.push_back(in[at++]);
        }
        if (at == in.size()) {
            return false;
        }
        ++at;
    }
    left.insert(left.end(), in.begin() + static_cast<std::ptrdiff_t>(at), in.end());
    std::sort(left.begin(), left.end());
    std::sort(removed.begin(), removed.end());
    return left == removed;
}

} // namespace

int zuvo::fuzz::SmbConfLineEdit(const uint8_t *data, size_t size)
{
    using namespace zuvo::updater::steps;
    const std::string before(reinterpret_cast<const char *>(data), size);

    // Only the lines of the key in a [global] may go, as samba reads them: a section's name without case or
    // the blanks around it, and a line that ends in a backslash (save a comment) joined with the next one,
    // the key being that of the joined text. A header line starts a section as the section readers see it.
    WriteInput(kFile, data, size);
    std::vector<std::string> removable;
    std::vector<std::string> joinedLines;
    std::string joined;
    bool global = false;
    bool continued = false;
    const auto finish = [&] {
        if (global && !joinedLines.empty() && IsPairOf(joined, "max protocol")) {
            removable.insert(removable.end(), joinedLines.begin(), joinedLines.end());
        }
        joinedLines.clear();
        joined.clear();
    };
    EditSectionLines(kFile, [&](std::string_view section, std::string_view line, std::string &) {
        if (!continued) {
            finish();
            const size_t first = section.find_first_not_of(" \t\r\n\v\f");
            const size_t last = section.find_last_not_of(" \t\r\n\v\f");
            std::string name(first == std::string_view::npos ? "" : section.substr(first, last - first + 1));
            std::transform(name.begin(), name.end(), name.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
            global = name == "global";
        }
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        const size_t lead = text.find_first_not_of(" \t");
        const bool comment =
            joinedLines.empty() && lead != std::string::npos && (text[lead] == '#' || text[lead] == ';');
        continued = !comment && !text.empty() && text.back() == '\\';
        if (continued) {
            text.pop_back();
        }
        joinedLines.emplace_back(line);
        joined += text;
        if (!continued) {
            finish();
        }
        return LineEdit::kKeep;
    });
    finish();
    WriteInput(kFile, data, size);
    const int r = RemoveSmbConfMaxProtocol(kFile);
    const std::string after = Slurp(kFile);
    if (r < 0 ? after != before : !(after == before || IsBeforeLess(before, after, removable))) {
        std::abort();
    }

    // A replacing edit changes lines one for one; nothing changed leaves the file as it was.
    WriteInput(kFile, data, size);
    size_t replaced = 0;
    const int e = EditSectionLines(kFile, [&](std::string_view, std::string_view line, std::string &replacement) {
        if (!IsPairOf(line, "path")) {
            return LineEdit::kKeep;
        }
        ++replaced;
        replacement = "path = /volume1/x\n";
        return LineEdit::kReplace;
    });
    const std::string edited = Slurp(kFile);
    if ((e == 1) != (replaced > 0) || (e != 1 && edited != before) ||
        (e == 1 && Lines(edited).size() != Lines(before).size())) {
        std::abort();
    }
    return 0;
}
