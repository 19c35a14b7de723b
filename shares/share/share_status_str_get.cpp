// Names the status of a flag word for plug-in scripts: "normal", "encrypt" (locked), "decrypt" (mounted) or
// "other". Returns 0.
#include <cstdio>

#include "zuvoshares/share.h"

int ShareStatusStrGet(uint32_t flags, char *szBuf, int cbBuf)
{
    const char *text = "other";
    if ((flags & 0xF) == 0) {
        text = "normal";
    } else if ((flags & ZUVO_SHARE_ENC_LOCKED) == ZUVO_SHARE_ENC_LOCKED) {
        text = "encrypt";
    } else if ((flags & ZUVO_SHARE_ENC_MOUNTED) != 0) {
        text = "decrypt";
    }
    if (szBuf != nullptr && cbBuf > 0) {
        std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", text);
    }
    return 0;
}
