// Reads the virtual hosts of one web-server file into a new list: each "<VirtualHost ...:port>" block with
// its server name and the last component of its document root ("-" when the block names none). A host
// whose server name is a wildcard is left out, as is one whose document root ends in '/'. A block opened
// inside another, a second closing line, a directive outside a block or a document root without '/' makes
// the whole file fail. Returns the number of hosts; -1 (nothing handed back).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/err.h"
#include "zuvocore/str.h"
#include "zuvoservices/vhost.h"

using namespace zuvo::core;
using zuvo::platform::Log;

namespace {

// The walk over the lines of one file.
class Reader {
public:
    Reader(const char *file, int secure) : file_(file), secure_(secure) {}
    ~Reader()
    {
        ZUVOVHostInfoFree(host_);
        ZUVOVHostListFree(list_);
    }

    // false when the file fails.
    bool Line(char *line)
    {
        if (std::strncmp(line, "<VirtualHost", 12) == 0) {
            return Open(line);
        }
        if (std::strcmp(line, "</VirtualHost>") == 0) {
            return Close();
        }
        if (std::strncmp(line, "ServerName", 10) == 0 && !dropped_) {
            return ServerName(line);
        }
        if (std::strncmp(line, "DocumentRoot", 12) == 0 && !dropped_) {
            return DocumentRoot(line);
        }
        return true;
    }

    ZUVO_VHOST_INFO *Release() { return std::exchange(list_, nullptr); }
    int Count() const { return count_; }

private:
    bool FormatError()
    {
        Log(LOG_ERR, "%s:%d VHost wrong format!" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return false;
    }

    bool Replace(char **field, const char *text)
    {
        char *copy = ::strdup(text);
        if (copy == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to malloc.", __FILE_NAME__, __LINE__);
            return false;
        }
        std::free(*field);
        *field = copy;
        return true;
    }

    bool Open(char *line)
    {
        if (open_) {
            return FormatError();
        }
        const size_t len = std::strlen(line);
        line[len - 1] = '\0'; // the closing '>'
        const char *colon = std::strrchr(line, ':');
        // A host without a port cannot be told apart from the others.
        if (colon == nullptr) {
            return FormatError();
        }
        host_ = ZUVOVHostInfoAlloc();
        if (host_ == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to malloc.", __FILE_NAME__, __LINE__);
            return false;
        }
        host_->secure = secure_;
        host_->port = static_cast<int>(std::strtol(colon + 1, nullptr, 10));
        if (!Replace(&host_->szServerName, "-") || !Replace(&host_->szDocRootName, "-")) {
            return false;
        }
        open_ = true;
        dropped_ = false;
        closed_ = false;
        return true;
    }

    bool OutsideBlock()
    {
        Log(LOG_ERR, "%s:%d VHost wrong format: section not start with \"<VirtualHost\"", __FILE_NAME__, __LINE__);
        return false;
    }

    bool ServerName(char *line)
    {
        if (!open_) {
            return OutsideBlock();
        }
        char *value = nullptr;
        if (ZUVOVHostLineValueGet(line, &value) != 0) {
            Log(LOG_ERR, "%s:%d Failed to parse value in the virtual host file [%s], szBuf=[%s]", __FILE_NAME__,
                __LINE__, file_, line);
            return true;
        }
        if (value[0] == '*') {
            ZUVOVHostInfoFree(std::exchange(host_, nullptr));
            dropped_ = true;
            return true;
        }
        if (char *colon = std::strrchr(value, ':')) {
            *colon = '\0';
        }
        return Replace(&host_->szServerName, value);
    }

    bool DocumentRoot(char *line)
    {
        if (!open_) {
            return OutsideBlock();
        }
        char *root = line + 12;
        if (ZUVLCStrTrimSpace(root, nullptr) < 0) {
            Log(LOG_ERR, "%s:%d ZUVLCStrTrimSpace() failed! szInput[%s], errno=[0x%04X]", __FILE_NAME__, __LINE__,
                root, ZUVLCErrGet());
            return false;
        }
        const char *slash = std::strrchr(root, '/');
        if (slash == nullptr) {
            Log(LOG_ERR, "%s:%d The format of virtual host configure file[%s] is wrong!! szBuf=%s", __FILE_NAME__,
                __LINE__, file_, line);
            return false;
        }
        return Replace(&host_->szDocRootName, slash + 1);
    }

    bool Close()
    {
        if (closed_) {
            return FormatError();
        }
        if (open_ && !dropped_ && host_->szServerName[0] != '\0' && host_->szDocRootName[0] != '\0') {
            ZUVOVHostListTail(&list_, std::exchange(host_, nullptr));
            ++count_;
        }
        ZUVOVHostInfoFree(std::exchange(host_, nullptr));
        closed_ = true;
        open_ = false;
        dropped_ = false;
        return true;
    }

    const char *file_;
    int secure_;
    bool open_ = false;
    bool dropped_ = false;
    bool closed_ = false;
    ZUVO_VHOST_INFO *host_ = nullptr;
    ZUVO_VHOST_INFO *list_ = nullptr;
    int count_ = 0;
};

} // namespace

int ZUVOVHostInfoGet(const char *szFile, int secure, ZUVO_VHOST_INFO **ppList)
{
    if (szFile == nullptr || ppList == nullptr) {
        return -1;
    }
    UniqueFile fp(std::fopen(szFile, "r"));
    if (!fp) {
        Log(LOG_ERR, "%s:%d Fail to open [%s] file. errno=%d/%m", __FILE_NAME__, __LINE__, szFile, errno);
        return -1;
    }
    Reader reader(szFile, secure);
    char *line = nullptr;
    size_t cap = 0;
    bool ok = true;
    while (ok && ::getline(&line, &cap, fp.get()) >= 0) {
        if (ZUVLCStrTrimSpace(line, nullptr) < 0) {
            Log(LOG_ERR, "%s:%d ZUVLCStrTrimSpace() failed! szBuf[%s], errno=[0x%04X]", __FILE_NAME__, __LINE__, line,
                ZUVLCErrGet());
            ok = false;
            break;
        }
        if (line[0] == '\0' || line[0] == '#') {
            continue;
        }
        ok = reader.Line(line);
    }
    std::free(line);
    if (!ok) {
        return -1;
    }
    *ppList = reader.Release();
    return reader.Count();
}
