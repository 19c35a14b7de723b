// The line rules, the key-line formatter, the line reader and the safe rewrite shared by the file functions.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file/file_internal.h"
#include "platform/fault_plan.h"
#include "zuvocore/file.h"
#include "zuvocore/str.h"

namespace zuvo::core::file {

std::string Trimmed(std::string_view text)
{
    return std::string(TrimmedView(text));
}

std::string LineKey(std::string_view line)
{
    return std::string(KeyOfLine(line));
}

bool FormatKeyLine(std::string &out, const char *fmt, std::string_view key, std::string_view value)
{
    std::string_view f = fmt != nullptr ? fmt : kDefaultKeyLineFormat;
    out.clear();
    int args = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') {
            out += f[i];
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '%') {
            out += '%';
        } else if (i + 1 < f.size() && f[i + 1] == 's' && args < 2) {
            out += args++ == 0 ? key : value;
        } else {
            return false;
        }
        ++i;
    }
    return true;
}

bool LineReader::Next(std::string_view &line)
{
    errno = 0;
    ssize_t n = getline(&buf_, &cb_, fp_);
    if (n < 0) {
        failed_ = std::ferror(fp_) != 0;
        if (errno == ENOMEM) {
            throw std::bad_alloc();
        }
        return false;
    }
    line = std::string_view(buf_, static_cast<size_t>(n));
    empty_ = false;
    endedWithNewline_ = n > 0 && buf_[n - 1] == '\n';
    return true;
}

namespace {

thread_local zuvo::core::TableReader tTableReader = nullptr;

} // namespace

FILE *OpenToRead(const char *path)
{
    // A reader that is set opens every path itself: a table it must read from a checked descriptor is never
    // opened here by name after it said it cannot be read.
    FILE *fp = tTableReader != nullptr && path != nullptr ? tTableReader(path) : std::fopen(path, "re");
    if (fp == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
    }
    return fp;
}

Opened OpenForRewrite(const char *path, const char *mode, UniqueFile &fp, struct stat &st)
{
    fp.reset(std::fopen(path, mode));
    if (!fp) {
        bool missing = errno == ENOENT;
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return missing ? Opened::kMissing : Opened::kFailed;
    }
    if (fstat(fileno(fp.get()), &st) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_STAT);
        return Opened::kFailed;
    }
    if (S_ISDIR(st.st_mode)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return Opened::kFailed;
    }
    return Opened::kOpened;
}

int OpenOrCreate(const char *path, const char *mode, std::string_view text, UniqueFile &fp, struct stat &st)
{
    switch (OpenForRewrite(path, mode, fp, st)) {
    case Opened::kOpened:
        return 0;
    case Opened::kMissing:
        return CreateWithContent(path, text) == 0 ? 1 : -1;
    case Opened::kFailed:
        break;
    }
    return -1;
}

int ReadAllLines(FILE *fp, std::vector<std::string> &lines)
{
    LineReader reader(fp);
    std::string_view line;
    while (reader.Next(line)) {
        lines.emplace_back(line);
    }
    if (reader.Failed()) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    return 0;
}

size_t FindMatchingLine(const std::vector<std::string> &lines, const char *pattern, int flags)
{
    size_t found = std::string::npos;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (ZUVLCFileLineMatch(lines[i].c_str(), pattern, flags) == 1) {
            found = i;
            if (!(flags & ZUVLC_FILE_MATCH_LAST)) {
                break;
            }
        }
    }
    return found;
}

// A private file "<path>.XXXXXX" beside path, so that the rename or link that installs it stays on one file
// system; its name goes to tmpl. An invalid holder with the open error set when it cannot be made.
static UniqueFd CreateTemporaryBeside(const char *path, char (&tmpl)[4096])
{
    int n = std::snprintf(tmpl, sizeof tmpl, "%s.XXXXXX", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof tmpl) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return UniqueFd();
    }
    UniqueFd fd(mkostemp(tmpl, O_CLOEXEC));
    if (!fd) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
    }
    return fd;
}

} // namespace zuvo::core::file

