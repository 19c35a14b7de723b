// Whether the ports szPorts (comma items, ':' ranges) of the protocols szProtocols collide with ports that
// others claim: the port-forwarding rules (checks bit 2), the known services (4), the settings ports of the
// built-in services (8) and the ports in use (0x10), in that order; the services named in szSkip are never
// held against the caller. Collisions of the first three checks are put in *ppList (NULL on entry), which
// the caller releases whatever the result. Returns 1 conflict, 0 none; -1 at the first check that fails.
#include <cstdlib>
#include <cstring>
#include <string>
#include <syslog.h>
#include <utility>

#include "platform/platform.h"
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/stat.h"
#include "zuvocore/str.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"
#include "zuvoservices/firewall.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;
using zuvo::platform::Log;

namespace {

// Bits of the checks argument. Bit 1 is accepted by the range test but selects no check, so a mask
// of 1 gives 0.
enum {
    kCheckRules = 0x2,
    kCheckKnown = 0x4,
    kCheckSettings = 0x8,
    kCheckInUse = 0x10,
};

// An entry without a name is not skipped: a rule that lacks a service_id is still compared.
bool Skipped(const ZUVLSZLIST *skip, const char *name)
{
    return name != nullptr && ZUVLCSzListFind(skip, name) >= 0;
}

// The firewall's service list holds each name cut to its field: a service named at length must still skip
// its own entry, or it would conflict with itself.
bool SkippedCut(const ZUVLSZLIST *skip, const char *cutName, size_t cbField)
{
    // The listed name is cut the way the field cuts it. With a field of 8 bytes, "long_service" is
    // compared as its first 7 characters, "long_se". A null list skips nothing.
    for (int i = 0; skip != nullptr && i < skip->nItem; ++i) {
        const std::string item = ZUVLCSzListGet(skip, i);
        if (item.substr(0, cbField - 1) == cutName) {
            return true;
        }
    }
    return false;
}

// A new list of the non-empty items of text between blanks and commas; NULL when it cannot be made.
ZUVLSZLIST *SplitList(const char *text)
{
    ZUVLSZLIST *list = ZUVLCSzListAlloc(1024);
    if (list == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to ZUVLCSzListAlloc" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // The list goes in by address, so the release and the return below use whatever pointer the
    // call left in the variable. On success the caller owns the list.
    if (ZUVLCStrTok(text, " \t,", &list) < 0) {
        Log(LOG_ERR, "%s:%d Failed to skiped services into list!", __FILE_NAME__, __LINE__);
        ZUVLCSzListFree(list);
        return nullptr;
    }
    return list;
}

// 1 collision, 0 none, -1 failure.
int CheckRules(const ZUVLSZLIST *skip, const char *szPorts, ZUVO_SERVICE_CONF_PORT **ppList)
{
    const char *file = ZUVOPortForwardRuleFileGet();
    // Without a rule file there are no rules to collide with, so this is an answer of 0 and not a
    // failure.
    if (!ZUVLCFileExist(file)) {
        return 0;
    }
    ListHolder sections;
    sections.p = ZUVLCSzListAlloc(1024);
    if (sections.p == nullptr || ZUVLCFileEnumSection(file, &sections.p) < 0) {
        Log(LOG_ERR, "%s:%d Failed to ZUVLCFileEnumSection" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    int found = 0;
    for (int i = 0; i < sections.p->nItem; ++i) {
        const char *name = ZUVLCSzListGet(sections.p, i);
        HashHolder hash;
        hash.p = ZUVLCSzHashAlloc(1024);
        // A listed section that yields no keys fails the whole check, so that a rule which cannot
        // be read is not mistaken for one that leaves the ports free.
        if (hash.p == nullptr || ZUVLCFileGetSection(file, name, &hash.p) <= 0) {
            Log(LOG_ERR, "%s:%d Section not found or failed to get section(%s) from %s", __FILE_NAME__, __LINE__,
                name, file);
            return -1;
        }
        // The skip test comes before the required keys are looked at, so an incomplete rule of a
        // skipped service does not fail the check.
        if (Skipped(skip, ZUVLCSzHashGetValue(hash.p, "service_id"))) {
            continue;
        }
        const char *sPort = ZUVLCSzHashGetValue(hash.p, "s_port");
        const char *rPort = ZUVLCSzHashGetValue(hash.p, "r_port");
        // The protocol must be present but is not compared. This check receives no protocols from
        // the caller, so equal port numbers collide whether the rule is for tcp or udp.
        if (ZUVLCSzHashGetValue(hash.p, "protocol name") == nullptr || sPort == nullptr || rPort == nullptr) {
            return -1;
        }
        // Both port keys of the rule are compared. The loops go on after a hit because *ppList is
        // to gather the collisions of all rules, and the OR keeps an earlier 1 when a later
        // comparison gives 0.
        for (const char *text : {sPort, rPort}) {
            const int r = ZUVOServicePortListParse(szPorts, text, ':', '-', ppList);
            if (r < 0) {
                return -1;
            }
            found |= r;
        }
    }
    return found;
}

int CheckKnown(const ZUVLSZLIST *skip, const char *szPorts, const char *szProtocols, ZUVO_SERVICE_CONF_PORT **ppList)
{
    ServicesHolder services;
    if (ZUVOFirewallServiceEnum(&services.p) < 0) {
        Log(LOG_ERR, "%s:%d Failed to enumerate services" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    // The parser trims and lower-cases its text in place, so it works on a copy and the caller's
    // constant string stays untouched.
    std::string copy = szProtocols;
    const int bits = ZUVOFirewallProtocolNormalize(ZUVOServiceConfProtocolParse(copy.data()));
    int found = 0;
    for (const ZUVO_FW_SERVICE *service = services.p; service != nullptr; service = service->next) {
        // Unlike the rule check, this one does look at protocols: a service that shares no
        // protocol bit with the caller is passed over, as is one without destination ports.
        if (SkippedCut(skip, service->szName, sizeof service->szName) || (service->dstProtocol & bits) == 0 ||
            service->pDstPorts == nullptr) {
            continue;
        }
        for (int i = 0; i < service->pDstPorts->nItem; ++i) {
            const int r = ZUVOServicePortListParse(szPorts, ZUVLCSzListGet(service->pDstPorts, i), ':', '-', ppList);
            if (r < 0) {
                return -1;
            }
            found |= r;
        }
    }
    return found;
}

// The settings ports of every built-in service that is not skipped. 0; -1.
int SettingsPorts(const ZUVLSZLIST *skip, ZUVO_PORT_RANGE *set)
{
    // One row for each settings key, not for each service: ftp has two rows, and skipping "ftp"
    // drops both.
    struct Row {
        const char *service;
        const char *key;
    };
    static constexpr Row kRows[] = {
        {"ftp", "ftpport"},           {"ftp", "ftplowport"},
        {"http", "httpport"},         {"wmg", "admin_port"},
        {"wmg_https", "secure_admin_port"}, {"webdav_http", "WebDavPort"},
        {"webdavs_https", "secure_WebDavPort"}, {"syslog_server", "syslogport"},
    };
    for (const Row &row : kRows) {
        // The http row answers to two names, so a caller that skips "http_extra" is not held
        // against httpport either.
        if (Skipped(skip, row.service) ||
            (std::strcmp(row.service, "http") == 0 && Skipped(skip, "http_extra"))) {
            continue;
        }
        if (GetServicePort(row.key, set) != 0) {
            Log(LOG_ERR, "%s:%d Failed to GetServicePort(), service = [%s]", __FILE_NAME__, __LINE__, row.key);
            return -1;
        }
    }
    return 0;
}

// Builds one set from the settings and one from the caller's ports and takes their overlap.
// Protocols play no part. The three holders own the sets, so the early returns free nothing by
// hand.
int CheckSettings(const ZUVLSZLIST *skip, const char *szPorts, ZUVO_SERVICE_CONF_PORT **ppList)
{
    RangeHolder settings, caller, overlap;
    settings.p = ZUVLPortRangeCreate();
    caller.p = ZUVLPortRangeCreate();
    overlap.p = ZUVLPortRangeCreate();
    if (settings.p == nullptr || caller.p == nullptr || overlap.p == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to ZUVLPortRangeCreate()", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (SettingsPorts(skip, settings.p) != 0) {
        Log(LOG_ERR, "%s:%d Failed to GetAllNonSkipServicePort()", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVLPortRangeImport(caller.p, szPorts) != 0) {
        Log(LOG_ERR, "%s:%d Failed to ZUVLPortRangeImport().", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVLPortRangeOverlap(settings.p, caller.p, overlap.p) != 0) {
        Log(LOG_ERR, "%s:%d Failed to ZUVLPortRangeOverlap()", __FILE_NAME__, __LINE__);
        return -1;
    }
    // The result is read before the join below adds the collisions of the earlier checks;
    // afterwards the node count would no longer speak for the settings ports alone.
    const int found = overlap.p->nNodes > 0 ? 1 : 0;
    if (*ppList != nullptr) {
        // This is a temporary wrapper around the caller's nodes, which it does not own. The
        // original list is freed right after the join, so the merged set must not share nodes with
        // it.
        ZUVO_PORT_RANGE earlier{0, *ppList};
        if (ZUVLPortRangeJoin(overlap.p, &earlier) != 0) {
            Log(LOG_ERR, "%s:%d Failed to ZUVLPortRangeJoin()", __FILE_NAME__, __LINE__);
            return -1;
        }
    }
    // The merged set takes the place of the collisions found so far.
    ZUVOServicePortListFree(*ppList);
    *ppList = overlap.p->pHead;
    // The nodes now belong to *ppList. Emptying the set keeps its holder from releasing them a
    // second time on return.
    overlap.p->pHead = nullptr;
    overlap.p->nNodes = 0;
    return found;
}

// Answers at the first port found in use and, unlike the other checks, adds nothing to the
// caller's list.
int CheckInUse(const ZUVLSZLIST *skip, const ZUVLSZLIST *ports, const ZUVLSZLIST *protocols)
{
    ServicesHolder services;
    if (ZUVOFirewallServiceEnum(&services.p) < 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_SERVICE_ENUM);
        Log(LOG_ERR, "%s:%d Failed to enumerate services" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    for (int i = 0; i < ports->nItem; ++i) {
        const char *item = ZUVLCSzListGet(ports, i);
        // For "5000:6000" low becomes 5000 and high 6000, read after the colon; a single "80"
        // gives 80 for both.
        long low = LeadingNumber(item);
        long high = low;
        if (const char *colon = std::strchr(item, ':'); colon != nullptr) {
            high = LeadingNumber(colon + 1);
        }
        // Only an item with 0 on both sides is refused; "0:80" goes on as a range that starts at
        // 0.
        if (low == 0 && high == 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            Log(LOG_ERR, "%s:%d Invalid Argument!!" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
            return -1;
        }
        // A range given backwards, such as "6000:5000", is turned round. This must come before the
        // limits below, which take low as the smaller end.
        if (high < low) {
            std::swap(low, high);
        }
        // No port above the last one can be in use, and the in-use array is sized by the range.
        if (low > 65535) {
            continue;
        }
        // "65000:70000" is looked up as 65000 to 65535, which is 536 ports.
        if (high > 65535) {
            high = 65535;
        }
        // Each protocol that the caller named is looked up on its own. The names match because the
        // list was split from the lower-cased text.
        for (const auto &[name, protocol] : {std::pair{"tcp", 1}, std::pair{"udp", 2}}) {
            if (ZUVLCSzListFind(protocols, name) < 0) {
                continue;
            }
            int *inUse = nullptr;
            int count = 0;
            if (ZUVOServiceUsedPortRangeGet(&inUse, &count, static_cast<int>(low), static_cast<int>(high),
                                            protocol) != 0) {
                return -1;
            }
            // This call receives the in-use array before the scan, so the loop below sees the
            // entries as the call left them.
            const int web = ZUVOServiceWebPortsGet(skip, services.p, inUse, count, static_cast<int>(low),
                                                   static_cast<int>(high), protocol);
            // The verdict is worked out first, then the array is freed, and only then are failure
            // and conflict returned, so neither exit leaks it.
            bool used = web > 0;
            for (int j = 0; !used && j < count; ++j) {
                used = inUse[j] != 0;
            }
            std::free(inUse);
            if (web < 0) {
                return -1;
            }
            if (used) {
                return 1;
            }
        }
    }
    return 0;
}

} // namespace

int ZUVOServiceIsPortConflict(const char *szSkip, const char *szPorts, const char *szProtocols, int checks,
                              ZUVO_SERVICE_CONF_PORT **ppList)
{
    if (szSkip == nullptr || szPorts == nullptr || szProtocols == nullptr || ppList == nullptr || checks < 1 ||
        checks > 31) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        Log(LOG_ERR, "%s:%d Invalid Argument!!", __FILE_NAME__, __LINE__);
        return -1;
    }
    // The lower-cased text goes into a buffer of its own, which is why the cast on the constant
    // input is acceptable. CheckKnown still gets the original, since it lowers its own copy.
    char lower[1024];
    if (ZUVLCStrCaseLower(const_cast<char *>(szProtocols), nullptr, lower, sizeof lower) == nullptr) {
        return -1;
    }
    ListHolder skip, ports, protocols;
    // Evaluation stops at the first list that cannot be made; the holders release those already
    // built.
    if ((skip.p = SplitList(szSkip)) == nullptr || (ports.p = SplitList(szPorts)) == nullptr ||
        (protocols.p = SplitList(lower)) == nullptr) {
        return -1;
    }
    // A hit does not end the sequence: later checks still run so that their collisions reach
    // *ppList too. A failure does end it and outweighs a conflict found earlier. The negative
    // result is returned before the OR, which would otherwise mix it into the answer.
    int conflict = 0;
    if ((checks & kCheckRules) != 0) {
        const int r = CheckRules(skip.p, szPorts, ppList);
        if (r < 0) {
            return -1;
        }
        conflict |= r;
    }
    if ((checks & kCheckKnown) != 0) {
        const int r = CheckKnown(skip.p, szPorts, szProtocols, ppList);
        if (r < 0) {
            return -1;
        }
        conflict |= r;
    }
    if ((checks & kCheckSettings) != 0) {
        // This runs after the two checks above because it merges the list they filled into its own
        // set and replaces it.
        const int r = CheckSettings(skip.p, szPorts, ppList);
        if (r < 0) {
            return -1;
        }
        conflict |= r;
    }
    if ((checks & kCheckInUse) != 0) {
        const int r = CheckInUse(skip.p, ports.p, protocols.p);
        if (r < 0) {
            return -1;
        }
        conflict |= r;
    }
    return conflict;
}
