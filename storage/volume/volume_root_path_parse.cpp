// Finds the root of the volume that holds any path, by the path's text alone.
// Returns 0 with the root and its kind, -1 when the path lies on no volume (record untouched) or, with
// 0x0D00, for a NULL argument.
#include <cstdio>
#include <cstring>

#include "storage/volume/volume_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/volume.h"

namespace {

using zuvo::storage::detail::VolumeReadInt;

// Advances p past text when p begins with it.
bool Skip(const char *&p, const char *text)
{
    size_t len = std::strlen(text);
    if (std::strncmp(p, text, len) != 0) {
        return false;
    }
    p += len;
    return true;
}

// True when the component at p (up to the next '/' or the end) is exactly name.
bool ComponentIs(const char *p, const char *name)
{
    size_t len = std::strlen(name);
    return std::strncmp(p, name, len) == 0 && (p[len] == '\0' || p[len] == '/');
}

// "<prefix>N/<share>A-B" and "<prefix>N/<share>" of the external-disk forms.
bool ExternalForm(const char *szPath, const char *prefix, const char *share, VOLUME_PATH_INFO *pInfo, int kind)
{
    const char *p = szPath;
    int n = 0, a = 0, b = 0;
    if (!Skip(p, prefix) || !VolumeReadInt(p, n) || !Skip(p, "/")) {
        return false;
    }
    const char *component = p;
    if (Skip(p, share) && VolumeReadInt(p, a) && Skip(p, "-") && VolumeReadInt(p, b)) {
        std::snprintf(pInfo->szRootPath, sizeof(pInfo->szRootPath), "%s%d/%s%d-%d", prefix, n, share, a, b);
        pInfo->kind = kind;
        return true;
    }
    if (ComponentIs(component, share)) {
        std::snprintf(pInfo->szRootPath, sizeof(pInfo->szRootPath), "%s%d/%s", prefix, n, share);
        pInfo->kind = kind;
        return true;
    }
    return false;
}

}  // namespace

extern "C" int ZUVOVolumeRootPathParse(const char *szPath, VOLUME_PATH_INFO *pInfo)
{
    if (szPath == nullptr || pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }

    const char *p = szPath;
    int n = 0, m = 0;
    if (Skip(p, "/volume") && VolumeReadInt(p, n)) {
        if (Skip(p, ".snap_") && VolumeReadInt(p, m)) {
            std::snprintf(pInfo->szRootPath, sizeof(pInfo->szRootPath), "%s%d.snap_%d", "/volume", n, m);
        } else {
            std::snprintf(pInfo->szRootPath, sizeof(pInfo->szRootPath), "%s%d", "/volume", n);
        }
        pInfo->kind = ZUVO_VOLUME_INTERNAL;
        return 0;
    }
    p = szPath;
    if (Skip(p, "/volumeX") && VolumeReadInt(p, n)) {
        std::snprintf(pInfo->szRootPath, sizeof(pInfo->szRootPath), "%s%d", "/volumeX", n);
        pInfo->kind = ZUVO_VOLUME_EUNIT;
        return 0;
    }
    if (ExternalForm(szPath, "/volumeUSB", "usbshare", pInfo, ZUVO_VOLUME_USB) ||
        ExternalForm(szPath, "/volumeSATA", "satashare", pInfo, ZUVO_VOLUME_SATA)) {
        return 0;
    }
    p = szPath;
    if (Skip(p, "/volumeSATA/satashare")) {
        int a = 0, b = 0;
        if (VolumeReadInt(p, a) && Skip(p, "-") && VolumeReadInt(p, b)) {
            std::snprintf(pInfo->szRootPath, sizeof(pInfo->szRootPath), "%s/%s%d-%d", "/volumeSATA", "satashare", a, b);
        } else {
            std::snprintf(pInfo->szRootPath, sizeof(pInfo->szRootPath), "%s/%s", "/volumeSATA", "satashare");
        }
        pInfo->kind = ZUVO_VOLUME_SATA;
        return 0;
    }
    return -1;
}
