#include <cstdio>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/boot/boot_patch.h"

namespace {

using zuvo::core::UniqueFile;
using zuvo::core::UniqueMalloc;

// Reads one line (with its newline) into line; false at the end of the file.
bool ReadLine(FILE *fp, UniqueMalloc<char> &line, size_t &cap, ssize_t &len)
{
    char *buf = line.release();
    len = getline(&buf, &cap, fp);
    line.reset(buf);
    return len >= 0;
}

// Writes a line so that it ends with a newline: a last line without one must not run into the line after it.
bool PutLine(FILE *out, const char *text, ssize_t len)
{
    if (std::fwrite(text, 1, len, out) != static_cast<size_t>(len)) {
        return false;
    }
    return (len > 0 && text[len - 1] == '\n') || std::fputc('\n', out) != EOF;
}

} // namespace

// Replaces the lines of szDst that contain szPattern by the first line of szSrc that contains it, placed at
// the end. The new file is written beside the source and moved over the destination whole, so a failure
// leaves the destination as it was. Returns 0 or -1.
int UPDTReplaceLineByPattern(const char *szSrc, const char *szDst, const char *szPattern)
{
    using zuvo::platform::Log;
    if (szSrc == nullptr || szDst == nullptr || szPattern == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameter", __FILE_NAME__, __LINE__);
        return -1;
    }
    UniqueFile src(std::fopen(szSrc, "re"));
    if (!src) {
        Log(LOG_ERR, "%s:%d Failed to open %s [%m]", __FILE_NAME__, __LINE__, szSrc);
        return -1;
    }
    UniqueMalloc<char> srcLine;
    size_t srcCap = 0;
    ssize_t srcLen = 0;
    bool found = false;
    while (!found && ReadLine(src.get(), srcLine, srcCap, srcLen)) {
        found = std::strstr(srcLine.get(), szPattern) != nullptr;
    }
    if (!found) {
        Log(LOG_ERR, "%s:%d Pattern [%s] doesn't present in [%s]", __FILE_NAME__, __LINE__, szPattern, szSrc);
        return -1;
    }

    std::string tmpPath = std::string(szSrc) + ".tmp." + std::to_string(getpid());
    UniqueFile tmp(std::fopen(tmpPath.c_str(), "we"));
    if (!tmp) {
        Log(LOG_ERR, "%s:%d Failed to open %s [%m]", __FILE_NAME__, __LINE__, tmpPath.c_str());
        return -1;
    }
    UniqueFile dst(std::fopen(szDst, "re"));
    if (!dst) {
        Log(LOG_ERR, "%s:%d Failed to open %s [%m]", __FILE_NAME__, __LINE__, szDst);
        tmp.reset();
        unlink(tmpPath.c_str());
        return -1;
    }
    bool written = true;
    UniqueMalloc<char> line;
    size_t cap = 0;
    ssize_t len = 0;
    while (written && ReadLine(dst.get(), line, cap, len)) {
        if (std::strstr(line.get(), szPattern) == nullptr) {
            written = PutLine(tmp.get(), line.get(), len);
        }
    }
    written = written && !std::ferror(dst.get()) && PutLine(tmp.get(), srcLine.get(), srcLen);
    written = zuvo::core::CloseFile(tmp) == 0 && written;

    int result = -1;
    if (written) {
        result = zuvo::updater::boot::Run({"/bin/mv", "-f", tmpPath.c_str(), szDst}) == 0 ? 0 : -1;
    }
    unlink(tmpPath.c_str());
    return result;
}
