// Parks a folder in the "@tmp" folder of its volume under "<rest of its path>.<seconds>", for a removal that
// can take its time, and writes the new path into szBuf. Returns 0; -1 (0x0D00, 0x9A00, 0x0100, 0x2900, 0x8400,
// 0x3C00, 0x3A00).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "platform/platform.h"
#include "shares/copy/copy_internal.h"
#include "shares/move/move_internal.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/errors.h"
#include "zuvoshares/share_move.h"
#include "zuvostorage/fs_util.h"
#include "zuvostorage/volume.h"

namespace {

int MkdirCode(int err)
{
    return err == ENOSPC ? ZUVLC_ERR_NO_SPACE : err == EROFS ? ZUVLC_ERR_READ_ONLY_FS : static_cast<int>(ZUVO_ERR_COPY_STAGING);
}

} // namespace

std::string zuvo::shares::move::ParkedNameOf(const char *szFolder)
{
    VOLUME_PATH_INFO vol = {};
    if (szFolder == nullptr || ZUVOVolumeRootPathParse(szFolder, &vol) != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_PATH);
        return std::string();
    }
    // A parked folder is removed afterwards: "/volume1/../etc" would park, and so remove, "/etc".
    if (!zuvo::shares::move::PathIsBelowVolumeRoot(szFolder)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return std::string();
    }
    return std::string(vol.szRootPath) + "/@tmp" + (szFolder + std::strlen(vol.szRootPath)) + "." +
           std::to_string(static_cast<long>(std::time(nullptr)));
}

int zuvo::shares::move::ParkAt(const char *szFolder, const std::string &parked)
{
    using zuvo::platform::Log;
    VOLUME_PATH_INFO vol = {};
    if (ZUVOVolumeRootPathParse(szFolder, &vol) != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_PATH);
        return -1;
    }
    std::string tmp = std::string(vol.szRootPath) + "/@tmp";
    struct stat st;
    if ((::stat(tmp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) && ::mkdir(tmp.c_str(), 0777) != 0) {
        int err = errno;
        ZUVLC_ERR_SET(MkdirCode(err));
        Log(LOG_ERR, "%s:%d Failed to mkdir [%s], errno=%d/%m", __FILE_NAME__, __LINE__, tmp.c_str(), err);
        return -1;
    }
    // A nested folder keeps its path below "@tmp", so the folders between are made as "@tmp" was.
    std::string parent = zuvo::shares::copy::Dirname(parked.c_str());
    if (parent != tmp && ZUVOFSMkdirP(parent.c_str(), nullptr, 0, -1, -1, 0777) != 0) {
        int err = errno;
        ZUVLC_ERR_SET(MkdirCode(err));
        Log(LOG_ERR, "%s:%d Failed to mkdir [%s], errno=%d/%m", __FILE_NAME__, __LINE__, parent.c_str(), err);
        return -1;
    }
    // Never over a folder parked before (rename would replace an empty one): its name is its removal's.
    if (::renameat2(AT_FDCWD, szFolder, AT_FDCWD, parked.c_str(), RENAME_NOREPLACE) != 0) {
        ZUVLC_ERR_SET(errno == EROFS ? ZUVLC_ERR_READ_ONLY_FS : static_cast<int>(ZUVO_ERR_COPY_PLACE));
        return -1;
    }
    if (ZUVOEACopy(szFolder, parked.c_str(), 1, 0, -1, -1, 0, 1) != 0) {
        Log(LOG_ERR, "%s:%d Fail to move the EA of %s to %s.[0x%04X %s:%d]", __FILE_NAME__, __LINE__, szFolder,
            parked.c_str(), ZUVLCErrGet(), ZUVLCErrGetFile(), ZUVLCErrGetLine());
    }
    return 0;
}

int ZUVOShareMove2Tmp(const char *szFolder, char *szBuf, int cbBuf)
{
    if (szFolder == nullptr || szBuf == nullptr || cbBuf < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const std::string parked = zuvo::shares::move::ParkedNameOf(szFolder);
    if (parked.empty()) {
        return -1;
    }
    if (parked.size() >= static_cast<size_t>(cbBuf)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    if (zuvo::shares::move::ParkAt(szFolder, parked) != 0) {
        return -1;
    }
    std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", parked.c_str());
    return 0;
}
