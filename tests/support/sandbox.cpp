#include "tests/support/sandbox.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/xattr_probe.h"

namespace zuvo::test {

namespace {

// Prints errno's text, so call it straight after the failed call or set errno first, as the syslog
// wait does on its deadline.
[[noreturn]] void Fail(const std::string &what)
{
    std::fprintf(stderr, "test support: %s: %s\n", what.c_str(), std::strerror(errno));
    std::abort();
}

std::string ParentOf(const std::string &path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool InReadOnlyHostTree(const std::string &path)
{
    for (const char *prefix : {"/usr/bin/", "/usr/sbin/", "/usr/lib/", "/usr/share/"}) {
        if (path.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

// Reads records of "<count>\n" followed by count fields "<length>\n<bytes>\n".
std::vector<std::vector<std::string>> ReadRecords(const std::string &data, bool counted)
{
    std::vector<std::vector<std::string>> records;
    size_t pos = 0;
    auto number = [&](size_t &out) {
        size_t nl = data.find('\n', pos);
        if (nl == std::string::npos) {
            return false;
        }
        out = std::strtoull(data.c_str() + pos, nullptr, 10);
        pos = nl + 1;
        return true;
    };
    while (pos < data.size()) {
        // An uncounted record is a single field, which is why the syslog code may take r[0]
        // without a check.
        size_t count = 1;
        if (counted && !number(count)) {
            break;
        }
        std::vector<std::string> fields;
        for (size_t i = 0; i < count; ++i) {
            size_t len = 0;
            // A record whose last field has not fully arrived is left out, since the writer may
            // still be appending; a later read finds it whole.
            if (!number(len) || pos + len > data.size()) {
                return records;
            }
            fields.push_back(data.substr(pos, len));
            pos += len + 1;
        }
        records.push_back(std::move(fields));
    }
    return records;
}

unsigned gToolCount = 0;
size_t gSyslogSkip = 0;  // records of the capture file that ClearSyslog put aside
unsigned gSyncCount = 0;

constexpr const char kSyncPrefix[] = "zuvo-test-sync ";

std::string ReadIfExists(const std::string &path)
{
    return Exists(path) ? ReadFile(path) : std::string();
}

// Sends a marker through /dev/log and waits until the capture wrote it, so that every line sent before is in
// the capture file.
std::vector<std::string> SyncedSyslogRecords()
{
    // Process id and counter make each marker new, so one left in the file by an earlier wait
    // cannot end this one.
    std::string marker = std::string(kSyncPrefix) + std::to_string(getpid()) + "-" + std::to_string(++gSyncCount);
    int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, "/dev/log");
    std::string datagram = "<15>" + marker;
    if (sock < 0 || sendto(sock, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&addr),
                           sizeof addr) < 0) {
        Fail("syslog sync");
    }
    close(sock);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        auto records = ReadRecords(ReadIfExists("/.sandbox/syslog"), false);
        std::vector<std::string> lines;
        bool seen = false;
        for (auto &r : records) {
            if (r[0] == datagram) {
                seen = true;
            }
            // Moving the text out empties the record, so the comparison with the marker has to
            // come first.
            lines.push_back(std::move(r[0]));
        }
        if (seen) {
            return lines;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            errno = ETIMEDOUT;
            Fail("syslog capture");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// "<PRI>Mmm dd hh:mm:ss TAG: text": the header glibc puts before the text.
SyslogLine ParseSyslog(const std::string &raw)
{
    SyslogLine line;
    size_t pos = 0;
    if (!raw.empty() && raw[0] == '<') {
        size_t end = raw.find('>');
        // The low three bits are the severity: "<11>" gives 3, LOG_ERR.
        line.priority = std::atoi(raw.c_str() + 1) & 7;
        pos = end + 1;
    }
    std::string rest = raw.substr(pos);
    // The time stamp is 15 characters and a blank; the tag (the program's name) ends at the first ": ".
    if (rest.size() > 16 && rest[3] == ' ' && rest[6] == ' ' && rest[9] == ':') {
        // "Jan  2 03:04:05 tool: disk: bad" becomes "disk: bad", since the cut is at the first ":
        // " after the time. A line without such a header, like the sync marker, passes whole.
        rest = rest.substr(16);
        size_t colon = rest.find(": ");
        if (colon != std::string::npos) {
            rest = rest.substr(colon + 2);
        }
    }
    line.text = rest;
    return line;
}

}  // namespace

// sandbox_init writes this file after the syslog capture is up and just before it starts the
// program, so finding it means the appliance is laid out.
bool InSandbox()
{
    return access("/.sandbox/appliance", F_OK) == 0 && getpid() != 1;
}

// Creates each prefix in turn, "/a" and then "/a/b". The mode, less the umask, is for folders made
// here; existing ones are left as they are.
void MakeDirs(const std::string &path, mode_t mode)
{
    std::string partial;
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            partial = path.substr(0, pos);
            if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) {
                Fail("mkdir " + partial);
            }
        }
    }
}

void WriteFile(const std::string &path, std::string_view content, mode_t mode)
{
    MakeDirs(ParentOf(path));
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        Fail("open " + path);
    }
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            Fail("write " + path);
        }
        done += n;
    }
    fchmod(fd, mode);
    close(fd);
}