namespace zuvo::core {

namespace {

constexpr char kRewriteFaults[] = "rewrite_fault";

} // namespace

int SafeRewrite::Begin(const char *path, const struct stat *old)
{
    char tmpl[4096];
    UniqueFd fd = file::CreateTemporaryBeside(path, tmpl);
    if (!fd) {
        return -1;
    }
    tmpPath_ = tmpl;
    path_ = path;
    out_.reset(fdopen(fd.get(), "w"));
    if (!out_) {
        fd.reset();
        Discard();
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    fd.release();
    faultPlans_ = zuvo::platform::FaultPlansNamed(kRewriteFaults);
    if (old != nullptr) {
        uid_ = old->st_uid;
        gid_ = old->st_gid;
        mode_ = old->st_mode & 07777;
    } else {
        uid_ = getuid();
        gid_ = getgid();
        mode_ = 0644;
    }
    return 0;
}

namespace {

// A fault plan of the sandbox ("/.standin/rewrite_fault/<file name>.<step>") fails one step of the rewrite of
// a file the way a full disk or a failing disk would, so that the roads of its callers after it can be shown.
// Only a rewrite begun while the folder of these plans stood looks for one (planned: its faultPlans_), and
// only its steps are counted: the writes of every other rewrite, one for each line, cost no open each.
bool StepFails(bool planned, const std::string &path, const char *step, int err)
{
    if (!planned) {
        return false;
    }
    const size_t slash = path.rfind('/');
    const std::string site = path.substr(slash == std::string::npos ? 0 : slash + 1) + "." + step;
    if (!zuvo::platform::FaultPlanned(kRewriteFaults, site.c_str())) {
        return false;
    }
    errno = err;
    return true;
}

} // namespace

int SafeRewrite::Write(std::string_view text)
{
    if (StepFails(faultPlans_, path_, "write", ENOSPC)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out_.get()) != text.size()) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    return 0;
}

int SafeRewrite::EndOldLastLine(const file::LineReader &reader)
{
    return reader.Empty() || reader.EndedWithNewline() ? 0 : Write("\n");
}

int SafeRewrite::Commit()
{
    FILE *fp = out_.get();
    int fd = fileno(fp);
    // The data must be on the disk before the rename makes it the file: after a power cut the name must lead
    // to the whole old file or the whole new one, never to an empty one.
    if (std::fflush(fp) != 0 || fsync(fd) != 0 || fchown(fd, uid_, gid_) != 0 ||
        StepFails(faultPlans_, path_, "fchmod", EIO) || fchmod(fd, mode_) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    if (CloseFile(out_) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    if (StepFails(faultPlans_, path_, "rename", EIO) || std::rename(tmpPath_.c_str(), path_.c_str()) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
        return -1;
    }
    tmpPath_.clear();
    return 0;
}

void SafeRewrite::Discard()
{
    out_.reset();
    if (!tmpPath_.empty()) {
        int saved = errno;
        unlink(tmpPath_.c_str());
        errno = saved;
        tmpPath_.clear();
    }
}

} // namespace zuvo::core

namespace zuvo::core::file {

int AppendInPlace(FILE *fp, std::string_view text)
{
    int fd = fileno(fp);
    struct stat st;
    if (std::fflush(fp) != 0 || fstat(fd, &st) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    std::string data;
    if (st.st_size > 0) {
        char last = 0;
        if (pread(fd, &last, 1, st.st_size - 1) != 1) {
            ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
            return -1;
        }
        if (last != '\n') {
            data += '\n';
        }
    }
    data += text;
    if (std::fseek(fp, 0, SEEK_END) != 0 || std::fwrite(data.data(), 1, data.size(), fp) != data.size() ||
        std::fflush(fp) != 0 || fsync(fd) != 0) {
        int saved = errno;
        std::clearerr(fp);
        // Drop what the stream still buffers, so that closing it cannot write the cut-off text again.
        __fpurge(fp);
        if (ftruncate(fd, st.st_size) == 0) {
            fsync(fd);
        }
        errno = saved;
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    return 0;
}

int CreateWithContent(const char *path, std::string_view text)
{
    // The content is written to a temporary file beside path and linked to the name only once it is whole
    // on the disk: a process killed half-way leaves no file (or an empty one) that the next reader would take
    // for the file. The link, unlike a rename, never replaces a file that another process created meanwhile.
    char tmpl[4096];
    UniqueFd fd = CreateTemporaryBeside(path, tmpl);
    if (!fd) {
        return -1;
    }
    // The mode that a plain create would have given.
    mode_t mask = umask(0);
    umask(mask);
    UniqueFile fp(fdopen(fd.get(), "w"));
    if (!fp) {
        unlink(tmpl);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    fd.release();
    bool ok = (text.empty() || std::fwrite(text.data(), 1, text.size(), fp.get()) == text.size()) &&
              std::fflush(fp.get()) == 0 && fchmod(fileno(fp.get()), 0666 & ~mask) == 0 && fsync(fileno(fp.get())) == 0;
    if (CloseFile(fp) != 0) {
        ok = false;
    }
    if (!ok) {
        unlink(tmpl);
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    if (link(tmpl, path) != 0) {
        unlink(tmpl);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    unlink(tmpl);
    return 0;
}

} // namespace zuvo::core::file

namespace zuvo::core::file {

bool PairsAreSafe(const ZUVLSZHASH *pHash)
{
    if (pHash == nullptr || pHash->nItems == 0) {
        return true;
    }
    UniqueMalloc<ZUVLSZLIST> keys(ZUVLCSzListAlloc(0));
    if (!keys) {
        return false;
    }
    ZUVLSZLIST *list = keys.release();
    int n = ZUVLCSzHashEnumKey(pHash, &list);
    keys.reset(list);
    if (n < 0) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        const char *key = ZUVLCSzListGet(keys.get(), i);
        if (HasLineBreak(key) || HasLineBreak(ZUVLCSzHashGetValue(pHash, key))) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return false;
        }
    }
    return true;
}

} // namespace zuvo::core::file

zuvo::core::TableReader zuvo::core::SetTableReader(TableReader reader)
{
    TableReader before = file::tTableReader;
    file::tTableReader = reader;
    return before;
}
