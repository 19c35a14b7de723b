// Makes a new cleared rule with an empty 1024-byte port buffer at *ppRule, which must be empty. Returns 0;
// -1 with 0x0D00 or 0x0200.
#include <cstdlib>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/firewall.h"

using zuvo::platform::Log;

// The caller owns the result and frees it with ZUVOFirewallRuleListFree, which releases szPorts
// before the rule. The buffer comes from calloc, so BuildRule may realloc it.
int ZUVOFirewallBufRuleInit(ZUVO_FW_RULES **ppRule)
{
    if (ppRule == nullptr || *ppRule != nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        Log(LOG_ERR, "%s:%d Bad parameters" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    // Zeroed memory leaves next NULL, so a fresh rule is already a complete list of one.
    auto *rule = static_cast<ZUVO_FW_RULES *>(std::calloc(1, sizeof(ZUVO_FW_RULES)));
    if (rule == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        Log(LOG_ERR, "%s:%d Fail to allocate ZUVO_FW_RULES structure" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            ZUVLC_ERR_ARGS);
        return -1;
    }
    // Being zeroed, the buffer reads as an empty string. It holds 1023 characters plus the
    // terminator; longer text needs the buffer grown first.
    rule->szPorts = static_cast<char *>(std::calloc(1, 1024));
    if (rule->szPorts == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        Log(LOG_ERR, "%s:%d Failed to allocate memory." ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        std::free(rule);
        *ppRule = nullptr;
        return -1;
    }
    *ppRule = rule;
    return 0;
}
