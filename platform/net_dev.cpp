#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/net.h"
#include "platform/platform.h"

namespace zuvo::platform {

namespace {

bool Append(FILE *in, std::string &text)
{
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
        text.append(buf, n);
    }
    return std::ferror(in) == 0;
}

}  // namespace

FILE *FOpenNetDev()
{
    FILE *kernel = std::fopen("/proc/net/dev", "re");
    if (kernel == nullptr) {
        return nullptr;
    }
    FILE *standin = std::fopen((std::string(kStandinRoot) + "/proc/net/dev").c_str(), "re");
    if (standin == nullptr) {
        return kernel;
    }
    // The caller reads one stream, so the two are joined in memory; the stand-in exists only in the sandbox.
    std::string text;
    // A read error on either file fails the whole call with EIO instead of handing out a shortened
    // list.
    bool ok = Append(kernel, text) && Append(standin, text);
    std::fclose(kernel);
    std::fclose(standin);
    if (!ok) {
        errno = EIO;
        return nullptr;
    }
    // With a null buffer the stream owns its memory and fclose frees it; the extra byte takes the
    // null that a flush writes after the text.
    FILE *joined = fmemopen(nullptr, text.size() + 1, "w+");
    if (joined == nullptr) {
        return nullptr;
    }
    if (std::fwrite(text.data(), 1, text.size(), joined) != text.size() || std::fflush(joined) != 0) {
        std::fclose(joined);
        errno = EIO;
        return nullptr;
    }
    std::rewind(joined);
    return joined;
}

}  // namespace zuvo::platform
