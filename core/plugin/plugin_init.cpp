// Fills the handle with the scripts of event that fit module: those of "/usr/libexec/<event>" and then of
// "/usr/local/libexec/<event>" whose declared interface version has the module's major number and a minor
// number not above the module's. 0; -1 (logged). The caller's error code is kept.
#include <cstdio>
#include <sys/stat.h>

#include "core/plugin/plugin_internal.h"
#include "zuvocore/proc.h"
#include "zuvocore/stat.h"
#include "zuvocore/str.h"

namespace {

using zuvo::core::plugin::Module;

// Asks the script which interface version it was written for. The script runs through an argument vector
// (its path is data, never shell text) and, like every plug-in run, for at most ZUVO_PLUGIN_TIMEOUT_SEC
// seconds, so a script that hangs cannot block every change of its module.
bool VersionFits(const char *szPath, const Module &module)
{
    char *argv[] = {const_cast<char *>(szPath), const_cast<char *>("--sdk-mod-ver"), nullptr};
    char *output = nullptr;
    ZUVLPROCOPT opt{};
    opt.ulSecTimeout = ZUVO_PLUGIN_TIMEOUT_SEC;
    opt.pszOutput = &output;
    ZUVLCErrSet(0);
    int rc = ZUVLCProcExecArgvEx(szPath, argv, &opt);
    zuvo::core::UniqueMalloc<char> holder(output);
    if (ZUVLCErrGet() == ZUVLC_ERR_TIMEOUT) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Plugin version check timed out: %s", __FILE_NAME__, __LINE__, szPath);
        return false;
    }
    if (rc < 0 || output == nullptr) {
        return false;
    }
    char line[1024] = {};
    std::snprintf(line, sizeof line, "%.*s", static_cast<int>(std::strcspn(output, "\n")), output);
    ZUVLCStrTrimSpace(line, nullptr);
    int major = 0;
    int minor = 0;
    char extra = 0;
    if (std::sscanf(line, "%d.%d%c", &major, &minor, &extra) != 2) {
        return false;
    }
    return major == module.major && minor <= module.minor;
}

// Adds the fitting scripts of one folder. A folder that does not exist holds no scripts.
bool CollectScripts(const char *szDir, const Module &module, ZUVLSZLIST **ppScripts)
{
    struct stat st;
    if (::stat(szDir, &st) != 0 && errno == ENOENT) {
        return true;
    }
    struct ListHolder {
        ZUVLSZLIST *p;
        ~ListHolder() { ZUVLCSzListFree(p); }
    } names{ZUVLCSzListAlloc(1024)};
    if (names.p == nullptr) {
        return false;
    }
    if (ZUVLCFileEnumDir(szDir, nullptr, &names.p, ZUVLC_ENUM_FILE) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Plugin file enum fail!:%s" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, szDir,
                            ZUVLC_ERR_ARGS);
        return false;
    }
    const ZUVLSZLIST *pNames = names.p;
    for (int i = 0; i < pNames->nItem; ++i) {
        char path[4095];
        int n = std::snprintf(path, sizeof path, "%s/%s", szDir, ZUVLCSzListGet(pNames, i));
        if (n < 0 || static_cast<size_t>(n) >= sizeof path || !VersionFits(path, module)) {
            continue;
        }
        if (ZUVLCSzListPush(ppScripts, path) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

int ZUVOPluginInit(const char *module, const char *event, ZUVOPLUGIN *pPlugin)
{
    ZUVO_PLUGIN_KEEP_ERROR_CODE();
    if (pPlugin == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        zuvo::platform::Log(LOG_ERR, "%s:%d Plugin init Failed (module %s envent %s) " ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, module ? module : "(null)", event ? event : "(null)", ZUVLC_ERR_ARGS);
        return -1;
    }
    *pPlugin = ZUVOPLUGIN{};
    bool ok = false;
    do {
        if (module == nullptr || event == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            break;
        }
        pPlugin->pScripts = ZUVLCSzListAlloc(1024);
        pPlugin->pArgs = ZUVLCSzHashAlloc(1024);
        if (pPlugin->pScripts == nullptr || pPlugin->pArgs == nullptr) {
            break;
        }
        const Module *pModule = zuvo::core::plugin::FindModule(module);
        if (pModule == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
            break;
        }
        ok = true;
        for (const char *root : zuvo::core::plugin::kScriptRoots) {
            char dir[4096];
            int n = std::snprintf(dir, sizeof dir, "%s/%s", root, event);
            if (n < 0 || static_cast<size_t>(n) >= sizeof dir) {
                ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
                ok = false;
                break;
            }
            if (!CollectScripts(dir, *pModule, &pPlugin->pScripts)) {
                ok = false;
                break;
            }
        }
    } while (false);
    if (!ok) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Plugin init Failed (module %s envent %s) " ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, module ? module : "(null)", event ? event : "(null)", ZUVLC_ERR_ARGS);
        ZUVLCSzListFree(pPlugin->pScripts);
        ZUVLCSzHashFree(pPlugin->pArgs);
        *pPlugin = ZUVOPLUGIN{};
        return -1;
    }
    pPlugin->initialised = 1;
    return 0;
}
