// The targets' shared helpers: laying out an input as a file, and stand-in tools that print one.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fuzz/fuzz_target.h"

namespace zuvo::fuzz {

namespace {

[[noreturn]] void Die(const std::string &what)
{
    std::fprintf(stderr, "fuzz: %s: %s\n", what.c_str(), std::strerror(errno));
    std::abort();
}

void MakeParents(const std::string &path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string dir = path.substr(0, at);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
            Die("mkdir " + dir);
        }
    }
}

void WriteAll(const std::string &path, const void *data, size_t size, mode_t mode)
{
    MakeParents(path);
    // A fresh file each time: an earlier input may have left a link or a folder of that name.
    unlink(path.c_str());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        Die("open " + path);
    }
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n <= 0) {
            Die("write " + path);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    close(fd);
}

} // namespace

void WriteInput(const std::string &path, const uint8_t *data, size_t size)
{
    WriteAll(path, data, size, 0644);
}

std::string Text(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    return text.substr(0, text.find('\0'));
}

void PlaceTool(const std::string &path, const std::string &outputPath)
{
    std::string script = "#!/bin/sh\nexec /bin/cat '" + outputPath + "'\n";
    WriteAll(path, script.data(), script.size(), 0755);
}

} // namespace zuvo::fuzz
