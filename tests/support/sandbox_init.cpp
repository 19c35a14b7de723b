// First process of a sandbox appliance: lays out the parts of the fake root that bubblewrap cannot make
// (/bin and /sbin as writable folders of links to the host's tools, so that a test can put a stand-in
// tool in their place), writes the minimal account files, starts the syslog capture at /dev/log and then
// runs the program. Where tmpfs (this kernel's) refuses user attributes, the folders that hold files with
// attributes are bound from the launcher's folder of the build tree instead.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/xattr_probe.h"

namespace {

void Die(const char *what)
{
    std::fprintf(stderr, "sandbox: %s: %s\n", what, std::strerror(errno));
    std::_Exit(125);
}

void MakeDir(const std::string &path)
{
    std::string partial;
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            partial = path.substr(0, pos);
            if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
                Die(partial.c_str());
            }
        }
    }
}

// Fills dir with one link per entry of target, so that dir is writable while every host tool answers.
void LinkEntries(const std::string &dir, const std::string &target)
{
    MakeDir(dir);
    DIR *d = opendir(target.c_str());
    if (d == nullptr) {
        return;
    }
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) {
            continue;
        }
        std::string link = dir + "/" + e->d_name;
        std::string to = target + "/" + e->d_name;
        if (symlink(to.c_str(), link.c_str()) != 0 && errno != EEXIST) {
            Die(link.c_str());
        }
    }
    closedir(d);
}

void WriteFile(const char *path, const char *text)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        Die(path);
    }
    size_t n = std::strlen(text);
    if (write(fd, text, n) != static_cast<ssize_t>(n)) {
        Die(path);
    }
    close(fd);
}

// Receives every datagram sent to /dev/log and appends it to /.sandbox/syslog as "<length>\n<bytes>\n", so that
// lines with any content (newlines included) read back exactly.
[[noreturn]] void RunSyslog(int sock, int readyFd)
{
    int out = open("/.sandbox/syslog", O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out < 0) {
        Die("/.sandbox/syslog");
    }
    char ready = 1;
    if (write(readyFd, &ready, 1) != 1) {
        Die("ready pipe");
    }
    close(readyFd);
    static char buf[65536];
    for (;;) {
        ssize_t n = recv(sock, buf, sizeof buf, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::_Exit(0);
        }
        std::string record = std::to_string(n) + "\n" + std::string(buf, n) + "\n";
        if (write(out, record.data(), record.size()) < 0) {
            std::_Exit(1);
        }
    }
}

// /tmp and /volume1 hold the files whose DOS attributes and creation times the tests set; a volume a test mounts
// itself is placed by the test support from what is recorded here.
void PlaceAttributeFolders()
{
    using zuvo::test::KeepsUserXattrs;
    bool tmpfsKeeps = KeepsUserXattrs("/"); // the sandbox's root is a tmpfs
    int store = -1;                         // not probed yet
    auto storeKeeps = [&] {
        if (store < 0) {
            store = KeepsUserXattrs(zuvo::test::kAttrStore) ? 1 : 0;
        }
        if (store == 0) {
            std::fprintf(stderr, "sandbox: no file system here keeps user.* extended attributes (neither tmpfs on "
                                 "this kernel nor the build tree); build in a folder on ext4, xfs or btrfs\n");
            std::_Exit(125);
        }
    };
    for (const char *dir : {"/tmp", "/volume1"}) {
        if (KeepsUserXattrs(dir)) {
            continue;
        }
        storeKeeps();
        std::string source = std::string(zuvo::test::kAttrStore) + dir;
        MakeDir(source);
        if (mount(source.c_str(), dir, nullptr, MS_BIND, nullptr) != 0) {
            Die(dir);
        }
    }
    if (!tmpfsKeeps) {
        storeKeeps();
        WriteFile(zuvo::test::kAttrStoreInUse, "1\n");
    }
}

void StartSyslog()
{
    int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        Die("socket");
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, "/dev/log");
    unlink(addr.sun_path);
    if (bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        Die("bind /dev/log");
    }
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        Die("pipe");
    }
    pid_t pid = fork();
    if (pid < 0) {
        Die("fork");
    }
    if (pid == 0) {
        close(ready[0]);
        RunSyslog(sock, ready[1]);
    }
    close(sock);
    close(ready[1]);
    char c;
    if (read(ready[0], &c, 1) != 1) {
        Die("syslog capture did not start");
    }
    close(ready[0]);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: sandbox_init PROGRAM [ARGS...]\n");
        return 2;
    }
    umask(022);
    for (const char *dir : {"/etc", "/etc.defaults", "/tmp", "/var/run", "/var/log", "/var/lib", "/volume1",
                            "/tmpRoot", "/usr/zuvo", "/usr/libexec", "/usr/local", "/.standin", "/.sandbox",
                            "/sys", "/root", "/mnt"}) {
        MakeDir(dir);
    }
    PlaceAttributeFolders();
    chmod("/tmp", 01777);
    LinkEntries("/bin", "/usr/bin");
    LinkEntries("/sbin", "/usr/sbin");
    WriteFile("/etc/passwd", "root:x:0:0:root:/root:/bin/sh\nnobody:x:65534:65534:nobody:/nonexistent:/bin/false\n");
    WriteFile("/etc/group", "root:x:0:\nusers:x:100:\nnogroup:x:65534:\n");
    WriteFile("/etc/nsswitch.conf", "passwd: files\ngroup: files\nshadow: files\nhosts: files\n");
    WriteFile("/etc/hosts", "127.0.0.1\tlocalhost\n");
    StartSyslog();
    // The marker that the test support looks for before it lets any test touch the appliance's files.
    WriteFile("/.sandbox/appliance", "sandbox appliance\n");
    // The launcher starts the sandbox as a background job, which ignores these two.
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    execv(argv[1], argv + 1);
    Die(argv[1]);
}
