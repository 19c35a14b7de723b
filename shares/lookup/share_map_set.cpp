// Records a share in the share map after its smb.conf section was written. szShareName is the name the
// share had before the change, pShare the new record (or NULL), szGuid the identifier storage knows for an
// external disk's share (or NULL). The map keeps the settings under the identifier and, under the name, a
// "guid" key that leads there; a share without identifier keeps its settings under its name. Shares on
// internal volumes stay out of the map unless their name is reserved for it. The map has no lock of its
// own: its writer holds the smb lock exclusive. A failed step ends the call; earlier steps stay.
// Returns 0; -1.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "shares/sharedb/sharedb_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvoshares/share_lookup.h"

namespace {

constexpr char kMap[] = ZUVO_SHARE_MAP_PATH;
constexpr char kKeyFormat[] = "\t%s=%s\n";

struct Hash {
    ZUVLSZHASH *p = ZUVLCSzHashAlloc(1024);
    ~Hash() { ZUVLCSzHashFree(p); }
};

bool HashFailed(const Hash &h)
{
    if (h.p == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to allocate hash, errno=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return true;
    }
    return false;
}

bool Set(Hash &h, const char *key, const char *value)
{
    if (ZUVLCSzHashSetValue(&h.p, key, value) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to allocate hash, errno=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return false;
    }
    return true;
}

// Creates the map empty when there is no regular file at its name. A link or anything else found there is
// not followed or replaced.
bool EnsureMap()
{
    struct stat st;
    if (::lstat(kMap, &st) == 0 && S_ISREG(st.st_mode)) {
        return true;
    }
    const int fd = ::open(kMap, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to create /usr/zuvo/etc/share_right.map, errno=%m", __FILE_NAME__,
                            __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return false;
    }
    ::fchmod(fd, 0644);
    ::close(fd);
    return true;
}

bool Add(const char *section, const Hash &h)
{
    const int r = ZUVLCFileAddSection(kMap, section, h.p, kKeyFormat);
    if (r != 1) {
        zuvo::platform::Log(LOG_ERR,
                            "%s:%d Failed to add section on /usr/zuvo/etc/share_right.map:[%s], ret=%d, "
                            "zuvoerr=0x%04X",
                            __FILE_NAME__, __LINE__, section, r, ZUVLCErrGet());
        return false;
    }
    return true;
}

bool Rewrite(const char *section, const char *newName, const Hash &h)
{
    const int r = ZUVLCFileSetSection(kMap, section, newName, h.p, kKeyFormat);
    if (r != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to set section on %s:[%s], ret=%d, zuvoerr=0x%04X", __FILE_NAME__,
                            __LINE__, kMap, section, r, ZUVLCErrGet());
        return false;
    }
    return true;
}

} // namespace

int ZUVOShareMapSet(const char *szShareName, const ZUVOSHARE *pShare, const char *szGuid)
{
    ZUVLC_CHECK_ARG(((void *)0) != szShareName, -1);
    const char *newName =
        pShare != nullptr && pShare->szName != nullptr && std::strcmp(pShare->szName, szShareName) != 0 ? pShare->szName
                                                                                                        : nullptr;
    const bool indexed = pShare != nullptr && (pShare->flags & ZUVO_SHARE_MEDIAINDEX) != 0;
    const char *current = newName != nullptr ? newName : szShareName;

    Hash s;
    if (HashFailed(s)) {
        return -1;
    }
    const int n = ZUVLCFileGetSection(ZUVO_SMB_CONF_PATH, current, &s.p);
    if (n <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get %s from /usr/zuvo/etc/smb.conf, ret=%d, errno=0x%04X",
                            __FILE_NAME__, __LINE__, current, n, ZUVLCErrGet());
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        return -1;
    }
    if (!Set(s, "display name", current)) {
        return -1;
    }
    const char *path = ZUVLCSzHashGetValue(s.p, "path");
    const bool external = path != nullptr && (zuvo::shares::sharedb::Begins(path, "/volumeUSB") ||
                                              zuvo::shares::sharedb::Begins(path, "/volumeSATA"));
    if (path != nullptr && !external && !ShareIsReservedMapName(szShareName, nullptr)) {
        return 0;
    }
    if (!EnsureMap()) {
        return -1;
    }

    // The section the settings live in, and the pairs of the name's section that lead there.
    std::string guid;
    Hash g;
    if (HashFailed(g)) {
        return -1;
    }
    if (szGuid != nullptr) {
        guid = szGuid;
    } else if (external) {
        if (ZUVLCFileGetSection(kMap, szShareName, &g.p) > 0) {
            if (const char *value = ZUVLCSzHashGetValue(g.p, "guid")) {
                guid = value;
            }
        }
        if (guid.empty()) {
            ZUVLCSzHashRemoveAll(g.p);
        }
    }
    if (!guid.empty() && !Set(g, "guid", guid.c_str())) {
        return -1;
    }
    const char *key = !guid.empty() ? guid.c_str() : szShareName;

    Hash m;
    if (HashFailed(m)) {
        return -1;
    }
    const int found = ZUVLCFileGetSection(kMap, key, &m.p);
    if (found < 0) {
        zuvo::platform::Log(LOG_ERR,
                            "%s:%d Failed to get section[%s] from /usr/zuvo/etc/share_right.map, "
                            "zuvoerr=0x%04X",
                            __FILE_NAME__, __LINE__, key, ZUVLCErrGet());
        return -1;
    }
    if (found == 0) {
        if (!Add(!guid.empty() ? guid.c_str() : current, s)) {
            return -1;
        }
        if (!guid.empty() && guid != current) {
            ZUVLCFileRemoveSection(kMap, current);
            if (!Add(current, g)) {
                return -1;
            }
        }
        return 0;
    }
    const char *wasIndexed = ZUVLCSzHashGetValue(m.p, "indexed");
    if ((indexed || (wasIndexed != nullptr && std::strcmp(wasIndexed, "yes") == 0)) && !Set(s, "indexed", "yes")) {
        return -1;
    }
    if (newName != nullptr) {
        ZUVLCFileRemoveSection(kMap, newName);
    }
    if (!guid.empty() && guid != szShareName) {
        return Rewrite(guid.c_str(), nullptr, s) && Rewrite(szShareName, newName, g) ? 0 : -1;
    }
    return Rewrite(szShareName, newName, s) ? 0 : -1;
}
