#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/file.h"
#include "zuvocore/proc.h"
#include "zuvocore/szlist.h"

namespace {

struct ListFree {
    void operator()(ZUVLSZLIST *p) const { ZUVLCSzListFree(p); }
};

// The status file's line of a field, without its newline. Fields are found by their names: kernels differ
// in the order and number of the lines.
std::string_view FindField(const ZUVLSZLIST *pList, std::string_view label)
{
    bool lineStart = true;
    for (int i = 0; i < pList->nItem; i++) {
        std::string_view piece = ZUVLCSzListGet(pList, i);
        bool start = lineStart;
        lineStart = !piece.empty() && piece.back() == '\n';
        if (start && piece.substr(0, label.size()) == label) {
            if (lineStart) {
                piece.remove_suffix(1);
            }
            return piece;
        }
    }
    return {};
}

bool Fail(const char *field, std::string_view line, const char *path)
{
    ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
    std::string text = line.empty() ? std::string(path) : std::string(line);
    zuvo::platform::Log(LOG_ERR, "%s:%d Fail to parse %s from %s" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, field,
                        text.c_str(), ZUVLC_ERR_ARGS);
    return false;
}

bool Parse(const ZUVLSZLIST *pList, const char *path, ZUVLPROCINFO *pInfo)
{
    std::string_view line = FindField(pList, "Name:\t");
    if (line.empty()) {
        return Fail("Name", line, path);
    }
    // The whole rest of the line: a process may carry blanks in its name.
    std::string_view name = line.substr(6, sizeof(pInfo->szName) - 1);
    memcpy(pInfo->szName, name.data(), name.size());
    pInfo->szName[name.size()] = '\0';

    std::string text(FindField(pList, "State:\t"));
    if (std::sscanf(text.c_str(), "State:\t%c", &pInfo->state) != 1) {
        return Fail("State", text, path);
    }
    text = FindField(pList, "PPid:\t");
    if (std::sscanf(text.c_str(), "PPid:\t%d", &pInfo->ppid) != 1) {
        return Fail("PPid", text, path);
    }
    text = FindField(pList, "Uid:\t");
    if (std::sscanf(text.c_str(), "Uid:\t%d\t%d\t%*d\t%*d", &pInfo->uid, &pInfo->euid) != 2) {
        return Fail("Uid", text, path);
    }
    text = FindField(pList, "Gid:\t");
    if (std::sscanf(text.c_str(), "Gid:\t%d\t%d\t%*d\t%*d", &pInfo->gid, &pInfo->egid) != 2) {
        return Fail("Gid", text, path);
    }
    return true;
}

} // namespace

// 0 and a new record of process pid from "/proc/<pid>/status" in *ppInfo (freed with ZUVLCProcInfoFree);
// -1 with 0x0D00, 0x0200, 0x8100 (a field missing or unreadable) or the code of the file's reader.
int ZUVLCProcGetByPid(pid_t pid, ZUVLPROCINFO **ppInfo)
{
    ZUVLC_CHECK_ARG(pid > 0, -1);
    ZUVLC_CHECK_ARG(ppInfo != nullptr, -1);
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/status", static_cast<int>(pid));
    std::unique_ptr<ZUVLSZLIST, ListFree> lines(ZUVLCSzListAlloc(1024));
    if (!lines) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    ZUVLSZLIST *pList = lines.release();
    int rc = ZUVLCFileReadLines(path, &pList);
    lines.reset(pList);
    if (rc < 0) {
        return -1;
    }
    zuvo::core::UniqueMalloc<ZUVLPROCINFO> info(static_cast<ZUVLPROCINFO *>(calloc(1, sizeof(ZUVLPROCINFO))));
    if (!info) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    info->pid = static_cast<int>(pid);
    try {
        if (!Parse(lines.get(), path, info.get())) {
            return -1;
        }
    } catch (const std::bad_alloc &) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    *ppInfo = info.release();
    return 0;
}
