// Splits a stored passwd line (name:password:uid:gid:gecos:home:shell) into a passwd record in the caller's
// growable block. Returns 0; -1 with 0x0D00, 0x4000 (not seven fields, a bad id), 0x1A00 (empty name) or
// 0x0200.
#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares::user;

int ZUVOUserDBUnpack(const char *szLine, struct passwd **ppPw, size_t *pcb)
{
    if (szLine == nullptr || ppPw == nullptr || pcb == nullptr || (*ppPw != nullptr && *pcb == 0)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char *fields[7];
    void *block = *ppPw;
    const bool split = SplitLine(szLine, ':', 7, sizeof(struct passwd), &block, pcb, fields);
    *ppPw = static_cast<struct passwd *>(block);
    if (!split) {
        return -1;
    }
    if (fields[0][0] == '\0') {
        ZUVLC_ERR_SET(ZUVO_ERR_USER_NAME_EMPTY);
        return -1;
    }
    uint32_t uid = 0;
    uint32_t gid = 0;
    if (!ParseId(fields[2], &uid) || !ParseId(fields[3], &gid)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return -1;
    }
    struct passwd *pw = *ppPw;
    pw->pw_name = fields[0];
    pw->pw_passwd = fields[1];
    pw->pw_uid = uid;
    pw->pw_gid = gid;
    pw->pw_gecos = fields[4];
    pw->pw_dir = fields[5];
    pw->pw_shell = fields[6];
    return 0;
}
