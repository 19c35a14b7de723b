// Fixture helpers shared by the tests of every subsystem. Each test case runs in its own sandbox appliance
// (see sandbox.in), so these helpers write the appliance's real paths: "/etc/zuvoinfo.conf", "/dev/mtd0", ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <sys/types.h>
#include <vector>

namespace zuvo::test {

// True inside a sandbox appliance; the test main refuses to run any test elsewhere.
bool InSandbox();

// Files of the fake appliance. Parent folders are created as needed; failures end the test program, since a
// fixture that could not be laid out proves nothing.
void WriteFile(const std::string &path, std::string_view content, mode_t mode = 0644);
std::string ReadFile(const std::string &path);
bool Exists(const std::string &path);
void MakeDirs(const std::string &path, mode_t mode = 0755);
void RemoveTree(const std::string &path);
std::vector<std::string> ListDir(const std::string &path);  // sorted names, without "." and ".."

// Binds a file with the given content over path (for example "/proc/cmdline").
void BindFile(const std::string &path, std::string_view content);

// Mounts a tmpfs of sizeBytes at path, with source as the device name that "/proc/mounts" shows.
void MountTmpfs(const std::string &path, uint64_t sizeBytes, const std::string &source = "tmpfs");
// A volume at path whose files keep user.* attributes (DOS attributes, creation times, streams): the tmpfs of
// MountTmpfs where this kernel's tmpfs takes them, else a fresh folder of the build tree bound in, on which
// sizeBytes is no limit. /tmp and /volume1 keep them from the start.
void MountAttrVolume(const std::string &path, uint64_t sizeBytes);

// A stand-in tool: what it prints and the status it exits with.
struct ToolAnswer {
    std::string out;
    int status = 0;
    std::string err;
    bool recordStdin = false;

    ToolAnswer() = default;
    explicit ToolAnswer(std::string output, int exitStatus = 0) : out(std::move(output)), status(exitStatus) {}
    ToolAnswer &Stderr(std::string text)
    {
        err = std::move(text);
        return *this;
    }
    ToolAnswer &RecordStdin()
    {
        recordStdin = true;
        return *this;
    }
};
// One recorded call of a stand-in tool.
struct ToolCall {
    std::string path;
    std::vector<std::string> args;  // without argv[0]
    bool hasInput = false;
    std::string input;
};
// Puts a stand-in at path that records each call and answers as told. A path inside the read-only host /usr is
// bound over the host's file.
void InstallTool(const std::string &path, const ToolAnswer &answer = {});
// Puts a stand-in at path that records each call and then runs body with /bin/sh ("$@" are its arguments).
// With recordStdin the call's standard input is recorded too (and body reads none).
void InstallScriptTool(const std::string &path, const std::string &body, bool recordStdin = false);
// Calls of every stand-in in the order they were made, or of the one at path.
std::vector<ToolCall> ToolCalls();
std::vector<ToolCall> ToolCalls(const std::string &path);

// Lines sent to /dev/log since the sandbox started (or the last ClearSyslog), without the syslog header.
struct SyslogLine {
    int priority = 0;  // LOG_ERR, LOG_DEBUG, ... (the facility is dropped)
    std::string text;
};
std::vector<SyslogLine> SyslogLines();
std::vector<std::string> SyslogTexts();
bool SyslogHas(std::string_view text);       // a line whose text is exactly text
bool SyslogContains(std::string_view part);  // a line whose text holds part
void ClearSyslog();

// Runs a program (no shell) and collects how it ended and what it printed.
struct RunResult {
    int exitCode = -1;  // exit status, or -1 when it was killed
    int signal = 0;     // the signal that killed it
    std::string out;
    std::string err;
};
RunResult RunProgram(const std::vector<std::string> &argv, std::string_view input = {});

// n bytes of data that differ with seed and never hold 0xFF (the erased state of flash), for the images and
// archives of fixtures.
std::string PatternBytes(size_t n, unsigned seed);

// Path of a program built with the project, given relative to the build tree ("tests/standin",
// "updater/updater"); the build tree is visible at the same path inside the sandbox.
std::string BuiltProgram(const std::string &name);
// Path of a file or folder of the checkout, given relative to its top ("fuzz/corpus"), as seen inside the
// sandbox. A path where nothing is ends the test program with that path: a test that reads the source tree
// proves nothing without it.
std::string SourcePath(const std::string &name);

}  // namespace zuvo::test
