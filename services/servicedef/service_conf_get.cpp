// Reads one definition file into a new record at the head of *ppList: the header of its [global] section and
// every service section that reads well (a bad one is logged and passed over). Returns 0; -1 when the file has
// no section, only [global], or no readable service section.
#include <cstdlib>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;
using zuvo::platform::Log;

namespace {

// Loads [global] into a temporary hash and copies out the values the record keeps. Failure is only
// logged: the record then keeps its calloc zeros, and the caller goes on with the service
// sections.
void ReadGlobal(const char *szPath, ZUVO_SERVICE_CONF *pConf)
{
    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(1024);
    if (hash == nullptr) {
        Log(LOG_ERR, "%s:%d failed to ZUVLCSzHashAlloc, zuvoerr=" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            ZUVLC_ERR_ARGS);
        return;
    }
    const int n = ZUVLCFileGetSection(szPath, "global", &hash);
    if (n <= 0) {
        Log(LOG_ERR,
            "%s:%d Failed to ZUVLCFileGetSection, file: %s, section name: global, nHashRecords: %d, "
            "zuvoerr=" ZUVLC_ERR_FMT,
            __FILE_NAME__, __LINE__, szPath, n, ZUVLC_ERR_ARGS);
        ZUVLCSzHashFree(hash);
        return;
    }
    const char *version = ZUVLCSzHashGetValue(hash, "version");
    // A section without the key gives version 1, whereas a section that could not be read leaves
    // version 0.
    pConf->version = version == nullptr ? 1 : static_cast<int>(LeadingNumber(version));
    // The texts are copied into the record before the hash is released; an absent key leaves its
    // field empty.
    if (const char *key = ZUVLCSzHashGetValue(hash, "support_key"); key != nullptr) {
        CopyField(pConf->szSupportKey, sizeof pConf->szSupportKey, key);
    }
    if (const char *key = ZUVLCSzHashGetValue(hash, "run_key"); key != nullptr) {
        CopyField(pConf->szRunKey, sizeof pConf->szRunKey, key);
    }
    ZUVLCSzHashFree(hash);
}

} // namespace

// Lists the section names first, then hands each to ReadGlobal or ZUVOServiceConfSectionGet. The
// record is built apart from the caller's list and linked in as the last step, so a failure leaves
// *ppList as it was.
int ZUVOServiceConfGet(const char *szPath, ZUVO_SERVICE_CONF **ppList)
{
    if (szPath == nullptr || ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVLSZLIST *names = ZUVLCSzListAlloc(1024);
    if (names == nullptr) {
        return -1;
    }
    auto *conf = static_cast<ZUVO_SERVICE_CONF *>(std::calloc(1, sizeof(ZUVO_SERVICE_CONF)));
    if (conf == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        ZUVLCSzListFree(names);
        return -1;
    }
    const int n = ZUVLCFileEnumSection(szPath, &names);
    if (n <= 0) {
        Log(LOG_ERR, "%s:%d Failed to ZUVLCFileEnumSection %s(ret: %d) or 0 section, zuvoerr=" ZUVLC_ERR_FMT,
            __FILE_NAME__, __LINE__, szPath, n, ZUVLC_ERR_ARGS);
        ZUVLCSzListFree(names);
        // The record's next is still null here, so this releases the new record alone and not the
        // caller's list.
        ZUVOServiceConfFree(conf);
        return -1;
    }
    // The count after the loop would reject such a file too; testing here lets the log name the
    // exact cause.
    if (n == 1 && std::strcmp(ZUVLCSzListGet(names, 0), "global") == 0) {
        Log(LOG_ERR,
            "%s:%d Configure file format error! (file: %s) Only [global] section, you should add at least one "
            "service section in the file. zuvoerr=" ZUVLC_ERR_FMT,
            __FILE_NAME__, __LINE__, szPath, ZUVLC_ERR_ARGS);
        ZUVLCSzListFree(names);
        ZUVOServiceConfFree(conf);
        return -1;
    }
    int nSections = 0;
    for (int i = 0; i < names->nItem; ++i) {
        const char *name = ZUVLCSzListGet(names, i);
        if (name == nullptr || !IsServiceName(name)) {
            // Only a missing or empty name sets an error code here; other bad names are logged
            // with whatever code is current.
            if (name == nullptr || name[0] == '\0') {
                ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            }
            Log(LOG_ERR,
                "%s:%d Section name format error (File: %s, Section Name: [%s])! It can not be empty, and just can "
                "composed of a~z, 0~9, `-`, '_', zuvoerr=" ZUVLC_ERR_FMT,
                __FILE_NAME__, __LINE__, szPath, name != nullptr ? name : "", ZUVLC_ERR_ARGS);
            continue;
        }
        // [global] is not counted, whether or not it could be read, so it cannot make a file
        // acceptable by itself.
        if (std::strcmp(name, "global") == 0) {
            ReadGlobal(szPath, conf);
            continue;
        }
        // With three service sections of which one fails, nSections ends at 2 and the file is
        // still accepted.
        if (ZUVOServiceConfSectionGet(szPath, name, &conf->pSections) == 0) {
            ++nSections;
        }
    }
    ZUVLCSzListFree(names);
    if (nSections == 0) {
        Log(LOG_ERR, "%s:%d Get service section fail. (file: %s), zuvoerr=" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            szPath, ZUVLC_ERR_ARGS);
        ZUVOServiceConfFree(conf);
        return -1;
    }
    // Files read in the order a, b therefore end up in the list as b, a.
    conf->next = *ppList;
    *ppList = conf;
    return 0;
}
