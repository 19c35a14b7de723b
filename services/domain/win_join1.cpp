// Joins the SMB server to a Windows domain (an Active Directory join first, then an NT4-style one) or takes it
// out of one for a workgroup (mode 0). The files a join changes are copied first and put back when a later
// step fails; progress and the first error go to the domain state file. Returns 0 when complete; -1.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "services/domain/domain_internal.h"
#include "services/domain/domain_list_internal.h"
#include "zuvocore/proc.h"
#include "zuvocore/unicode.h"
#include "zuvoservices/domain.h"
#include "zuvoservices/net.h"
#include "zuvoshares/group.h"
#include "zuvoshares/user.h"

using namespace zuvo::services::domain;
using zuvo::platform::Log;

namespace {

constexpr char kFunc[] = "ZUVOWinJoin1";
constexpr char kSource[] = "wins_join1";
constexpr char kError[] = "Error System.";

constexpr char kSmbConfBak[] = "/usr/zuvo/etc/smb.conf.bak";
constexpr char kWorkgroupBak[] = "/usr/zuvo/etc/private/workgroup.bak";
constexpr char kGroupMember[] = "/usr/zuvo/etc/private/domain_group_member";
constexpr char kGroupMemberBak[] = "/usr/zuvo/etc/private/domain_group_member.bak";
constexpr char kUserList[] = "/usr/zuvo/etc/private/domain_user";
constexpr char kUserListBak[] = "/usr/zuvo/etc/private/domain_user.bak";
constexpr char kGroupList[] = "/usr/zuvo/etc/private/domain_group";
constexpr char kGroupListBak[] = "/usr/zuvo/etc/private/domain_group.bak";
constexpr char kKrb5Bak[] = "/etc/krb5.conf.bak";
constexpr char kNsswitch[] = "/etc/nsswitch.conf";
constexpr char kNsswitchBak[] = "/etc/nsswitch.conf.bak";
constexpr char kCannotConnect[] = "/usr/zuvo/etc/private/.cannot_connect_to_dc";
constexpr char kDcTest[] = "/usr/zuvo/bin/zuvodctest";
constexpr char kSambaScript[] = "/usr/zuvo/etc/rc.d/S80samba.sh";

// Characters a workgroup name may not hold.
constexpr char kBadWorkgroupChars[] = ";=\"><*+:\\|?,[]/";

bool Exists(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0;
}

void State(const char *text)
{
    ZUVOWinState1Set(kFunc, text);
}

// "cp -f" of one file; the argument vector keeps the paths out of any shell.
bool Backup(const char *from, const char *to)
{
    const int status = RunTool("/bin/cp", {"-f", from, to}, nullptr);
    if (status != 0) {
        const std::string line = std::string("/bin/cp -f \"") + from + "\" \"" + to + "\" > /dev/null 2>&1";
        Log(LOG_ERR, "run system [%s] failed! return value is [%d]\n", line.c_str(), status);
        return false;
    }
    return true;
}

// Puts backup over live when there is one, else removes live.
void RestoreOrRemove(const char *backup, const char *live)
{
    if (Exists(backup)) {
        ::rename(backup, live);
    } else {
        ::unlink(live);
    }
}

// restoreSwitch: the leave had changed the name-service switch, which goes back with smb.conf so that
// winbind is not dropped while the server stays a member.
int RollBack(bool startService, bool restoreSwitch = false)
{
    Log(LOG_ERR, "%s(%d), Restore", kFunc, __LINE__);
    if (Exists(kSmbConfBak)) {
        ::rename(kSmbConfBak, kSmbConf);
    }
    // A join writes krb5.conf before it can fail; the realm of a failed join must not stay in force.
    RestoreOrRemove(kKrb5Bak, kKrb5Conf);
    if (restoreSwitch && Exists(kNsswitchBak)) {
        ::rename(kNsswitchBak, kNsswitch);
    }
    RestoreOrRemove(kWorkgroupBak, kWorkgroupFile);
    RestoreOrRemove(kUserListBak, kUserList);
    RestoreOrRemove(kGroupListBak, kGroupList);
    if (startService) {
        WINISambaServiceSet(1);
    }
    return -1;
}

// A detached child that runs the appliance's controller test after a failed join; nobody waits for it.
void StartDcTest(const ZUVO_WIN_JOIN_INFO &work)
{
    const int forked = ZUVLCProcForkNoWaitChild();
    if (forked != 0) {
        return;
    }
    ::setsid();
    RunTool(kDcTest, {work.szNetBIOS, work.szFQDN}, nullptr);
    _exit(0);
}

// Ends a running list builder by its pid file: its whole process group, since it forks a child per domain.
// A pid file that names no running builder is not signalled.
void EndBuilder(const char *pidFile)
{
    const pid_t pid = BuilderPidFileGet(pidFile);
    if (pid > 0) {
        ::kill(-pid, SIGTERM);
        int status = 0;
        // Only a builder that is the caller's own child can be reaped; any other pid fails at once.
        ::waitpid(pid, &status, 0);
    }
    ::unlink(pidFile);
}

// The rebuild after a join, in a detached child: winbind is given five seconds to come up.
void StartListRebuild()
{
    const int forked = ZUVLCProcForkNoWaitChild();
    if (forked < 0) {
        Log(LOG_ERR, "%s:%d fork process to get domain user/group info fail", kSource, __LINE__);
        return;
    }
    if (forked > 0) {
        return;
    }
    ::setsid();
    int tries = 0;
    while (ZUVLCProcIsProcAlive("winbindd") != 1) {
        if (++tries == 5) {
            Log(LOG_ERR, "%s:%d waitting winbindd start error", kSource, __LINE__);
            break;
        }
        zuvo::platform::Sleep(1);
    }
    ZUVOGroupDomainListRefresh(1);
    ZUVOUserDomainListRefresh(1);
    Log(LOG_ERR, "%s:%d backup tdb", kSource, __LINE__);
    RunTool(kSambaScript, {"bkptdb"}, nullptr);
    _exit(0);
}

// The text of one of the request's fixed fields, which holds no NUL when the caller filled it to its end.
template <size_t N> std::string Field(const char (&field)[N])
{
    return std::string(field, ::strnlen(field, N));
}

// Upper-cases a text given by the caller into buf (the caller's text, cut, when that fails).
void UpperInto(const std::string &text, char *buf, int cbBuf)
{
    const int len = ZUVLCUnicodeUTF8StrUpper(text.c_str(), buf, cbBuf);
    if (len < 0 || len >= cbBuf) {
        Log(LOG_ERR, "%s(%d) ZUVLCUnicodeUTF8StrUpper error:%x\n", kFunc, __LINE__, ZUVLCErrGet());
        CopyCut(text, buf, cbBuf);
    }
}

} // namespace

