// A share's key file as the unwrap tool hands it back: the checks and the recovery of a key read the value
// from the tool's output, whatever the file held.
#include <cstdio>

#include "fuzz/fuzz_target.h"
#include "zuvoshares/encryption.h"

int zuvo::fuzz::ShareKeyFile(const uint8_t *data, size_t size)
{
    const std::string keyFile = std::string(kWorkDir) + "/share.key";
    WriteInput(keyFile, data, size);
    PlaceTool("/usr/zuvo/sbin/ecryptfs-unwrap-passphrase", keyFile);
    for (int mode : {ZUVO_SHARE_ENC_MODE_KEY, ZUVO_SHARE_ENC_MODE_CHECK, ZUVO_SHARE_ENC_MODE_RECOVER}) {
        ZUVOSHAREENC enc{};
        std::snprintf(enc.szName, sizeof enc.szName, "docs");
        std::snprintf(enc.szKey, sizeof enc.szKey, "key");
        std::snprintf(enc.szKeyFile, sizeof enc.szKeyFile, "%s", keyFile.c_str());
        enc.mode = mode;
        ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_VERIFY, &enc);
    }
    return 0;
}
