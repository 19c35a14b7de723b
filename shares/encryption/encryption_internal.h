// Shared internals of the share encryption actions.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

#include "zuvocore/plugin.h"
#include "zuvoshares/encryption.h"

// The plug-in context of the lock and mount actions, allocated zeroed for one run.
typedef struct _tag_ZUVO_SHARE_ENC_PLUGIN_CTX {
    ZUVOPLUGIN plugin;
    int result; // passed as RESULT
    int action;
    ZUVOSHAREENC *pEnc;
    char szSharePath[4096];
} ZUVO_SHARE_ENC_PLUGIN_CTX;

namespace zuvo::shares::enc {

// The one source name of the actions' log lines and error records, whichever file of the folder writes them.
inline constexpr char kSource[] = "share_encryption_action.cpp";

// Where the key files of the shares live, root only.
inline constexpr char kKeyDir[] = "/usr/zuvo/etc/.encrypt";
// The file a key is exported to before it is sent, "/tmp/.exportkey.<name>".
inline constexpr char kExportKeyPrefix[] = "/tmp/.exportkey.";

// The value the unwrap tool printed: its second line without the newline. false when there is no second line
// or it does not fit in cbValue bytes (with its NUL).
bool UnwrapOutputValue(const std::string &output, char *szValue, size_t cbValue);

// False for a text that is no share name: it would leave the key folder or "/tmp" when put into a path, or
// break the header lines of an export.
bool NameUsable(const char *szName);
// The wrapping passphrase of a share: MD5-crypt of its name with the salt setting.
// false (logged) when the salt setting is too long.
bool ShareEncWrapPassphraseGet(const char *szName, char *szBuf, size_t cbBuf);
// The passphrase of an exported key file: "$1$" and the salt setting.
bool ExportPassphraseGet(char *szBuf, size_t cbBuf);
// MD5-crypt of text with the setting ("$1$<salt>" or a whole earlier result); an empty text on failure.
std::string Md5Crypt(const char *szText, const char *szSetting);
// The key file of a share name, and the request's key file filled in when empty.
std::string KeyFileOf(const char *szName);
void KeyFileFill(ZUVOSHAREENC *pEnc);
// Runs a tool with text on its standard input (and its output collected when asked) and waits: its exit
// status, or -1 when it could not be started.
int RunTool(const char *szPath, char *const argv[], const std::string &input, char **pszOutput = nullptr);
// Runs a tool and waits: its exit status, or -1 when it could not be started.
int RunPlain(const char *szPath, char *const argv[]);
// Makes a folder that is missing (a file in its way removed first); -1 for a folder state that cannot be had.
int FolderEnsure(const char *szPath, mode_t mode, bool *pMade);
// The record of the request, or the share read by name into *ppOwn (and held in the request).
int RecordGet(ZUVOSHAREENC *pEnc, ZUVOSHARE **ppOwn);
// Stores and frees a record read by name; a caller's record is only changed in memory.
int RecordPut(ZUVOSHAREENC *pEnc, ZUVOSHARE *pOwn);
const char *SharePathOf(const ZUVOSHARE *pShare);
// The whole content of a file that is no link; false when it cannot be opened or a read fails (a short
// content is never taken for the whole).
bool ReadWhole(const char *szPath, std::string &content);
// Copies a key file to a new root-only file szTo (never through anything standing there). false on any error.
bool CopyPrivate(const char *szFrom, const char *szTo);
// Removes a file, trying once more after a failure (a moment's error of the disk): true when the name is gone,
// also when nothing stood there.
bool FileRemoved(const char *szPath);
// Runs "/bin/umount -fk" on a share path that is a mount point. Its exit status (0 when nothing was mounted),
// -1 when it could not be started; *pWasMounted tells whether anything was.
int ViewUnmount(const char *szPath, bool *pWasMounted = nullptr);
// Empties a mount point: removed when empty, else moved aside to the volume root and the administrators told.
int ShareEncMountPointClean(const char *szFolder, const char *szName);
// The backup key file "<name>@<seconds>" of a share in szFolder: 1 found, 0 none, -1 error.
int ShareEncKeyFileFind(const char *szFolder, const char *szName, char *szBuf, size_t cbBuf);
// Every name of szFolder that is a backup key file of the share by that rule (a share has one, but a write
// killed before it removed the one it replaced leaves two, and a rewrite cut short its temporary file). 0; -1.
int ShareEncKeyBackups(const char *szFolder, const char *szName, std::vector<std::string> &found);

// The actions.
int ShareEncLock(ZUVOSHAREENC *pEnc);
int ShareEncMount(ZUVOSHAREENC *pEnc);
int KeyWrapMode(ZUVOSHAREENC *pEnc, int mode);
int KeyVerifyMode(ZUVOSHAREENC *pEnc, int mode);
int ShareEncKeyExport(ZUVOSHAREENC *pEnc);
int ShareEncKeyRewrap(ZUVOSHAREENC *pEnc);
// Takes the encryption away: the key files go and the lower folder takes the share folder's place. With
// bDropData the share folder is removed with its content instead of being emptied as a mount point.
int EncryptionRemove(ZUVOSHAREENC *pEnc, bool bDropData);

} // namespace zuvo::shares::enc