int ZUVOWinJoin1(const ZUVO_WIN_JOIN_INFO *pInfo)
{
    State("start");
    if (pInfo == nullptr) {
        Log(LOG_ERR, "%s(%d) bad parameters", kFunc, __LINE__);
        State(kError);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char oldName[256] = {};
    int fOldDomain = 0;
    if (WINIQuery1(oldName, sizeof oldName, &fOldDomain, nullptr) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get domain info.", kSource, __LINE__);
        return -1;
    }
    char oldSid[1024] = {};
    const int fOldSidKnown = fOldDomain != 0 && ZUVOWinDomSidGet(oldSid, sizeof oldSid) == 1 ? 1 : 0;

    // A control character in a name would start a line of settings of its own in smb.conf or krb5.conf; it
    // is refused before any file is touched.
    if (pInfo->szDomain == nullptr || pInfo->szUser == nullptr || pInfo->szPass == nullptr ||
        HasControlChar(pInfo->szDomain) || HasControlChar(pInfo->szUser) ||
        HasControlChar(Field(pInfo->szDCServer).c_str()) || HasControlChar(Field(pInfo->szFQDN).c_str()) ||
        HasControlChar(Field(pInfo->szNetBIOS).c_str())) {
        Log(LOG_ERR, "%s(%d) bad parameters", kFunc, __LINE__);
        State(kError);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char domain[1024] = {};
    const int len = ZUVLCUnicodeUTF8StrUpper(pInfo->szDomain, domain, sizeof domain);
    if (len < 0 || len >= static_cast<int>(sizeof domain)) {
        if (len >= 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        }
        Log(LOG_ERR, "%s(%d) ZUVLCUnicodeUTF8StrUpper error:%x\n", kFunc, __LINE__, ZUVLCErrGet());
        State(kError);
        return -1;
    }
    // The bare account: after a "DOMAIN\" prefix, before an "@realm" suffix.
    std::string user = pInfo->szUser;
    if (const size_t slash = user.find('\\'); slash != std::string::npos) {
        user.erase(0, slash + 1);
    }
    user = user.substr(0, user.find('@'));

    ZUVO_WIN_JOIN_INFO work{};
    work.iMode = pInfo->iMode;
    work.blKeepService = pInfo->blKeepService;
    work.szDomain = domain;
    work.szUser = user.data();
    work.szPass = pInfo->szPass;
    CopyCut(Field(pInfo->szDCServer), work.szDCServer, sizeof work.szDCServer);
    if (pInfo->szFQDN[0] != '\0') {
        UpperInto(Field(pInfo->szFQDN), work.szFQDN, sizeof work.szFQDN);
    }
    if (pInfo->szNetBIOS[0] != '\0') {
        UpperInto(Field(pInfo->szNetBIOS), work.szNetBIOS, sizeof work.szNetBIOS);
    }

    // A value that ends in a backslash would take the next line of smb.conf's [global] into it, whichever
    // key the rewrite puts there: the controller list, and for a join the DNS and NetBIOS names (either of
    // which the domain may become), are refused before any file is touched, as a leave refuses such a
    // workgroup.
    if (EndsInLineJoin(work.szDCServer) || (work.iMode != 0 && (EndsInLineJoin(domain) || EndsInLineJoin(work.szFQDN) ||
                                                                EndsInLineJoin(work.szNetBIOS)))) {
        Log(LOG_ERR, "%s(%d) bad parameters", kFunc, __LINE__);
        State(kError);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }

    for (const char *path :
         {kSmbConfBak, kWorkgroupBak, kUserListBak, kGroupListBak, kLastJoinInfo, kKrb5Bak, kNsswitchBak}) {
        ::unlink(path);
    }
    if (!Backup(kSmbConf, kSmbConfBak) || (Exists(kWorkgroupFile) && !Backup(kWorkgroupFile, kWorkgroupBak)) ||
        (Exists(kGroupMember) && !Backup(kGroupMember, kGroupMemberBak)) ||
        (Exists(kKrb5Conf) && !Backup(kKrb5Conf, kKrb5Bak)) ||
        (work.iMode == 0 && Exists(kNsswitch) && !Backup(kNsswitch, kNsswitchBak))) {
        Log(LOG_ERR, "%s(%d) backup files failed\n", kFunc, __LINE__);
        State(kError);
        return -1;
    }

    if (work.iMode == 0) {
        // A given NetBIOS name is the workgroup that smb.conf receives.
        if (std::strpbrk(domain, kBadWorkgroupChars) != nullptr ||
            std::strpbrk(work.szNetBIOS, kBadWorkgroupChars) != nullptr) {
            Log(LOG_ERR, "%s(%d) bad parameters\n", kFunc, __LINE__);
            State("Invalid workgroup name.");
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        if (work.blKeepService == 0 && WINISambaServiceSet(0) != 1) {
            Log(LOG_ERR, "%s(%d) win network error:%x", kFunc, __LINE__, ZUVLCErrGet());
            State(kError);
            return -1;
        }
        if (ZUVOWinNsswitchSet(0) != 0) {
            Log(LOG_ERR, "%s(%d) modify nsswitch failed", kFunc, __LINE__);
            State(kError);
            return RollBack(true);
        }
        if (ErrWINISmbConfModify1(&work, 0, 0) != 0) {
            Log(LOG_ERR, "%s(%d) modify smb failed:%x", kFunc, __LINE__, ZUVLCErrGet());
            State(kError);
            return RollBack(true, true);
        }
    } else {
        Log(LOG_ERR, "%s:%d specify domain name=%s", kSource, __LINE__, domain);
        if (std::strchr(domain, '.') == nullptr && work.szNetBIOS[0] == '\0') {
            CopyCut(domain, work.szNetBIOS, sizeof work.szNetBIOS);
        }
        bool joined = false;
        const char *dcKey = "ads:dc_name";
        const char *timeKey = "ads:mtime";
        if (WINIAdsJoin(&work) == 0) {
            joined = true;
        } else if (WININt4Join(&work) == 0) {
            joined = true;
            dcKey = "rpc:desthost";
            timeKey = "rpc:mtime";
        }
        if (joined) {
            char dc[256] = {};
            if (ZUVOWinDomainDCGet(dcKey, timeKey, dc, sizeof dc) == 1 && ZUVLNetIsConnected(dc, 445, 5) != 1) {
                Log(LOG_ERR, "%s:%d 445/tcp for DC [%s] is unreachable. Please check your network or firewall settings.",
                    kSource, __LINE__, dc);
                State("445/tcp is unreachable for DC. Please check the network and firewall settings.");
                joined = false;
            }
        }
        if (!joined) {
            StartDcTest(work);
            return RollBack(false);
        }
        if (WINISambaServiceSet(0) != 1) {
            Log(LOG_ERR, "%s(%d) stop samba service failed\n", kFunc, __LINE__);
            State(kError);
            return RollBack(false);
        }
        zuvo::platform::Sleep(1);
        if (ZUVOWinNsswitchSet(1) != 0) {
            Log(LOG_ERR, "%s(%d) modify nsswitch failed\n", kFunc, __LINE__);
            State(kError);
            return RollBack(true);
        }
    }

    if (work.blKeepService == 0 && WINISambaServiceSet(1) != 1) {
        Log(LOG_ERR, "%s(%d) ZuvoWinNetwork fail", kFunc, __LINE__);
        State(kError);
        return RollBack(true);
    }
    if (work.iMode == 1) {
        ZUVOWinSetWbinfoAuthUser(work.szDomain, work.szUser, work.szPass);
        EndBuilder(kListKinds[0].pidFile);
        EndBuilder(kListKinds[1].pidFile);
        ::unlink(kDomainList);
        RemoveByPrefix(".db.domain_user");
        RemoveByPrefix(".db.domain_group");
        ZUVOWinTrustDomainInfoRefresh();
        StartListRebuild();
    }
    ::unlink(kCannotConnect);
    WINIDirsvsNotify(oldName, oldSid, fOldDomain, fOldSidKnown);
    if (ZUVOWinSetDomainJoined(work.iMode) != 0) {
        Log(LOG_ERR, "%s:%d Failed to save domain info." ZUVLC_ERR_FMT, kSource, __LINE__, ZUVLC_ERR_ARGS);
    }
    State("success");
    return 0;
}
