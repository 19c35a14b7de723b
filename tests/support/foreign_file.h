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

// A FIFO of the same user (mode 0666), and a bind of it at path (made first when missing), as if that user had
// made it there. True when the launcher provided it.
inline constexpr char kForeignFifo[] = "/.foreign/fifo";
bool HaveForeignFifo();
void PlantForeignFifo(const std::string &path);

// A listener of the same user, which the launcher runs outside the sandbox: a stream socket of theirs that
// answers every record with a 32-bit 0, as the file-index daemon does, and notes each connection as a line in
// kForeignListenerLog: the text after the record's first four bytes, or "-" for a peer that sent nothing. PlantForeignListener binds the socket at path (made
// first when missing), as if that user had bound it there. True when the launcher provided it.
inline constexpr char kForeignListener[] = "/.foreign/listener/sock";
inline constexpr char kForeignListenerLog[] = "/.foreign/listener/got";
bool HaveForeignListener();
void SkipWithoutForeignListener();
void PlantForeignListener(const std::string &path);
// The lines the listener noted of the connections made so far, other than this function's own ("" when none).
std::string ForeignListenerGot();

} // namespace zuvo::test