std::string ReadFile(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail("open " + path);
    }
    std::string data;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        data.append(buf, n);
    }
    close(fd);
    return data;
}

bool Exists(const std::string &path)
{
    struct stat st;
    // lstat does not follow links, so a dangling link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

void RemoveTree(const std::string &path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::vector<std::string> ListDir(const std::string &path)
{
    std::vector<std::string> names;
    DIR *d = opendir(path.c_str());
    if (d == nullptr) {
        return names;
    }
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            names.emplace_back(e->d_name);
        }
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

void BindFile(const std::string &path, std::string_view content)
{
    static unsigned count = 0;
    // Each call has its own source file, so binding a path again stacks a new mount on top and
    // leaves the earlier content untouched.
    std::string source = "/.sandbox/bound/" + std::to_string(++count);
    WriteFile(source, content);
    if (!Exists(path)) {
        WriteFile(path, "");
    }
    if (mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        Fail("bind over " + path);
    }
}

void MountTmpfs(const std::string &path, uint64_t sizeBytes, const std::string &source)
{
    MakeDirs(path);
    std::string options = "size=" + std::to_string(sizeBytes);
    if (mount(source.c_str(), path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        Fail("mount tmpfs at " + path);
    }
}

void MountAttrVolume(const std::string &path, uint64_t sizeBytes)
{
    if (!Exists(kAttrStoreInUse)) {
        MountTmpfs(path, sizeBytes);
        return;
    }
    static unsigned count = 0;
    std::string source = std::string(kAttrStore) + "/volumes/" + std::to_string(++count);
    MakeDirs(source);
    MakeDirs(path);
    if (mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        Fail("bind an attribute volume at " + path);
    }
}

static void PlaceTool(const std::string &path, const std::string &dir, const std::string &script)
{
    // The script passes on dir and the arguments but not its own path, so the path is kept in dir.
    WriteFile(dir + "/path", path);
    if (InReadOnlyHostTree(path)) {
        WriteFile(dir + "/script", script, 0755);
        if (mount((dir + "/script").c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            Fail("bind stand-in over " + path);
        }
        return;
    }
    // In /bin and /sbin the name may be a link into the host's /usr. Writing without unlinking
    // would go through the link to the host's file instead of putting a script in its place.
    if (Exists(path)) {
        unlink(path.c_str());
    }
    WriteFile(path, script, 0755);
}

void InstallTool(const std::string &path, const ToolAnswer &answer)
{
    std::string dir = "/.sandbox/tools/" + std::to_string(++gToolCount);
    MakeDirs(dir);
    WriteFile(dir + "/out", answer.out);
    WriteFile(dir + "/err", answer.err);
    WriteFile(dir + "/status", std::to_string(answer.status));
    if (answer.recordStdin) {
        WriteFile(dir + "/record_stdin", "1");
    }
    PlaceTool(path, dir, "#!/bin/sh\nexec '" + BuiltProgram("tests/standin") + "' answer '" + dir + "' \"$@\"\n");
}

void InstallScriptTool(const std::string &path, const std::string &body, bool recordStdin)
{
    std::string dir = "/.sandbox/tools/" + std::to_string(++gToolCount);
    MakeDirs(dir);
    if (recordStdin) {
        WriteFile(dir + "/record_stdin", "1");
    }
    // The call is recorded before body runs, and a failed recording exits with 126 without running
    // it. Otherwise the status is that of body's last command or exit.
    PlaceTool(path, dir, "#!/bin/sh\n'" + BuiltProgram("tests/standin") + "' record '" + dir + "' \"$@\" || exit 126\n" + body + "\n");
}

std::vector<ToolCall> ToolCalls()
{
    std::vector<ToolCall> calls;
    for (auto &fields : ReadRecords(ReadIfExists("/.sandbox/calls"), true)) {
        // The first three fields are the path, the input flag and the input; a record of five
        // fields has two arguments.
        if (fields.size() < 3) {
            continue;
        }
        ToolCall call;
        call.path = fields[0];
        call.hasInput = fields[1] == "1";
        call.input = fields[2];
        call.args.assign(fields.begin() + 3, fields.end());
        calls.push_back(std::move(call));
    }
    return calls;
}

std::vector<ToolCall> ToolCalls(const std::string &path)
{
    std::vector<ToolCall> all = ToolCalls();
    std::vector<ToolCall> matching;
    std::copy_if(all.begin(), all.end(), std::back_inserter(matching),
                 [&](const ToolCall &c) { return c.path == path; });
    return matching;
}

std::vector<SyslogLine> SyslogLines()
{
    std::vector<std::string> raw = SyncedSyslogRecords();
    std::vector<SyslogLine> lines;
    for (size_t i = gSyslogSkip; i < raw.size(); ++i) {
        SyslogLine line = ParseSyslog(raw[i]);
        // Markers of this and earlier waits are in the capture too and must not show up as lines
        // of the code under test.
        if (line.text.rfind(kSyncPrefix, 0) != 0) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::vector<std::string> SyslogTexts()
{
    std::vector<std::string> texts;
    for (auto &line : SyslogLines()) {
        texts.push_back(std::move(line.text));
    }
    return texts;
}

bool SyslogHas(std::string_view text)
{
    auto texts = SyslogTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool SyslogContains(std::string_view part)
{
    auto texts = SyslogTexts();
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string &t) { return t.find(part) != std::string::npos; });
}

void ClearSyslog()
{
    // The count includes the marker just sent. The file itself stays as it is, since the capture
    // process holds it open for appending.
    gSyslogSkip = SyncedSyslogRecords().size();
}

RunResult RunProgram(const std::vector<std::string> &argv, std::string_view input)
{
    int in[2], out[2], err[2];
    // Close-on-exec keeps the parent's pipe ends out of the program; if it held the write end of
    // its own input, it would never see that input end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        Fail("pipe");
    }
    pid_t pid = fork();
    if (pid < 0) {
        Fail("fork");
    }
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        std::vector<char *> args;
        for (const auto &a : argv) {
            args.push_back(const_cast<char *>(a.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Standard error is already the pipe, so this message lands in result.err, beside exit
        // code 127.
        std::fprintf(stderr, "exec %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    close(in[0]);
    // While the parent holds a write end too, reading that pipe can never reach end of file.
    close(out[1]);
    close(err[1]);
    RunResult result;
    size_t written = 0;
    if (input.empty()) {
        close(in[1]);
        // poll skips a negative descriptor, so -1 marks a finished pipe here and below.
        in[1] = -1;
    }
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    int open = 2;
    // Ends when both outputs have reached end of file and the input is closed. A background
    // process that keeps an output open therefore holds up the return.
    while (open > 0 || fds[2].fd >= 0) {
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buf[65536];
                ssize_t n = read(fds[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                } else {
                    (i == 0 ? result.out : result.err).append(buf, n);
                }
            }
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(fds[2].fd, input.data() + written, input.size() - written);
            if (n > 0) {
                written += n;
            }
            if (n <= 0 || written == input.size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::string PatternBytes(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        // The remainder lies between 0 and 252, so 0xFF cannot occur. With seed 1, byte 0 is 17
        // and byte 13 is (403 + 17 + 1) % 253 = 168. The i / 13 term keeps the data from repeating
        // every 253 bytes.
        s[i] = static_cast<char>((i * 31 + seed * 17 + i / 13) % 253);
    }
    return s;
}

// An unset or empty variable falls back to the folder compiled in. The path is not checked here,
// so a program that was not built shows up only when it is run.
std::string BuiltProgram(const std::string &name)
{
    // The launcher says where the build tree is seen inside the sandbox (under /.host when the checkout lies in
    // one of the appliance's own folders).
    const char *dir = std::getenv("ZUVO_SANDBOX_BUILD_DIR");
    return std::string(dir != nullptr && dir[0] != '\0' ? dir : ZUVO_BUILD_DIR) + "/" + name;
}

std::string SourcePath(const std::string &name)
{
    const char *dir = std::getenv("ZUVO_SANDBOX_SOURCE_DIR");
    std::string path = std::string(dir != nullptr && dir[0] != '\0' ? dir : ZUVO_SOURCE_DIR) + "/" + name;
    if (!Exists(path)) {
        Fail("no " + path + " in the checkout");
    }
    return path;
}

}  // namespace zuvo::test
