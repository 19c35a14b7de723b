// Shared internals of the share encryption actions.
#pragma once

#include <cstddef>
#include <string>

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

// Where the key files of the shares live, root only.
inline constexpr char kKeyDir[] = "/usr/zuvo/etc/.encrypt";
// The file a key is exported to before it is sent, "/tmp/.exportkey.<name>".
inline constexpr char kExportKeyPrefix[] = "/tmp/.exportkey.";

// The value the unwrap tool printed: its second line without the newline. false when there is no second line
// or it does not fit in cbValue bytes (with its NUL).
bool UnwrapOutputValue(const std::string &output, char *szValue, size_t cbValue);

} // namespace zuvo::shares::enc
