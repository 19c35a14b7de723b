// Shared internals of the staging of an update.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "updater/updater_state.h"
#include "zuvocore/proc.h"

namespace zuvo::updater::staging {

inline std::string InPatchDir(const char *szName)
{
    return std::string(gszPatchDir) + "/" + szName;
}

inline std::string OnVolume(const char *szName)
{
    return std::string(gszVolume) + "/" + szName;
}

// Runs a program with its arguments as they stand (no shell: the volume and the update directory come from
// the command line), with standard output into szStdout when given. Returns 0 when it exited with 0, else -1
// (it could not be started, was killed, or exited non-zero).
inline int Run(std::initializer_list<std::string> args, const char *szStdout = nullptr)
{
    std::vector<char *> argv;
    for (const auto &a : args) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    ZUVLPROCOPT opt{};
    opt.szStdout = szStdout;
    return ZUVLCProcExecArgvEx(argv[0], argv.data(), &opt) == 0 ? 0 : -1;
}

// The command as one line for the log.
inline std::string Shown(std::initializer_list<std::string> args)
{
    std::string line;
    for (const auto &a : args) {
        line += (line.empty() ? "" : " ") + a;
    }
    return line;
}

} // namespace zuvo::updater::staging
