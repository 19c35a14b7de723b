// The appliance's "/usr/bin/cksum" for the sandbox: with "-o 3" it prints, for each file (or standard input),
// the 32-bit CRC of its bytes (the reflected polynomial 0xEDB88320, all ones before and after), the byte count
// and the name: "<crc> <size> <name>". The host's own cksum knows no "-o" and computes another CRC.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[i] = c;
    }
    return table;
}

bool Crc(int fd, uint32_t *crc, long long *size)
{
    static const std::array<uint32_t, 256> table = MakeTable();
    uint32_t c = 0xFFFFFFFFu;
    long long total = 0;
    unsigned char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            c = table[(c ^ buf[i]) & 0xFF] ^ (c >> 8);
        }
        total += n;
    }
    *crc = c ^ 0xFFFFFFFFu;
    *size = total;
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: cksum -o 3 [file ...]\n");
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    int opt;
    bool algorithm3 = false;
    while ((opt = getopt(argc, argv, "o:")) != -1) {
        if (opt != 'o' || std::strcmp(optarg, "3") != 0) {
            return Usage();
        }
        algorithm3 = true;
    }
    if (!algorithm3) {
        return Usage();
    }
    uint32_t crc = 0;
    long long size = 0;
    if (optind == argc) {
        if (!Crc(0, &crc, &size)) {
            std::fprintf(stderr, "cksum: stdin: %s\n", std::strerror(errno));
            return 1;
        }
        std::printf("%u %lld\n", crc, size);
        return 0;
    }
    int status = 0;
    for (int i = optind; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0 || !Crc(fd, &crc, &size)) {
            std::fprintf(stderr, "cksum: %s: %s\n", argv[i], std::strerror(errno));
            status = 1;
        } else {
            std::printf("%u %lld %s\n", crc, size, argv[i]);
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    return status;
}
