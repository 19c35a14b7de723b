/*
 * Builds pool store images byte by byte, writes them into a VG folder, and runs code under a write
 * fault. The encoder accepts a wrong magic or count, so tests can make damaged stores. The fault
 * is confined to a forked child because a seccomp filter cannot be removed from a process.
 */
#include "tests/support/pool_meta_fixture.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

namespace {

void AppendField(std::string &out, const std::string &text, size_t width)
{
    // Longer text is cut to width and shorter text is padded with zero bytes; text of exactly
    // width bytes has no terminator.
    std::string field = text.substr(0, width);
    field.resize(width, '\0');
    out += field;
}

void AppendU32(std::string &out, uint32_t v)
{
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

} // namespace

std::string EncodePoolStore(const PoolStoreImage &image)
{
    uint32_t live = 0;
    for (const PoolRecordImage &r : image.records) {
        // A record with the key "@deleted" is still written but not counted: three records with
        // one deleted give a count of 2 and 72 + 3 * 2048 = 6216 bytes.
        live += r.key != "@deleted";
    }
    std::string out;
    AppendField(out, image.magic, 64);
    AppendU32(out, image.version);
    AppendU32(out, image.count.value_or(live));
    for (const PoolRecordImage &r : image.records) {
        AppendField(out, r.key, 1024);
        AppendField(out, r.value, 1024);
    }
    return out;
}

std::string PoolStorePath(const std::string &vgPath)
{
    return vgPath + "/zuvo_vg_reserved_area";
}

void WritePoolStore(const std::string &vgPath, const PoolStoreImage &image)
{
    MakeDirs(vgPath);
    std::string bytes = EncodePoolStore(image);
    int fd = open(PoolStorePath(vgPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("pool store " + PoolStorePath(vgPath));
    }
    close(fd);
}

int RunWithFailingWrites(size_t cbWrite, const std::function<int()> &body)
{
    pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork");
    }
    if (pid == 0) {
        // A call other than write jumps over three instructions to the final allow; a write of
        // another size jumps over one.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(cbWrite), 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog prog{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        // An unprivileged process may install a filter only after no_new_privs is set. Exit code
        // 254 reports a failed setup, so body should not return it.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0) {
            _exit(254);
        }
        // _exit skips the exit handlers and stdio buffers inherited from the parent. Only the low
        // 8 bits survive: 256 comes back as 0.
        _exit(body() & 0xff);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace zuvo::test
