// A file of another user inside the sandbox: the launcher, when it runs as the real root, binds in a file
// owned by a user the sandbox does not map (it shows with the overflow uid), mode 0666, holding "foreign\n".
#pragma once

#include <string>

namespace zuvo::test {

inline constexpr char kForeignFile[] = "/.foreign/file";

// True when the launcher provided the file (the suite runs as the real root).
bool HaveForeignFile();
// For a case that left out its row of another user's file or folder because the launcher provided none: marks
// the case skipped, with the reason, so that its other rows passing never reads as a whole pass (a failure
// among them still fails it).
void SkipWithoutForeignFile();
void SkipWithoutForeignDir();

// Binds the foreign file at path (created empty first when missing), as if its owner had planted it there.
void PlantForeignFile(const std::string &path);

// A folder of the same user beside it (mode 0777), and a bind of it at path (made first when missing), as if
// that user had made the folder there. True when the launcher provided it.
inline constexpr char kForeignDir[] = "/.foreign/dir";
bool HaveForeignDir();
void PlantForeignDir(const std::string &path);

} // namespace zuvo::test
