// Socket lines of "/proc/net/tcp" and its companions, from which the ports in use are taken.
#include <cstdio>

#include "fuzz/fuzz_target.h"
#include "services/net/net_internal.h"

int zuvo::fuzz::ProcNetPorts(const uint8_t *data, size_t size)
{
    // The kernel's own files cannot be replaced, so the parser of their lines reads the input line by line
    // as the port scan does, in 1024-byte pieces.
    const std::string text = Text(data, size);
    FILE *fp = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    if (fp == nullptr) {
        return 0;
    }
    char line[1024];
    while (std::fgets(line, sizeof line, fp) != nullptr) {
        unsigned port = 0;
        zuvo::services::net::ProcNetPortParse(line, &port);
    }
    std::fclose(fp);
    return 0;
}
