// The factory support of one service type, read on first use and kept for the life of the process.
// Returns 1 or 0; 0 for a type that is not one of the six.
#include "zuvoshares/share.h"

namespace {

struct SupportEntry {
    int type;
    const char *key;
    int value; // -1 until asked
};
SupportEntry g_support[] = {
    {ZUVO_SHARE_SERVICE_WEB, "supportweb", -1},
    {ZUVO_SHARE_SERVICE_PHOTO, "supportphoto", -1},
    {ZUVO_SHARE_SERVICE_MEDIA, "supportmediaservice", -1},
    {ZUVO_SHARE_SERVICE_NETBKP, "netbkp", -1},
    {ZUVO_SHARE_SERVICE_SURVEILLANCE, "supportsurveillance", -1},
    {ZUVO_SHARE_SERVICE_ITUNES, "supportitunes", -1},
};

} // namespace

int ShareServiceSupportGet(int type)
{
    for (SupportEntry &entry : g_support) {
        if (entry.type == type) {
            if (entry.value < 0) {
                entry.value = ShareSupportKeyGet(entry.key);
            }
            return entry.value;
        }
    }
    return 0;
}
