// Reads one partition from the partitioning tool's listing: its size, with its start and type id stored.
// Returns the size in sectors, or all ones on failure.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "storage/partition/partition_internal.h"
#include "zuvocore/proc.h"

namespace {

// The next blank-separated token at p; empty at the end of the line.
std::string Token(const char *&p)
{
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    const char *start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n') {
        ++p;
    }
    return std::string(start, p);
}

bool ToNumber(const std::string &text, int base, unsigned long long &value)
{
    if (text.empty() || text[0] == '-') {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    value = std::strtoull(text.c_str(), &end, base);
    return errno == 0 && *end == '\0';
}

}  // namespace

extern "C" unsigned long long ZUVOPartitionInfoGet(int num, const char *szDisk, unsigned long long *pStart,
                                                   unsigned int *pType)
{
    constexpr unsigned long long kFail = ~0ULL;
    if (num < 1 || szDisk == nullptr) {
        return kFail;
    }
    const char *disk = std::strncmp(szDisk, "/dev/", 5) == 0 ? szDisk + 5 : szDisk;
    std::string n = "-N" + std::to_string(num);
    std::string dev = std::string("/dev/") + disk;
    char *argv[] = {const_cast<char *>("/sbin/sfdisk"), const_cast<char *>("-l"), const_cast<char *>("-uS"),
                    n.data(), dev.data(), nullptr};
    char *output = nullptr;
    ZUVLPROCOPT opt{};
    opt.pszOutput = &output;
    int rc = ZUVLCProcExecArgvEx("/sbin/sfdisk", argv, &opt);
    std::string line = output ? std::string(output).substr(0, std::strcspn(output, "\n")) : std::string();
    std::free(output);
    if (rc < 0 || line.empty()) {
        return kFail;
    }
    line = line.substr(0, 255);
    const char *p = line.c_str();
    Token(p);  // the device
    std::string start = Token(p);
    Token(p);  // the end
    std::string size = Token(p);
    std::string type = Token(p);
    unsigned long long vStart = 0, vSize = 0, vType = 0;
    // The system name follows the type id, so the id must be followed by a blank.
    if (!ToNumber(start, 10, vStart) || !ToNumber(size, 10, vSize) || !ToNumber(type, 16, vType) ||
        (*p != ' ' && *p != '\t') || vType > 0xFFFFFFFFULL) {
        return kFail;
    }
    if (pStart != nullptr) {
        *pStart = vStart;
    }
    if (pType != nullptr) {
        *pType = static_cast<unsigned int>(vType);
    }
    return vSize;
}
