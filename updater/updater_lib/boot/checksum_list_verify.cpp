#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/internal.h"
#include "updater/updater_lib/boot/checksum.h"
#include "zuvocore/err.h"
#include "zuvocore/proc.h"

namespace {

using zuvo::core::UniqueFile;

// A field of the list that must be a whole decimal number.
bool ParseDecimal(const char *text, long long *value)
{
    const char *end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, *value);
    return ec == std::errc() && ptr == end && text != end;
}

struct Totals {
    long long size = 0;
    long long position = 0;
    long long sum = 0;
};

// The error record belongs to the caller: the runner's codes must not leak into it.
class KeepErrorRecord {
public:
    KeepErrorRecord() : code_(ZUVLCErrGet()), file_(ZUVLCErrGetFile()), line_(ZUVLCErrGetLine()) {}
    ~KeepErrorRecord() { ZUVLCErrSetEx(code_, file_, line_); }

private:
    int code_;
    const char *file_;
    int line_;
};

// The CRC output of one listed file into the result file: what the CRC tool prints for a file with content,
// the fixed "0 0" of devices and FIFOs, and "0 <length>" of a link. Returns 0 or 0x8100.
int ProduceCrcOutput(const char *szPath, const struct stat &st, const char *szOut)
{
    std::string linkSize = "0 " + std::to_string(static_cast<long>(st.st_size));
    char echo[] = "/bin/echo";
    char tool[] = ZUVO_CHECKSUM_TOOL;
    char opt[] = "-o";
    char algorithm[] = "3";
    char zeros[] = "0 0";
    char *echoZeros[] = {echo, zeros, nullptr};
    char *echoLink[] = {echo, linkSize.data(), nullptr};
    char *crc[] = {tool, opt, algorithm, const_cast<char *>(szPath), nullptr};

    char *const *argv = crc;
    if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        argv = echoZeros;
    } else if (S_ISLNK(st.st_mode)) {
        argv = echoLink;
    }
    ZUVLPROCOPT run{};
    run.szStdout = szOut;
    KeepErrorRecord keep;
    return ZUVLCProcExecArgvEx(argv[0], argv, &run) == 0 ? ZUVO_CHECKSUM_OK : ZUVO_CHECKSUM_ERR_CRC_TOOL;
}

// Verifies one file line. Returns 0 or a code; on success the line's values are in *pLine.
int VerifyFileLine(const char *szDir, const char *szLine, const char *szOut, Totals *pLine)
{
    char crc[16];
    char sizeText[16];
    char name[256];
    char positionText[16];
    char sumText[16];
    if (std::sscanf(szLine, "%15s%15s%255s%15s%15s", crc, sizeText, name, positionText, sumText) != 5) {
        return ZUVO_CHECKSUM_ERR_MISMATCH;
    }
    long long listedSize = 0;
    long long listedPosition = 0;
    long long listedSum = 0;
    if (!ParseDecimal(sizeText, &listedSize) || !ParseDecimal(positionText, &listedPosition) ||
        !ParseDecimal(sumText, &listedSum) || listedPosition < INT_MIN || listedPosition > INT_MAX) {
        return ZUVO_CHECKSUM_ERR_MISMATCH;
    }

    // A path that does not fit would name another file than the list does.
    char path[256];
    int n = std::snprintf(path, sizeof path, "%s/%s", szDir, name);
    struct stat st;
    if (n < 0 || static_cast<size_t>(n) >= sizeof path || lstat(path, &st) != 0) {
        return ZUVO_CHECKSUM_ERR_STAT;
    }
    if (int rc = ProduceCrcOutput(path, st, szOut); rc != ZUVO_CHECKSUM_OK) {
        return rc;
    }
    int position = static_cast<int>(listedPosition);
    int sum = 0;
    int size = 0;
    if (int rc = ChecksumFileStat(path, &position, &sum, &size); rc != ZUVO_CHECKSUM_OK) {
        return rc;
    }
    if (listedSum != sum || listedSize != size) {
        return ZUVO_CHECKSUM_ERR_MISMATCH;
    }
    if (int rc = ChecksumResultCompare(crc, sizeText); rc != ZUVO_CHECKSUM_OK) {
        return rc;
    }
    *pLine = {listedSize, listedPosition, listedSum};
    return ZUVO_CHECKSUM_OK;
}

