// The NFS exports files: the input as "/etc/exports" and "/etc/exports_map", the rules of a path read from
// each, and each file rewritten with that path's rules replaced, which writes every other entry again.
#include <cstdio>

#include "fuzz/fuzz_target.h"
#include "zuvoservices/nfs.h"

int zuvo::fuzz::ExportsFile(const uint8_t *data, size_t size)
{
    ZUVO_NFS_EXT_RULE rule{};
    ZUVO_NFS_EXT_CLIENT client{};
    std::snprintf(rule.szPath, sizeof rule.szPath, "/volume1/x");
    std::snprintf(client.szHost, sizeof client.szHost, "10.0.0.0/8");
    client.writable = 1;
    client.sys = 1;
    rule.pClients = &client;
    for (const char *file : {ZUVO_NFS_EXPORTS, ZUVO_NFS_EXPORTS_MAP}) {
        WriteInput(file, data, size);
        ZUVO_NFS_EXT_RULE *got = nullptr;
        if (ZUVONFSExtRuleGet(file, "/volume1/x", &got) == 1) {
            ZUVONFSExtRuleFree(got);
        }
        ZUVONFSExportsFileUpdate(file, "/volume1/x", &rule);
        ZUVONFSExportsFileUpdate(file, "/volume1/y", nullptr);
    }
    return 0;
}
