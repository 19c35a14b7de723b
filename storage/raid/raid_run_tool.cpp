// The runner of the RAID tool's command lines, shared by the management functions.
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/internal.h"
#include "storage/raid/raid_internal.h"
#include "zuvocore/proc.h"

namespace zuvo::storage::raid {

namespace {

// The output file lies in "/tmp", where everyone may write: a link, FIFO or hard link planted under its name
// must not make root write elsewhere, so the name is taken over by a new file of our own.
void WriteOutput(const char *path, const std::string &text)
{
    for (int tries = 0; tries < 3; ++tries) {
        if (unlink(path) != 0 && errno != ENOENT) {
            return;
        }
        core::UniqueFd fd(open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!fd) {
            if (errno == EEXIST) {
                continue;
            }
            return;
        }
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(fd.get(), text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            done += static_cast<size_t>(n);
        }
        return;
    }
}

}  // namespace

std::string CommandText(const std::vector<std::string> &args)
{
    std::string text;
    for (const std::string &a : args) {
        text += (text.empty() ? "" : " ") + a;
    }
    return text;
}

int RunTool(const std::vector<std::string> &args, RunOutput out)
{
    std::vector<char *> argv;
    for (const std::string &a : args) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    ZUVLPROCOPT opt{};
    char *collected = nullptr;
    if (out.szFile != nullptr) {
        opt.pszOutput = &collected;
        opt.flags = ZUVLC_PROC_ERR_TO_OUT;
    }
    int rc = ZUVLCProcExecArgvEx(argv[0], argv.data(), &opt);
    core::UniqueMalloc<char> hold(collected);
    if (out.szFile != nullptr) {
        WriteOutput(out.szFile, collected != nullptr ? collected : "");
    }
    return rc < 0 ? -1 : rc;
}

}  // namespace zuvo::storage::raid
