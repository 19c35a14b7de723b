// Action 7: moves a share's key file to the share's new name, rewrapped with the new name's passphrase. The file
// moves only after the tool has exited 0: a file it could not rewrap is still wrapped with the old name's
// passphrase, and under the new name nothing could ever unwrap it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "shares/encryption/encryption_internal.h"
#include "zuvocore/err.h"

namespace zuvo::shares::enc {

using zuvo::platform::Log;

int ShareEncKeyRewrap(ZUVOSHAREENC *pEnc)
{
    if (pEnc->pShare == nullptr || pEnc->szName[0] == '\0' || pEnc->pShare->szName == nullptr ||
        pEnc->pShare->szName[0] == '\0' || !NameUsable(pEnc->pShare->szName)) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    const char *szOld = pEnc->pShare->szName;
    if (std::strcmp(szOld, pEnc->szName) == 0) {
        return 0;
    }
    std::snprintf(pEnc->szKeyFile, sizeof pEnc->szKeyFile, "%s", KeyFileOf(szOld).c_str());
    char oldPass[64];
    char newPass[64];
    if (!ShareEncWrapPassphraseGet(szOld, oldPass, sizeof oldPass) ||
        !ShareEncWrapPassphraseGet(pEnc->szName, newPass, sizeof newPass)) {
        return -1;
    }
    // The tool rewrites the file it is given in place: it gets a copy in a private folder beside the key file,
    // so that a tool failing half-way leaves the only key file whole, and the copy takes the new name only
    // after a zero exit and with content.
    std::string folder = std::string(kKeyDir) + "/.wrap_XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        Log(LOG_ERR, "%s:%d rewrap key failed.", kSource, __LINE__);
        return -1;
    }
    const std::string copy = folder + "/key";
    auto cleanUp = [&]() {
        ::unlink(copy.c_str());
        ::rmdir(folder.c_str());
    };
    if (!CopyPrivate(pEnc->szKeyFile, copy.c_str())) {
        Log(LOG_ERR, "%s:%d rewrap key failed.", kSource, __LINE__);
        cleanUp();
        return -1;
    }
    std::string input = std::string(oldPass) + "\n" + newPass + "\n";
    char tool[] = "/usr/zuvo/sbin/ecryptfs-rewrap-passphrase";
    char *argv[] = {tool, const_cast<char *>(copy.c_str()), nullptr};
    const int status = RunTool(tool, argv, input);
    explicit_bzero(input.data(), input.size());
    explicit_bzero(oldPass, sizeof oldPass);
    explicit_bzero(newPass, sizeof newPass);
    struct stat st {};
    if (status != 0 || ::lstat(copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        Log(LOG_ERR, "%s:%d rewrap key failed.", kSource, __LINE__);
        if (status != 0 && status != -1) {
            ZUVLCErrSetEx(ZUVLC_ERR_CHILD, kSource, __LINE__);
        }
        cleanUp();
        return -1;
    }
    const std::string newFile = KeyFileOf(pEnc->szName);
    if (::rename(copy.c_str(), newFile.c_str()) != 0) {
        Log(LOG_ERR, "%s:%d Rename [%s] to [%s] failed, errno=%d/%m", kSource, __LINE__, pEnc->szKeyFile,
            newFile.c_str(), errno);
        cleanUp();
        return -1;
    }
    ::rmdir(folder.c_str());
    // Left under the old name, the key would be taken by a later share of that name for its own; when it cannot
    // go, the change is undone, the key file standing whole under the old name as before.
    if (!FileRemoved(pEnc->szKeyFile)) {
        Log(LOG_ERR, "%s:%d Failed to remove [%s], errno=%d/%m", kSource, __LINE__, pEnc->szKeyFile, errno);
        ZUVLCErrSetEx(ZUVLC_ERR_RENAME, kSource, __LINE__);
        if (!FileRemoved(newFile.c_str())) {
            Log(LOG_ERR, "%s:%d Failed to remove [%s], errno=%d/%m", kSource, __LINE__, newFile.c_str(), errno);
        }
        return -1;
    }
    return 0;
}

} // namespace zuvo::shares::enc
