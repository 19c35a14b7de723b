// The cluster software's HA library for the sandbox, placed at "/usr/zuvo/zuvoha/lib/libzuvoha.so" and loaded
// by the real dlopen. It answers from settings under "/.standin/ha/" and records what it is asked:
//
//   role                 the node role HANodeRoleGet gives (0 without the file)
//   heartbeat            the heartbeat interface's name (HAGetHeartbeatIF fails without the file)
//   drbd                 the DRBD device of every space (ZUVODrbdNameGet fails without the file)
//   size                 the partition size ZUVOHAGetPartitionSize gives (0 without the file)
//   result.<symbol>      the result of an int function (0 without the file)
//   init_fails           HAEnvPathInit gives -1 while the file exists
//   call_ioprio          each call sets its caller's I/O priority to this number, as a library might
//
//   calls                one line per call: nice, I/O priority of the caller, symbol, arguments (tab-separated,
//                        with backslash, tab and newline escaped as \\, \t and \n); a space as its device path
//   lifecycle            "load" and "unload" lines, one per dlopen and dlclose that maps and unmaps the library
//   logdb                the cluster's log database: category, level, user and text of each written record
//
// A function called before a successful HAEnvPathInit fails, as the real library would on its unset paths.
// ZUVOHA_STANDIN_EXPORTS chooses what a build exports: 2 everything, 1 only HAEnvPathInit, 0 nothing.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef ZUVOHA_STANDIN_EXPORTS
#define ZUVOHA_STANDIN_EXPORTS 2
#endif

namespace {

constexpr const char kDir[] = "/.standin/ha/";
bool gInitialised = false;

// Numbers are printed without std::to_string: its tables are unique symbols, which would keep the library
// mapped after its last dlclose.
std::string Num(long long n)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lld", n);
    return buf;
}

std::string PathOf(const char *name)
{
    return std::string(kDir) + name;
}

bool Setting(const char *name, std::string &value)
{
    FILE *f = std::fopen(PathOf(name).c_str(), "r");
    if (f == nullptr) {
        return false;
    }
    value.clear();
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        value.append(buf, n);
    }
    std::fclose(f);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
        value.pop_back();
    }
    return true;
}

long long NumberSetting(const char *name, long long absent)
{
    std::string value;
    return Setting(name, value) ? std::strtoll(value.c_str(), nullptr, 0) : absent;
}

void Append(const char *name, const std::string &line)
{
    std::string dir(kDir, sizeof kDir - 2);
    mkdir(dir.c_str(), 0755);
    int fd = open(PathOf(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    ssize_t rc = write(fd, line.data(), line.size());
    (void)rc;
    close(fd);
}

[[maybe_unused]] std::string Escaped(const char *text)
{
    if (text == nullptr) {
        return "(null)";
    }
    std::string out;
    for (const char *p = text; *p != '\0'; ++p) {
        switch (*p) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += *p;
        }
    }
    return out;
}

// Records the call with the caller's priority pair as the library sees it, then applies call_ioprio.
[[maybe_unused]] void Record(const char *symbol, std::initializer_list<std::string> args)
{
    constexpr int kIoprioWhoProcess = 1;
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, 0);
    long ioprio = syscall(SYS_ioprio_get, kIoprioWhoProcess, getpid());
    std::string line = Num(nice) + "\t" + Num(ioprio) + "\t" + symbol;
    for (const std::string &a : args) {
        line += "\t" + a;
    }
    Append("calls", line + "\n");
    long long callIoprio = NumberSetting("call_ioprio", -1);
    if (callIoprio >= 0) {
        syscall(SYS_ioprio_set, kIoprioWhoProcess, getpid(), static_cast<int>(callIoprio));
    }
}

[[maybe_unused]] int IntResult(const char *symbol)
{
    if (!gInitialised) {
        return -1;
    }
    return static_cast<int>(NumberSetting(("result." + std::string(symbol)).c_str(), 0));
}

// The space record's first field is its device path.
[[maybe_unused]] std::string SpaceArg(const void *space)
{
    return space == nullptr ? "(null)" : Escaped(static_cast<const char *>(space));
}

[[maybe_unused]] int CopySetting(const char *name, char *buf, int size)
{
    std::string value;
    if (!gInitialised || buf == nullptr || size <= 0 || !Setting(name, value)) {
        return -1;
    }
    std::snprintf(buf, static_cast<size_t>(size), "%s", value.c_str());
    return 0;
}

__attribute__((constructor)) void Loaded()
{
    Append("lifecycle", "load\n");
}

__attribute__((destructor)) void Unloaded()
{
    Append("lifecycle", "unload\n");
}

} // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

#if ZUVOHA_STANDIN_EXPORTS >= 1
EXPORT int HAEnvPathInit(void)
{
    Record("HAEnvPathInit", {});
    if (access(PathOf("init_fails").c_str(), F_OK) == 0) {
        return -1;
    }
    gInitialised = true;
    return 0;
}
#endif

#if ZUVOHA_STANDIN_EXPORTS >= 2
EXPORT int HAGetHeartbeatIF(char *szBuf, int cbBuf)
{
    Record("HAGetHeartbeatIF", {Num(cbBuf)});
    return CopySetting("heartbeat", szBuf, cbBuf);
}

EXPORT int HALogMessageSend(int category, int level, const char *szText, const char *szUser)
{
    Record("HALogMessageSend", {Num(category), Num(level), Escaped(szText), Escaped(szUser)});
    return IntResult("HALogMessageSend");
}

EXPORT int HALogMessageWrite(int category, int level, const char *szText, const char *szUser)
{
    Record("HALogMessageWrite", {Num(category), Num(level), Escaped(szText), Escaped(szUser)});
    int rc = IntResult("HALogMessageWrite");
    if (rc >= 0) {
        Append("logdb", Num(category) + "\t" + Num(level) + "\t" + Escaped(szUser) + "\t" + Escaped(szText) + "\n");
    }
    return rc;
}

EXPORT int HANodeRoleGet(void)
{
    Record("HANodeRoleGet", {});
    return gInitialised ? static_cast<int>(NumberSetting("role", 0)) : 0;
}

EXPORT int ZUVODrbdNameGet(const void *pSpace, char *szBuf, int cbBuf)
{
    Record("ZUVODrbdNameGet", {SpaceArg(pSpace), Num(cbBuf)});
    return CopySetting("drbd", szBuf, cbBuf);
}

EXPORT int ZUVOHASpaceCreate(const void *pSpace, const char *szUnderDev)
{
    Record("ZUVOHASpaceCreate", {SpaceArg(pSpace), Escaped(szUnderDev)});
    return IntResult("ZUVOHASpaceCreate");
}

EXPORT int ZUVOHASpaceDelete(const void *pSpace)
{
    Record("ZUVOHASpaceDelete", {SpaceArg(pSpace)});
    return IntResult("ZUVOHASpaceDelete");
}

EXPORT int ZUVOHASpaceExpandResize(const void *pSpace, const char *szUnderDev)
{
    Record("ZUVOHASpaceExpandResize", {SpaceArg(pSpace), Escaped(szUnderDev)});
    return IntResult("ZUVOHASpaceExpandResize");
}

EXPORT unsigned long long ZUVOHAGetPartitionSize(const char *szDisk, int kind)
{
    Record("ZUVOHAGetPartitionSize", {Escaped(szDisk), Num(kind)});
    return gInitialised ? static_cast<unsigned long long>(NumberSetting("size", 0)) : 0;
}
#endif
