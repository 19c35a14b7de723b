// The layer line of one space, by UUID (the line's key) or by space path (the line's SPACE value), parsed
// into a layer set (with "UUID" set to the line's key, empty after a look-up by UUID) and/or a list. Returns
// 0, or -1 with 0x0D00, 0x0400 (no lock) or 0x2000 (no file, a file that is not root's own, or no such line).
//
// A line matches by space path only when its layer string opens with the SPACE pair or has it after a ',',
// is closed by a double quote, and the SPACE value ends at a ','. Lines whose key or value would not fit the
// fields of the appliance's readers (512 and 1024 bytes) are passed over, not cut.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "core/internal.h"
#include "storage/fs/fs_enum_scope.h"
#include "storage/vspace/vspace_internal.h"
#include "zuvocore/file.h"

namespace {

constexpr size_t kKeyMax = 512;
constexpr size_t kValueMax = 1024;

// The key and layer string of a line whose SPACE value is szSpacePath.
bool LineOfSpace(std::string_view line, std::string_view path, std::string *pKey, std::string *pValue)
{
    size_t open = line.find("=\"");
    if (open == std::string_view::npos) {
        return false;
    }
    std::string_view value = line.substr(open + 2);
    size_t close = value.rfind('"');
    if (close == std::string_view::npos) {
        return false;
    }
    value = value.substr(0, close);
    size_t at = 0;
    for (;;) {
        at = value.find("SPACE:", at);
        if (at == std::string_view::npos) {
            return false;
        }
        if (at == 0 || value[at - 1] == ',') {
            break;
        }
        ++at;
    }
    std::string_view space = value.substr(at + 6);
    size_t comma = space.find(',');
    if (comma == std::string_view::npos || space.substr(0, comma) != path) {
        return false;
    }
    if (open >= kKeyMax || value.size() >= kValueMax) {
        return false;
    }
    pKey->assign(line.substr(0, open));
    pValue->assign(value);
    return true;
}

// The first line of the text whose SPACE value is path, lines taken as the file holds them.
bool LineOfSpaceIn(std::string_view text, std::string_view path, std::string *pKey, std::string *pValue)
{
    while (!text.empty()) {
        size_t end = text.find('\n');
        size_t len = end == std::string_view::npos ? text.size() : end + 1;
        if (LineOfSpace(text.substr(0, len), path, pKey, pValue)) {
            return true;
        }
        text.remove_prefix(len);
    }
    return false;
}

// The file's text read under the lock from root's own file (LayerFileOpen), never by name: the look before
// the lock does not keep the name, as another root process may delete the whole set while this one waits.
// False (0x2000 set; a refusal is logged) when there is no such file; *pWhole tells whether it read to its
// end.
bool LayerText(const char *szFile, std::string *pText, bool *pWhole)
{
    zuvo::core::UniqueFd fd(zuvo::storage::detail::LayerFileOpen(szFile, O_RDONLY, 0));
    zuvo::core::UniqueFile fp(fd ? fdopen(fd.get(), "r") : nullptr);
    if (!fp) {
        int saved = errno;
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        errno = saved;
        return false;
    }
    fd.release();
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp.get())) > 0) {
        pText->append(buf, n);
    }
    *pWhole = std::ferror(fp.get()) == 0;
    return true;
}

// The core's key reader, given the text in place of the file for the one call.
thread_local const std::string *tText = nullptr;
thread_local const char *tTextPath = nullptr;
thread_local zuvo::core::TableReader tReaderBefore = nullptr;

FILE *TextOpen(const char *szPath)
{
    if (std::strcmp(szPath, tTextPath) == 0) {
        return fmemopen(const_cast<char *>(tText->data()), tText->size(), "r");
    }
    return tReaderBefore != nullptr ? tReaderBefore(szPath) : std::fopen(szPath, "re");
}

int KeyValueOfText(const std::string &text, const char *szFile, const char *szKey, char *szBuf, int cbBuf)
{
    tText = &text;
    tTextPath = szFile;
    tReaderBefore = zuvo::core::SetTableReader(TextOpen);
    int r = ZUVLCFileGetKeyValue(szFile, szKey, szBuf, cbBuf, 0);
    zuvo::core::SetTableReader(tReaderBefore);
    return r;
}

int Deliver(const std::string &value, const std::string &key, ZUVLSZHASH **ppSet, VSPACE_LAYER_ENTRY **ppList)
{
    ZUVOVirtualSpaceLayerEntryParse(value.c_str(), ppSet, ppList);
    if (ppSet != nullptr) {
        ZUVLCSzHashSetValue(ppSet, "UUID", key.c_str());
    }
    return 0;
}

}  // namespace

extern "C" int ZUVOVirtualSpaceLayerGet(const char *szFile, const VSPACE_LAYER_KEY *pKey, ZUVLSZHASH **ppSet,
                                        VSPACE_LAYER_ENTRY **ppList)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (szFile == nullptr || pKey == nullptr || (pKey->szUUID == nullptr && pKey->szSpacePath == nullptr) ||
        (ppSet != nullptr && *ppSet == nullptr)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string key;
    std::string value;
    // A listing asks for the line of every space: it reads the file once, under the lock, and finds each
    // line in that reading.
    if (pKey->szUUID == nullptr) {
        if (const std::string *known = FsEnumTextKnown(szFile)) {
            if (!LineOfSpaceIn(*known, pKey->szSpacePath, &key, &value)) {
                ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
                return -1;
            }
            return Deliver(value, key, ppSet, ppList);
        }
    }
    // Another user's file or a link at the name would make its lines the layers of root's spaces.
    if (LayerFileCheck(szFile) != 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        return -1;
    }
    FILE *lock = nullptr;
    if (ZUVOVirtualSpaceLayerLock(kLayerLockShared, &lock) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
        return -1;
    }
    struct Unlock {
        FILE **pp;
        ~Unlock() { ZUVOVirtualSpaceLayerUnlock(pp); }
    } unlock{&lock};

    if (pKey->szUUID != nullptr) {
        std::string text;
        bool whole = false;
        if (!LayerText(szFile, &text, &whole)) {
            return -1;
        }
        char buf[kValueMax];
        int r = -1;
        if (!whole) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        } else {
            r = KeyValueOfText(text, szFile, pKey->szUUID, buf, sizeof buf);
        }
        if (r <= 0) {
            if (r == 0 || ZUVLCErrGet() == ZUVLC_ERR_OPEN) {
                ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
            } else {
                Log(LOG_ERR, "%s:%d failed to get key (%s) from %s. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                    pKey->szUUID, szFile, ZUVLC_ERR_ARGS);
            }
            return -1;
        }
        value = buf;
    } else {
        std::string text;
        bool whole = false;
        if (!LayerText(szFile, &text, &whole)) {
            Log(LOG_ERR, "%s:%d failed to fopen [%s], errno=%m", __FILE_NAME__, __LINE__, szFile);
            return -1;
        }
        bool found = LineOfSpaceIn(text, pKey->szSpacePath, &key, &value);
        if (whole) {
            FsEnumTextSet(szFile, std::move(text));
        }
        if (!found) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
            return -1;
        }
    }
    return Deliver(value, key, ppSet, ppList);
}
