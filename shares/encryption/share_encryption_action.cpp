// The actions on an encrypted share: lock, mount, writing, checking and exporting its key file, moving the key
// file to a new share name and taking the encryption away. The key never reaches a command line or a log line:
// the tools get it and the wrapping passphrases on their standard input.
#include <cstdio>
#include <cstdlib>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "shares/encryption/encryption_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/plugin.h"
#include "zuvoshares/share_lookup.h"

using namespace zuvo::shares::enc;
using zuvo::platform::Log;

namespace {

constexpr int kErrUnknownAction = 0x8000;

int ShareEncPluginArgsSet(int phase, ZUVO_SHARE_ENC_PLUGIN_CTX *pCtx)
{
    if (pCtx == nullptr || pCtx->plugin.initialised != 1) {
        return -1;
    }
    if (pCtx->pEnc == nullptr || pCtx->pEnc->szName[0] == '\0' || pCtx->szSharePath[0] == '\0') {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    const char *szAction = pCtx->action == ZUVO_SHARE_ENC_LOCK    ? "encrypt"
                           : pCtx->action == ZUVO_SHARE_ENC_MOUNT ? "decrypt"
                                                                  : nullptr;
    if (szAction == nullptr) {
        return -1;
    }
    if (ZUVOPluginSetArg(&pCtx->plugin, "SHARE_NAME", pCtx->pEnc->szName) != 0 ||
        ZUVOPluginSetArg(&pCtx->plugin, "SHARE_PATH", pCtx->szSharePath) != 0 ||
        ZUVOPluginSetArg(&pCtx->plugin, "ENC_ACTION", szAction) != 0 ||
        ZUVOPluginSetArgInt(&pCtx->plugin, "RESULT", pCtx->result) != 0) {
        return -1;
    }
    return ZUVOPluginAction(phase, &pCtx->plugin);
}

int ActionRun(int action, ZUVOSHAREENC *pEnc)
{
    switch (action) {
    case ZUVO_SHARE_ENC_LOCK:
        return ShareEncLock(pEnc);
    case ZUVO_SHARE_ENC_MOUNT:
        return ShareEncMount(pEnc);
    case ZUVO_SHARE_ENC_KEY_WRAP:
        return KeyWrapMode(pEnc, pEnc->mode);
    case ZUVO_SHARE_ENC_KEY_VERIFY:
        return KeyVerifyMode(pEnc, pEnc->mode);
    case ZUVO_SHARE_ENC_KEY_EXPORT:
        return ShareEncKeyExport(pEnc);
    case ZUVO_SHARE_ENC_PATH_GET:
        return ZUVOShareEncryptionPathGet(pEnc);
    case ZUVO_SHARE_ENC_KEY_REWRAP:
        return ShareEncKeyRewrap(pEnc);
    case ZUVO_SHARE_ENC_KEY_REMOVE:
        return EncryptionRemove(pEnc, false);
    case ZUVO_SHARE_ENC_DATA_REMOVE:
        return EncryptionRemove(pEnc, true);
    default:
        Log(LOG_ERR, "%s:%d Unknown action: %d", kSource, __LINE__, action);
        ZUVLCErrSetEx(kErrUnknownAction, kSource, __LINE__);
        return -1;
    }
}

} // namespace

int ZUVOShareEncryptionAction(int action, ZUVOSHAREENC *pEnc)
{
    ZUVLCErrSet(0);
    if (pEnc == nullptr) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    // Every action but the lower-folder one puts the name into a path of the key folder or of "/tmp", and the
    // plug-ins of a lock or mount get it too: a text that is no share name goes no further.
    if (action != ZUVO_SHARE_ENC_PATH_GET && action >= ZUVO_SHARE_ENC_LOCK && action <= ZUVO_SHARE_ENC_DATA_REMOVE &&
        pEnc->szName[0] != '\0' && !NameUsable(pEnc->szName)) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    if (action != ZUVO_SHARE_ENC_LOCK && action != ZUVO_SHARE_ENC_MOUNT) {
        return ActionRun(action, pEnc);
    }
    zuvo::core::UniqueMalloc<ZUVO_SHARE_ENC_PLUGIN_CTX> ctx(
        static_cast<ZUVO_SHARE_ENC_PLUGIN_CTX *>(std::calloc(1, sizeof(ZUVO_SHARE_ENC_PLUGIN_CTX))));
    if (!ctx) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    ctx->action = action;
    ctx->pEnc = pEnc;
    if (pEnc->pShare != nullptr && pEnc->pShare->szPath != nullptr && pEnc->pShare->szPath[0] != '\0') {
        std::snprintf(ctx->szSharePath, sizeof ctx->szSharePath, "%s", pEnc->pShare->szPath);
    } else {
        ZUVOSHARE *pShare = nullptr;
        if (ZUVOShareGet(pEnc->szName, &pShare) != 0) {
            Log(LOG_ERR, "%s:%d ZUVOShareGet(%s) failed, zuvoerr=0x%04X", kSource, __LINE__, pEnc->szName,
                ZUVLCErrGet());
            ZUVOShareFree(pShare);
            return -1;
        }
        std::snprintf(ctx->szSharePath, sizeof ctx->szSharePath, "%s", SharePathOf(pShare));
        ZUVOShareFree(pShare);
    }
    if (ZUVOPluginInit("share", "share_encryption_action", &ctx->plugin) != 0) {
        Log(LOG_ERR, "%s:%d Fail to do plugin init[0x%04X %s:%d]", kSource, __LINE__, ZUVLCErrGet(), ZUVLCErrGetFile(),
            ZUVLCErrGetLine());
        return -1;
    }
    if (ShareEncPluginArgsSet(ZUVO_PLUGIN_PHASE_PRE, ctx.get()) != 0) {
        Log(LOG_ERR, "%s:%d Fail to execute share plugin (PRE)", kSource, __LINE__);
    }
    int rc = ActionRun(action, pEnc);
    const int savedCode = ZUVLCErrGet();
    const char *savedFile = ZUVLCErrGetFile();
    const int savedLine = ZUVLCErrGetLine();
    ctx->result = rc;
    if (ShareEncPluginArgsSet(ZUVO_PLUGIN_PHASE_POST, ctx.get()) != 0) {
        Log(LOG_ERR, "%s:%d Fail to execute share plugin (POST)", kSource, __LINE__);
    }
    if (ZUVOPluginExit(&ctx->plugin) != 0) {
        Log(LOG_ERR, "%s:%d Fail to do plugin exit[0x%04X %s:%d]", kSource, __LINE__, ZUVLCErrGet(), ZUVLCErrGetFile(),
            ZUVLCErrGetLine());
    }
    ZUVLCErrSetEx(savedCode, savedFile, savedLine);
    return rc;
}
