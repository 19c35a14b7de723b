// Sets the key "extramsg" of the message file "/tmp/update.message" to szText: the first line of the key is
// replaced, later ones dropped, other lines kept, the line appended when the key is missing. The new file is
// written privately and renamed into place, so that a reader sees the old or the new message, and so that
// whatever stands under the name (a link, a FIFO, a second name of another file) is replaced, never written
// through; the old content is read only from a regular file of the updater's own (UPDTReportFileOpen).
// Returns 0, or -1 when the file could not be written (logged).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/report/report.h"

namespace {

using zuvo::core::UniqueFd;

bool IsKeyLine(std::string_view line)
{
    size_t at = line.find_first_not_of(" \t");
    std::string_view key = UPDT_MESSAGE_KEY;
    if (at == std::string_view::npos || line.substr(at, key.size()) != key) {
        return false;
    }
    size_t eq = line.find_first_not_of(" \t", at + key.size());
    return eq != std::string_view::npos && line[eq] == '=';
}

std::string OldContent()
{
    std::string text;
    UniqueFd fd(UPDTReportFileOpen(UPDT_MESSAGE_FILE, O_RDONLY));
    if (!fd) {
        if (errno != ENOENT) {
            zuvo::platform::Log(LOG_ERR, "%s:%d %s is no file of its own, replaced", __FILE_NAME__, __LINE__,
                                UPDT_MESSAGE_FILE);
        }
        return text;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(fd.get(), buf, sizeof buf)) > 0) {
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

bool WriteAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

int UPDTSetMessage(const char *szText)
{
    if (szText == nullptr) {
        return -1;
    }
    try {
        std::string keyLine = std::string(UPDT_MESSAGE_KEY) + "=\"" + szText + "\"\n";
        std::string old = OldContent(), content;
        bool set = false;
        for (size_t at = 0; at < old.size();) {
            size_t end = old.find('\n', at);
            end = end == std::string::npos ? old.size() : end + 1;
            std::string_view line(old.data() + at, end - at);
            if (!IsKeyLine(line)) {
                content.append(line);
            } else if (!set) {
                content += keyLine;
                set = true;
            }
            at = end;
        }
        if (!set) {
            if (!content.empty() && content.back() != '\n') {
                content += '\n';
            }
            content += keyLine;
        }
        std::string temp = std::string(UPDT_MESSAGE_FILE) + ".XXXXXX";
        UniqueFd fd(mkostemp(temp.data(), O_CLOEXEC));
        bool made = static_cast<bool>(fd);
        bool ok = made && fchmod(fd.get(), 0644) == 0 && WriteAll(fd.get(), content) && fsync(fd.get()) == 0 &&
                  fd.close() == 0 && rename(temp.c_str(), UPDT_MESSAGE_FILE) == 0;
        if (!ok) {
            int err = errno;
            if (made) {
                unlink(temp.c_str());
            }
            zuvo::platform::Log(LOG_ERR, "%s:%d fail to write %s, errno = %d", __FILE_NAME__, __LINE__,
                                UPDT_MESSAGE_FILE, err);
            return -1;
        }
        return 0;
    } catch (...) {
        return -1;
    }
}