// Checks a totals line against the running totals. Returns 0 or 0x3800.
int VerifyTotalsLine(const char *szLine, const Totals &running)
{
    char keyword[16];
    char texts[3][16];
    if (std::sscanf(szLine + 1, "%15s%15s%15s%15s", keyword, texts[0], texts[1], texts[2]) != 4 ||
        std::strcmp(keyword, ZUVO_CHECKSUM_TOTALS_KEYWORD) != 0) {
        return ZUVO_CHECKSUM_ERR_MISMATCH;
    }
    long long values[3];
    for (int i = 0; i < 3; ++i) {
        if (!ParseDecimal(texts[i], &values[i])) {
            return ZUVO_CHECKSUM_ERR_MISMATCH;
        }
    }
    if (values[0] != running.size || values[1] != running.position || values[2] != running.sum) {
        return ZUVO_CHECKSUM_ERR_MISMATCH;
    }
    return ZUVO_CHECKSUM_OK;
}

// A private file for the CRC output of this verification, removed afterwards; the result file of an earlier
// verification is what ChecksumResultCompare reads again afterwards.
class ResultFile {
public:
    ResultFile() : previous_(zuvo::updater::checksum::ResultFile())
    {
        char name[] = "/tmp/cksum.tmp.XXXXXX";
        int fd = mkostemp(name, O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            path_ = name;
            zuvo::updater::checksum::SetResultFile(name);
        }
    }
    ~ResultFile()
    {
        if (!path_.empty()) {
            unlink(path_.c_str());
            zuvo::updater::checksum::SetResultFile(previous_.c_str());
        }
    }
    bool ok() const { return !path_.empty(); }
    const char *path() const { return path_.c_str(); }

private:
    std::string previous_;
    std::string path_;
};

} // namespace

// Verifies the files of szDir against "<szDir>/checksum.zuvo". Returns 0 when every file line up to the totals
// line (or the end) matches, else the first failure's code.
int ZUVOChecksumListVerify(const char *szDir, int fTotalsRequired)
{
    if (szDir == nullptr || szDir[0] == '\0') {
        return ZUVO_CHECKSUM_ERR_NO_DIR;
    }
    char listPath[256];
    int n = std::snprintf(listPath, sizeof listPath, "%s/%s", szDir, ZUVO_CHECKSUM_LIST);
    if (n < 0 || static_cast<size_t>(n) >= sizeof listPath) {
        return ZUVO_CHECKSUM_ERR_OPEN;
    }
    UniqueFile fp(std::fopen(listPath, "re"));
    if (!fp) {
        return ZUVO_CHECKSUM_ERR_OPEN;
    }
    ResultFile out;
    if (!out.ok()) {
        return ZUVO_CHECKSUM_ERR_OPEN;
    }

    Totals totals;
    bool verified = false;
    bool closed = false;
    char line[512];
    while (std::fgets(line, sizeof line, fp.get()) != nullptr) {
        if (line[0] == '#') {
            if (int rc = VerifyTotalsLine(line, totals); rc != ZUVO_CHECKSUM_OK) {
                return rc;
            }
            closed = true;
            break;
        }
        if (line[0] == '\n' || line[0] == '\0') {
            return ZUVO_CHECKSUM_ERR_MISMATCH;
        }
        Totals values;
        if (int rc = VerifyFileLine(szDir, line, out.path(), &values); rc != ZUVO_CHECKSUM_OK) {
            return rc;
        }
        verified = true;
        // A last line without its newline ends the list; nothing can follow it to check the totals against.
        if (std::feof(fp.get()) || std::ferror(fp.get())) {
            break;
        }
        totals.size += values.size;
        totals.position += values.position;
        totals.sum += values.sum;
    }
    if (fTotalsRequired && !closed) {
        return ZUVO_CHECKSUM_ERR_MISMATCH;
    }
    return verified ? ZUVO_CHECKSUM_OK : ZUVO_CHECKSUM_ERR_MISMATCH;
}
