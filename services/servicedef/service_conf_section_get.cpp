// Reads one service section of a definition file into a new record at the head of *ppList: title and
// description (required), their user-interface keys, the port-forward flag, the source ports (optional) and
// the destination ports (required). Returns 0; -1 (the record is released).
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;
using zuvo::platform::Log;

namespace {

// A "section:key" value into the two fields; a value without a separator after its first part is ignored.
void FillKey(const char *value, bool trim, char *section, size_t cbSection, char *key, size_t cbKey)
{
    std::string_view first, rest;
    bool hasRest = false;
    // A missing key, or a value such as "common" without ':', leaves both fields as they were. The
    // record comes from calloc, so they read as empty strings and not as half a pair.
    if (value == nullptr || !SplitFirst(value, ':', &first, &rest, &hasRest) || !hasRest) {
        return;
    }
    // Only the title key is read with trim set. Blanks around the parts of a desc_key are not
    // removed here and end up in the stored names.
    CopyField(section, cbSection, trim ? TrimBlanks(first) : first);
    CopyField(key, cbKey, trim ? TrimBlanks(rest) : rest);
}

// The flag is 1 only for the word yes, in any letter case and with blanks around it: " Yes " is
// trimmed and lowered to "yes" and gives 1. A missing key, "1" or "true" gives 0 and is not an
// error.
int PortForward(const char *value)
{
    // The length is measured before trimming, so a "yes" padded to 32 or more characters also
    // reads as 0.
    if (value == nullptr || std::strlen(value) >= 32) {
        return 0;
    }
    std::string text(TrimBlanks(value));
    for (char &c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text == "yes" ? 1 : 0;
}

void PortError(const char *szPath, const char *szSection, const char *target)
{
    Log(LOG_ERR, "%s:%d Service get port error, filepath: %s, section name: %s, target: %s, zuvoerr=" ZUVLC_ERR_FMT,
        __FILE_NAME__, __LINE__, szPath, szSection, target, ZUVLC_ERR_ARGS);
}

} // namespace

int ZUVOServiceConfSectionGet(const char *szPath, const char *szSection, ZUVO_SERVICE_CONF_SECTION **ppList)
{
    if (szPath == nullptr || szSection == nullptr || ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    HashHolder hash;
    hash.p = ZUVLCSzHashAlloc(1024);
    if (hash.p == nullptr) {
        return -1;
    }
    const int n = ZUVLCFileGetSection(szPath, szSection, &hash.p);
    // A section without records counts as a failure just like a read error, because the required
    // keys could not be there.
    if (n <= 0) {
        Log(LOG_ERR,
            "%s:%d Failed to ZUVLCFileGetSection, file: %s, section name: %s, nHashRecords: %d, zuvoerr=" ZUVLC_ERR_FMT,
            __FILE_NAME__, __LINE__, szPath, szSection, n, ZUVLC_ERR_ARGS);
        return -1;
    }
    // The zeroed memory lets the early exits hand a half-filled record to
    // ZUVOServiceSectionListFree: next and both port lists are null until they are set.
    auto *section = static_cast<ZUVO_SERVICE_CONF_SECTION *>(std::calloc(1, sizeof(ZUVO_SERVICE_CONF_SECTION)));
    if (section == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    CopyField(section->szName, sizeof section->szName, szSection);
    FillKey(ZUVLCSzHashGetValue(hash.p, "title_key"), true, section->szTitleKeySection,
            sizeof section->szTitleKeySection, section->szTitleKey, sizeof section->szTitleKey);
    const char *title = ZUVLCSzHashGetValue(hash.p, "title");
    if (title == nullptr) {
        Log(LOG_ERR, "%s:%d Get key \"title\" fail! (file: %s, section name: %s), zuvoerr=" ZUVLC_ERR_FMT,
            __FILE_NAME__, __LINE__, szPath, szSection, ZUVLC_ERR_ARGS);
        ZUVOServiceSectionListFree(section);
        return -1;
    }
    CopyField(section->szTitle, sizeof section->szTitle, title);
    FillKey(ZUVLCSzHashGetValue(hash.p, "desc_key"), false, section->szDescKeySection,
            sizeof section->szDescKeySection, section->szDescKey, sizeof section->szDescKey);
    const char *desc = ZUVLCSzHashGetValue(hash.p, "desc");
    if (desc == nullptr) {
        Log(LOG_ERR, "%s:%d Get key \"desc\" fail! (file: %s, section name: %s), zuvoerr=" ZUVLC_ERR_FMT,
            __FILE_NAME__, __LINE__, szPath, szSection, ZUVLC_ERR_ARGS);
        ZUVOServiceSectionListFree(section);
        return -1;
    }
    CopyField(section->szDesc, sizeof section->szDesc, desc);
    section->portForward = PortForward(ZUVLCSzHashGetValue(hash.p, "port_forward"));
    const char *src = ZUVLCSzHashGetValue(hash.p, "src.ports");
    // Absent source ports are fine, but a src.ports that does not parse rejects the whole section.
    // The list is built directly in the record, so releasing the record covers it too.
    if (src != nullptr && ZUVOServiceConfPortsGet(src, ZUVO_SERVICE_PORT_SRC, &section->pSrcPorts) != 0) {
        PortError(szPath, szSection, "srcPort");
        ZUVOServiceSectionListFree(section);
        return -1;
    }
    const char *dst = ZUVLCSzHashGetValue(hash.p, "dst.ports");
    // Here a missing key fails the same way as an unreadable one.
    if (dst == nullptr || ZUVOServiceConfPortsGet(dst, ZUVO_SERVICE_PORT_DST, &section->pDstPorts) != 0) {
        PortError(szPath, szSection, "dstPort");
        ZUVOServiceSectionListFree(section);
        return -1;
    }
    // The record is linked only once it is complete, so a failed call leaves the caller's list as
    // it was. *ppList must hold a list or null on entry. Reading sections A, B and C in turn gives
    // the list C, B, A.
    section->next = *ppList;
    *ppList = section;
    return 0;
}
