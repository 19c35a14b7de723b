// Shared internals of the key=value, line and section files: the line rules, the key-line formatter, a line
// reader and the safe rewrite.
#pragma once

#include <cstdio>
#include <new>
#include <stdio_ext.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "core/internal.h"
#include "core/str/str_internal.h"
#include "zuvocore/szhash.h"

namespace zuvo::core::file {

inline constexpr const char kDefaultKeyLineFormat[] = "%s=%s\n";

// A comment line starts with '#' or ';' in its very first byte; a blank in front makes it an ordinary line.
inline bool IsComment(std::string_view line)
{
    return !line.empty() && (line[0] == '#' || line[0] == ';');
}

inline bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The text up to its first NUL: what the C-string functions of this family see of a line read with getline.
inline std::string_view UpToNul(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

// text with blanks and one pair of enclosing double quotes removed (ZUVLCStrTrimSpace), as a view into text.
inline std::string_view TrimmedView(std::string_view text)
{
    return str::TrimBlanksAndQuotes(UpToNul(text));
}
// The same as a string of its own.
std::string Trimmed(std::string_view text);

// Where the key of a line lies: the first non-empty piece of the line split at '=' (pieceBegin..pieceEnd,
// untrimmed) and the '=' that ends it (npos when there is none).
struct KeyPiece {
    size_t pieceBegin = 0;
    size_t pieceEnd = 0;
    size_t equals = std::string_view::npos;
};
inline KeyPiece FindKeyPiece(std::string_view line)
{
    KeyPiece k;
    size_t begin = line.find_first_not_of('=');
    if (begin == std::string_view::npos) {
        k.pieceBegin = k.pieceEnd = line.size();
        return k;
    }
    k.pieceBegin = begin;
    k.equals = line.find('=', begin);
    k.pieceEnd = k.equals == std::string_view::npos ? line.size() : k.equals;
    return k;
}

// The key of a line, trimmed, as a view into line. Like every text of the line it ends at a NUL; cutting the
// key piece alone gives the same key as cutting the whole line first, since a NUL is no '='.
inline std::string_view KeyOfLine(std::string_view line)
{
    KeyPiece k = FindKeyPiece(line);
    return TrimmedView(line.substr(k.pieceBegin, k.pieceEnd - k.pieceBegin));
}
// The same as a string of its own.
std::string LineKey(std::string_view line);

// Whether line is a key line of key: not a comment, and its key equals key with letter case. Every reader of
// keys tests each line with this, without a copy of the line.
inline bool IsKeyLineOf(std::string_view line, std::string_view key)
{
    return !IsComment(line) && KeyOfLine(line) == key;
}

// The rule of ZUVLCFileLineMatch on a line and a pattern that each end at a NUL (line.data()[line.size()]).
int LineMatches(std::string_view line, std::string_view pattern, int flags);

// SplitPair of a line that holds no NUL byte (a reader that knows where the NUL bytes of its text are saves
// a search of every line).
inline bool SplitPairWithoutNul(std::string_view line, std::string_view &key, std::string_view &value)
{
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    key = str::TrimBlanksAndQuotes(line.substr(0, equals));
    value = str::TrimBlanksAndQuotes(line.substr(equals + 1));
    return !key.empty();
}

// Splits a line as ZUVLCStrSepPair does, into views: at its first '=', both sides trimmed. false when it has
// no '=' or the key is empty.
inline bool SplitPair(std::string_view line, std::string_view &key, std::string_view &value)
{
    return SplitPairWithoutNul(UpToNul(line), key, value);
}

// Prints a key line with fmt (NULL: "%s=%s\n"), whose only conversions may be "%s" (the key, then the value)
// and "%%". false for any other conversion, so that a format can never read arguments that are not there.
bool FormatKeyLine(std::string &out, const char *fmt, std::string_view key, std::string_view value);

// Reads the lines of a stream with getline, with no limit on their length. A line includes its newline.
class LineReader {
public:
    explicit LineReader(FILE *fp) : fp_(fp) {}
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;
    ~LineReader() { std::free(buf_); }

    // The next line; false at the end of the file or on a read error (see Failed). A NUL follows the line in
    // the reader's buffer, so line.data() is also the line as a C string.
    bool Next(std::string_view &line);
    // The read stopped other than at the end of the file.
    bool Failed() const { return failed_; }
    // The text of the last line read: whether it ended with a newline (true also for an empty file).
    bool EndedWithNewline() const { return endedWithNewline_; }
    bool Empty() const { return empty_; }

private:
    FILE *fp_;
    char *buf_ = nullptr;
    size_t cb_ = 0;
    bool failed_ = false;
    bool endedWithNewline_ = true;
    bool empty_ = true;
};

// Opens path for reading with close-on-exec; NULL with 0x0900.
FILE *OpenToRead(const char *path);

enum class Opened { kOpened, kMissing, kFailed };
// What a reader of lines wants after one line.
enum class Step { kNext, kStop, kFail };

// Calls onLine(std::string_view line) for every line of path until it asks to stop or fails.
// 0 at the end of the file or on stop; -1 when the file cannot be opened (0x0900) or read (0x0A00), or when
// onLine failed (with its code).
template <typename OnLine> int ForEachLine(const char *path, OnLine &&onLine)
{
    UniqueFile fp(OpenToRead(path));
    if (!fp) {
        return -1;
    }
    // The stream is this loop's own and no other thread can reach it: locking it for every line is waste.
    __fsetlocking(fp.get(), FSETLOCKING_BYCALLER);
    LineReader reader(fp.get());
    std::string_view line;
    while (reader.Next(line)) {
        Step step = onLine(line);
        if (step == Step::kFail) {
            return -1;
        }
        if (step == Step::kStop) {
            return 0;
        }
    }
    if (reader.Failed()) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    return 0;
}

// Opens path as a stream with mode and fstats it. kMissing when the file does not exist, kFailed when it
// cannot be opened, both with 0x0900; kFailed with 0x2700 when fstat fails and with 0x0900 for a directory.
Opened OpenForRewrite(const char *path, const char *mode, UniqueFile &fp, struct stat &st);
// OpenForRewrite, and a missing file is created holding text (CreateWithContent). 0 opened, 1 created, -1.
int OpenOrCreate(const char *path, const char *mode, std::string_view text, UniqueFile &fp, struct stat &st);

// Reads every line of fp. 0; -1 with 0x0A00.
int ReadAllLines(FILE *fp, std::vector<std::string> &lines);
// Index of the first (flag 1: last) line that ZUVLCFileLineMatch accepts, or npos.
size_t FindMatchingLine(const std::vector<std::string> &lines, const char *pattern, int flags);

// Sets pairs given as views into a hash, through the NUL-terminated copies it keeps from one pair to the next.
class PairSetter {
public:
    explicit PairSetter(ZUVLSZHASH **ppHash) : ppHash_(ppHash) {}
    // 0; -1 when the set failed (with its code).
    int Set(std::string_view key, std::string_view value)
    {
        key_.assign(key);
        value_.assign(value);
        return ZUVLCSzHashSetValue(ppHash_, key_.c_str(), value_.c_str()) < 0 ? -1 : 0;
    }

private:
    ZUVLSZHASH **ppHash_;
    std::string key_;
    std::string value_;
};

// The safe rewrite lives in core/internal.h, for the other subsystems too.
using zuvo::core::SafeRewrite;

// Writes text at the end of a file opened for reading and writing, flushed and synced; on a failure the file
// is cut back to its former length, so that it never keeps half a line. A newline goes first when the file is
// not empty and does not end with one. 0; -1 with 0x0B00.
int AppendInPlace(FILE *fp, std::string_view text);

// The race point of a writer that waits for the lock: its lock file opened, not yet looked at.
inline constexpr const char kRaceLineLockOpened[] = "file_line_lock.opened";

// The exclusive lock of one file's line edits, held on a lock file "<path>.lock" beside it (removed again
// when the lock is let go) for the whole read, rewrite and rename: without it, two writers that read the same old text
// each rename their own rewrite into place and the second drops the first one's line. The lock file lives in the file's
// own folder, not in "/tmp", and is used only when it is the caller's own (or root's) regular file of one name, so that
// nobody who may write that folder can hand in a link, a FIFO or a file that they hold locked themselves.
// Locks of one thread nest: a caller that holds the lock across a look and an edit calls the edit, which
// takes it again. A caller holding lock files of the core's table takes nothing of theirs here.
class LineFileLock {
public:
    LineFileLock() = default;
    LineFileLock(const LineFileLock &) = delete;
    LineFileLock &operator=(const LineFileLock &) = delete;
    ~LineFileLock() { Release(); }

    // 0; -1 with 0x0900 (the lock file cannot be made, or is refused) or 0x0400.
    int Take(const char *path);
    void Release();

private:
    bool held_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

// Runs the body of a public function; an allocation failure inside gives the out-of-memory code and result.
template <typename Body> int GuardAlloc(int failResult, Body &&body)
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return failResult;
    }
}

} // namespace zuvo::core::file

namespace zuvo::core::file {

// Creates the missing file path holding text, flushed and synced in a temporary file that is then linked to
// the name, so that the name never leads to a part of the text. It is never opened when it exists (a file
// that merely cannot be read is not replaced).
// 0; -1 with 0x0900 (cannot create) or 0x0B00.
int CreateWithContent(const char *path, std::string_view text);

// false with 0x0D00 when a key or value of pHash holds a line break, which would write lines of its own into
// a file that other programs read; false (with the code of the enumeration) when the keys cannot be listed.
bool PairsAreSafe(const ZUVLSZHASH *pHash);

} // namespace zuvo::core::file
