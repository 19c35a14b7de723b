// Reads the rules of one network adapter from "<dir>/<adapter>.conf": the adapter's default policy and its
// rules in file order. A rule that cannot be read, or whose "SYS:" services no longer exist, is left out;
// an adapter without a file has policy 0 and no rules. Returns the number of rules with the record at
// *ppRules; -1 (nothing handed back).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "services/firewall/firewall_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvoservices/firewall.h"

using namespace zuvo::services::firewall;
using zuvo::platform::Log;

namespace {

// Kept apart from every real count, 0 included, so that a file with no usable rules still
// succeeds. ZUVOFirewallRuleGetByAdapter turns it into -1 for its callers.
constexpr int kFailed = -2; // the whole call fails

// One RULE section into a new rule; NULL when the rule is left out.
ZUVO_FW_RULES *BuildRule(const char *section, const ZUVLSZHASH *hash, ZUVO_FW_SERVICE *services)
{
    const char *ports = ZUVLCSzHashGetValue(hash, "ports");
    const char *enabled = ZUVLCSzHashGetValue(hash, "enabled");
    const char *source = ZUVLCSzHashGetValue(hash, "source");
    const char *protocol = ZUVLCSzHashGetValue(hash, "protocol");
    const char *allow = ZUVLCSzHashGetValue(hash, "allow");
    // All five keys are required. Checking them before the rule is allocated means these early
    // returns have nothing to free.
    if (ports == nullptr || enabled == nullptr || source == nullptr || protocol == nullptr || allow == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to get rule field", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    int id = 0;
    // "RULE_12" gives id 12. "RULE_x" passes the caller's four-letter prefix test but yields no
    // number, so the rule is left out.
    const int ret = std::sscanf(section, "RULE_%d", &id);
    if (ret != 1) {
        Log(LOG_ERR, "%s:%d Failed to parse id from '%s', ret = %d", __FILE_NAME__, __LINE__, section, ret);
        return nullptr;
    }
    ZUVO_FW_RULES *rule = nullptr;
    if (ZUVOFirewallBufRuleInit(&rule) != 0) {
        Log(LOG_ERR, "%s:%d Fail to init rule structure" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return nullptr;
    }
    // With only b known, "SYS:a,b" becomes "SYS:b"; a plain port list comes back as a copy. NULL
    // drops the whole rule, and any other result must be freed here.
    char *filtered = ZUVOFirewallRuleSysPortsFilter(ports, services);
    if (filtered == nullptr) {
        ZUVOFirewallRuleListFree(rule);
        return nullptr;
    }
    const size_t len = std::strlen(filtered);
    // A text of 1023 characters still fits the initial buffer; one of 1024 needs 1025 bytes. If
    // realloc fails, the old buffer still belongs to the rule and goes with it.
    if (len >= 1024) {
        char *grown = static_cast<char *>(std::realloc(rule->szPorts, len + 1));
        if (grown == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            Log(LOG_ERR, "%s:%d Failed to alloc memory" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
            std::free(filtered);
            ZUVOFirewallRuleListFree(rule);
            return nullptr;
        }
        rule->szPorts = grown;
    }
    std::memcpy(rule->szPorts, filtered, len + 1);
    std::free(filtered);
    rule->id = id;
    // Any nonzero number counts as enabled, while text without a leading number reads as 0. allow
    // keeps its number as it stands.
    rule->enabled = std::strtol(enabled, nullptr, 10) != 0 ? 1 : 0;
    rule->allow = static_cast<int>(std::strtol(allow, nullptr, 10));
    rule->protocol = static_cast<int>(std::strtol(protocol, nullptr, 10));
    // Zero, negative or non-numeric protocols become 1 (TCP); values above 3 pass through
    // unchanged.
    if (rule->protocol <= 0) {
        rule->protocol = 1;
    }
    CopyField(rule->szSource, sizeof rule->szSource, source);
    return rule;
}

// The sections of the file into the record. The number of rules, or kFailed.
int ReadSections(const char *path, ZUVO_FW_ADAPTER_RULES *record)
{
    ZUVO_FW_SERVICE *services = nullptr;
    // Enumerated once and shared by every rule of the file, so the list must outlive the loop.
    const int nServices = ZUVOFirewallServiceEnum(&services);
    if (nServices <= 0) {
        Log(LOG_ERR, "%s:%d Failed to enum services, ret=%d", __FILE_NAME__, __LINE__, nServices);
        return kFailed;
    }
    int count = 0;
    ZUVLSZLIST *sections = ZUVLCSzListAlloc(1024);
    ZUVLSZHASH *hash = nullptr;
    // Points at the link to fill next: first the record's pRules, then the next field of the last
    // rule kept. This keeps file order without walking the list, and a left-out rule does not move
    // it.
    ZUVO_FW_RULES **tail = &record->pRules;
    if (sections == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        Log(LOG_ERR, "%s:%d Failed to ZUVLCSzListAlloc, errno=0X%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        count = kFailed;
    } else if (ZUVLCFileEnumSection(path, &sections) < 0) {
        Log(LOG_ERR, "%s:%d Failed to ZUVLCFileEnumSection %s, errno=0X%X", __FILE_NAME__, __LINE__, path,
            ZUVLCErrGet());
        count = kFailed;
    }
    // The kFailed test must come first: it keeps a NULL sections from being dereferenced and lets
    // failures fall through to the shared cleanup.
    for (int i = 0; count != kFailed && i < sections->nItem; ++i) {
        const char *name = ZUVLCSzListGet(sections, i);
        if (hash == nullptr && (hash = ZUVLCSzHashAlloc(1024)) == nullptr) {
            Log(LOG_ERR, "%s:%d failed to ZUVLCSzHashAlloc, zuvo_error=[%X]", __FILE_NAME__, __LINE__,
                ZUVLCErrGet());
            count = kFailed;
            break;
        }
        // One hash serves all sections. Without clearing it, a "source" left from the previous
        // rule could stand in for one missing here and pass BuildRule's check.
        ZUVLCSzHashRemoveAll(hash);
        const int nFields = ZUVLCFileGetSection(path, name, &hash);
        if (nFields < 0) {
            Log(LOG_ERR, "%s:%d failed to ZUVLCFileGetSection, path: %s, section name: %s, nFields: %d, "
                         "zuvo_error=[%X]\n",
                __FILE_NAME__, __LINE__, path, name, nFields, ZUVLCErrGet());
            // An unreadable section costs only itself; the rules gathered so far stay.
            continue;
        }
        if (std::strncmp(name, "ADAPTER", 7) == 0) {
            // Without a policy key the record keeps its earlier value, 0 from calloc at first. If
            // several ADAPTER sections set one, the last wins.
            if (const char *policy = ZUVLCSzHashGetValue(hash, "policy")) {
                record->policy = static_cast<int>(std::strtol(policy, nullptr, 10));
            }
        } else if (std::strncmp(name, "RULE", 4) == 0) {
            if (ZUVO_FW_RULES *rule = BuildRule(name, hash, services)) {
                *tail = rule;
                tail = &rule->next;
                ++count;
            }
        } else {
            Log(LOG_ERR, "%s:%d unknown section name=[%s]", __FILE_NAME__, __LINE__, name);
        }
    }
    ZUVLCSzHashFree(hash);
    ZUVLCSzListFree(sections);
    // The rules hold their own copies of the service names, so the list can go before they are
    // used.
    ZUVOFirewallServiceListFree(services);
    return count;
}

} // namespace

// Writes *ppRules only on success; the caller then frees the record with ZUVOFirewallRuleFree,
// even when the count is 0.
int ZUVOFirewallRuleGetByAdapter(const char *szDir, const char *szAdapter, ZUVO_FW_ADAPTER_RULES **ppRules)
{
    if (szDir == nullptr || szAdapter == nullptr || ppRules == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    auto *record = static_cast<ZUVO_FW_ADAPTER_RULES *>(std::calloc(1, sizeof(ZUVO_FW_ADAPTER_RULES)));
    if (record == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to enum firewall info of %s, errno=0x%X", __FILE_NAME__, __LINE__, szAdapter,
            ZUVLC_ERR_OUT_OF_MEMORY);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    char path[256];
    int count = 0;
    // A cut path would name another adapter's file.
    if (std::snprintf(path, sizeof path, "%s/%s.conf", szDir, szAdapter) >= static_cast<int>(sizeof path)) {
        count = kFailed;
    } else if (::access(path, F_OK) == 0) {
        // Copied only when the file exists, so an adapter without one gets a record whose
        // szAdapter is empty.
        CopyField(record->szAdapter, sizeof record->szAdapter, szAdapter);
        count = ReadSections(path, record);
    }
    if (count == kFailed) {
        Log(LOG_ERR, "%s:%d Failed to enum firewall info of %s, errno=0x%X", __FILE_NAME__, __LINE__, szAdapter,
            ZUVLCErrGet());
        // Replaces the more specific error code, so it has to follow the log line that prints that
        // code.
        ZUVLC_ERR_SET(ZUVO_ERR_FIREWALL_RULES);
        // Also frees any rules already linked to the record before the failure.
        ZUVOFirewallRuleFree(record);
        return -1;
    }
    *ppRules = record;
    return count;
}
