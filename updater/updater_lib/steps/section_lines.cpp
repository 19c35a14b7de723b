// One pass over a [section] file that edits single lines through the safe rewrite.
#include "updater/updater_lib/steps/section_lines.h"

#include <cctype>
#include <sys/stat.h>

#include "core/file/file_internal.h"
#include "core/internal.h"
#include "core/section/section_internal.h"

namespace zuvo::updater::steps {
namespace {

namespace file = zuvo::core::file;
namespace section = zuvo::core::section;

// The name a header line gives its section, by the rule the section readers match names with; false for a line
// that starts with '[' and names none (it still ends the section before it).
bool HeaderName(std::string_view line, std::string_view &name)
{
    size_t end = line.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(line[end - 1]))) {
        --end;
    }
    if (end < 2 || line[end - 1] != ']') {
        return false;
    }
    name = line.substr(1, end - 2);
    return section::IsHeaderOf(line, name);
}

} // namespace

bool IsPairOf(std::string_view line, std::string_view key)
{
    std::string_view k;
    std::string_view v;
    return !file::IsComment(line) && file::SplitPair(line, k, v) && k == key;
}

int EditSectionLines(
    const char *szFile,
    const std::function<LineEdit(std::string_view section, std::string_view line, std::string &replacement)> &edit)
{
    zuvo::core::UniqueFile fp;
    struct stat st {};
    if (file::OpenForRewrite(szFile, "re", fp, st) != file::Opened::kOpened) {
        return -1;
    }
    file::LineReader reader(fp.get());
    std::string text;
    std::string current;
    bool inSection = false;
    bool changed = false;
    std::string replacement;
    std::string_view line;
    while (reader.Next(line)) {
        if (section::EndsBody(line)) {
            std::string_view name;
            inSection = HeaderName(line, name);
            current.assign(inSection ? name : std::string_view());
            text += line;
            continue;
        }
        LineEdit what = inSection ? edit(current, line, replacement) : LineEdit::kKeep;
        if (what == LineEdit::kKeep) {
            text += line;
        } else {
            changed = true;
            if (what == LineEdit::kReplace) {
                text += replacement;
            }
        }
    }
    if (reader.Failed()) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    fp.reset();
    if (!changed) {
        return 0;
    }
    zuvo::core::SafeRewrite rewrite;
    if (rewrite.Begin(szFile, &st) != 0 || rewrite.Write(text) != 0 || rewrite.Commit() != 0) {
        return -1;
    }
    return 1;
}

} // namespace zuvo::updater::steps
