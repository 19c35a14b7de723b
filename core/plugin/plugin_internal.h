// Shared internals of the plug-in runner: the module table and the guard that keeps the caller's error code.
#pragma once

#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/plugin.h"

namespace zuvo::core::plugin {

struct Module {
    const char *name;
    int major;
    int minor;
};

// The interface version each module offers its scripts; the table ends with a NULL name.
inline constexpr Module kModules[] = {
    {"share", 2, 0}, {"user", 1, 0},           {"service", 1, 0}, {"net", 1, 0},
    {"group", 1, 0}, {"task_scheduler", 1, 0}, {"dirsvs", 1, 0},  {nullptr, 0, 0},
};

inline const Module *FindModule(const char *name)
{
    for (const Module *m = kModules; m->name != nullptr; ++m) {
        if (std::strcmp(m->name, name) == 0) {
            return m;
        }
    }
    return nullptr;
}

// The folders whose event sub-folders hold scripts, in the order they run.
inline constexpr const char *kScriptRoots[] = {"/usr/libexec", "/usr/local/libexec"};

// The only PATH a script sees.
inline constexpr char kScriptPath[] =
    "/sbin:/bin:/usr/sbin:/usr/bin:/usr/zuvo/sbin:/usr/zuvo/bin:/usr/local/sbin:/usr/local/bin";

// A plug-in run must never change what the operation that runs it reports: whatever error code a step sets
// is replaced, on the way out, by the code the caller had on the way in (recorded at the function's place).
class ErrorCodeKeeper {
public:
    ErrorCodeKeeper(const char *file, int line) : code_(ZUVLCErrGet()), file_(file), line_(line) {}
    ErrorCodeKeeper(const ErrorCodeKeeper &) = delete;
    ErrorCodeKeeper &operator=(const ErrorCodeKeeper &) = delete;
    ~ErrorCodeKeeper()
    {
        if (ZUVLCErrGet() != code_) {
            ZUVLCErrSetEx(code_, file_, line_);
        }
    }

private:
    int code_;
    const char *file_;
    int line_;
};
#define ZUVO_PLUGIN_KEEP_ERROR_CODE() zuvo::core::plugin::ErrorCodeKeeper keeper_(__FILE_NAME__, __LINE__)

} // namespace zuvo::core::plugin
