#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mount.h>

#include "tests/support/encryption_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "zuvoshares/encryption.h"

namespace zuvo::test {

// The mount is made before the exit, so a non-zero status with bMount gives a tool that reports
// failure yet leaves the view mounted. If the bind mount itself fails, the script exits 32
// whatever status says.
void InstallEncMountTool(int status, bool bMount)
{
    std::string body = bMount ? "mount --bind \"$1\" \"$2\" || exit 32\n" : "";
    InstallScriptTool("/usr/zuvo/sbin/mount.ecryptfs", body + "exit " + std::to_string(status), true);
}

// The share path is the second argument, after the "-fk" flags.
void InstallEncUmountTool(int status, bool bUnmount)
{
    std::string body = bUnmount ? "umount \"$2\" || exit 32\n" : "";
    InstallScriptTool("/bin/umount", body + "exit " + std::to_string(status));
}

void InstallEncKeyTools(int wrapStatus, bool bWrite)
{
    MakeDirs("/usr/zuvo/etc");
    std::string write = bWrite ? "printf '%s\\n%s\\n' \"$p\" \"$v\" > \"$1\"; " : "";
    InstallScriptTool("/usr/zuvo/sbin/ecryptfs-wrap-passphrase",
                      "IFS= read -r v; IFS= read -r p; " + write + "exit " + std::to_string(wrapStatus));
    InstallScriptTool("/usr/zuvo/sbin/ecryptfs-unwrap-passphrase",
                      "IFS= read -r p; [ -f \"$1\" ] || exit 1; [ \"$(sed -n 1p \"$1\")\" = \"$p\" ] || "
                      "{ echo 'bad passphrase'; exit 1; }; echo 'Passphrase:'; sed -n 2p \"$1\"");
    // The value is read into a variable before the output redirection empties the same file. A
    // wrong old passphrase exits 1 before that, leaving the file untouched.
    InstallScriptTool("/usr/zuvo/sbin/ecryptfs-rewrap-passphrase",
                      "IFS= read -r o; IFS= read -r n; [ \"$(sed -n 1p \"$1\")\" = \"$o\" ] || exit 1; "
                      "v=$(sed -n 2p \"$1\"); printf '%s\\n%s\\n' \"$n\" \"$v\" > \"$1\"");
}

// Names and keys longer than their fields are cut to fit and stay terminated.
int KeyWrap(const char *szName, const char *szKey, int mode)
{
    ZUVOSHAREENC enc{};
    std::snprintf(enc.szName, sizeof enc.szName, "%s", szName);
    std::snprintf(enc.szKey, sizeof enc.szKey, "%s", szKey);
    enc.mode = mode;
    return ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_WRAP, &enc);
}

void InstallEncryptionTools()
{
    InstallEncKeyTools();
    InstallEncMountTool();
    InstallEncUmountTool();
    InstallTool("/usr/zuvo/sbin/keyctl");
    InstallTool("/usr/zuvo/bin/zuvokxonotify");
}

void LayOutEncryptedShareModel()
{
    LayOutShareModelOnVolumes(ModelSmbConf() + "[safe]\n\tpath=/volume1/safe\n\tguest ok=yes\n\twriteable=yes\n"
                                               "\tbrowseable=no\n\tencryption=show\n\tlenEncKey=32\n");
    InstallEncryptionTools();
    MakeDirs("/volume2/@crypt@");
    MakeDirs("/volume1/@safe@");
    MakeDirs("/volume1/safe");
    if (KeyWrap("photo", "open-sesame", ZUVO_SHARE_ENC_MODE_KEY) != 0 ||
        KeyWrap("crypt", "open-sesame", ZUVO_SHARE_ENC_MODE_KEY) != 0 ||
        KeyWrap("safe", "k", ZUVO_SHARE_ENC_MODE_CHECK) != 0) {
        std::fprintf(stderr, "the key files of the model could not be written\n");
        std::abort();
    }
    // A key file the change writes again gets a backup of a new name, and the one it replaces must go (written
    // in the same second, it would have taken its name).
    const std::string dir = "/usr/zuvo/etc/.encrypt/";
    // Everything from the first '@' on is replaced, so "photo@<time>" becomes "photo@1000000000".
    // Names without '@' are the key files themselves and keep their names.
    for (const std::string &n : ListDir(dir)) {
        const size_t at = n.find('@');
        if (at != std::string::npos &&
            std::rename((dir + n).c_str(), (dir + n.substr(0, at) + "@1000000000").c_str()) != 0) {
            std::abort();
        }
    }
    // Only crypt gets a view; safe has both folders but no mount, which is what makes it locked.
    if (::mount("/volume2/@crypt@", "/volume2/crypt", nullptr, MS_BIND, nullptr) != 0) {
        std::fprintf(stderr, "the view of crypt could not be mounted\n");
        std::abort();
    }
}

} // namespace zuvo::test
