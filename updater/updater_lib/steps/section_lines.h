// Edits of single lines of a [section] file that keep every other byte of it: comments, quoting, blank lines,
// lines without '=' and the order of the keys stay as they are, which a section read into a hash and written
// back would not keep.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zuvo::updater::steps {

// What an edit does with one line of the body of a section: keep it, drop it, or put replacement in its place.
enum class LineEdit { kKeep, kDrop, kReplace };

// Whether line is a pair line of key as the section readers see it (not a comment, its text before the first
// '=' trimmed and unquoted equals key).
bool IsPairOf(std::string_view line, std::string_view key);

// Passes every line of the body of each section of szFile (in file order, with the section's name; lines before
// the first header and after a stray '[' line are not passed) to edit, and writes the result through the safe
// rewrite when a line changed. A line is passed with its line break; a replacement must carry its own.
// 1 rewritten, 0 nothing changed (the file untouched), -1 when the file cannot be read or the rewrite failed
// (error record set).
int EditSectionLines(
    const char *szFile,
    const std::function<LineEdit(std::string_view section, std::string_view line, std::string &replacement)> &edit);

} // namespace zuvo::updater::steps
