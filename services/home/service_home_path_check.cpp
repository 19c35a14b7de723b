#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvocore/szhash.h"
#include "zuvoservices/home.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/user.h"

namespace {

constexpr size_t kMaxPath = 4095;
constexpr size_t kMaxComponents = 6;

struct UserHolder {
    ZUVOUSER *p = nullptr;
    ~UserHolder()
    {
        if (p != nullptr) {
            ZUVOUserFree(p);
        }
    }
};

struct HashHolder {
    ZUVLSZHASH *p = nullptr;
    ~HashHolder() { ZUVLCSzHashFree(p); }
};

// A whole decimal number, as a "%d%c" scan that reads exactly one item accepts it.
bool WholeNumber(const std::string &text)
{
    int number = 0;
    char extra = 0;
    return std::sscanf(text.c_str(), "%d%c", &number, &extra) == 1;
}

// Where the homes folder lies. Takes the components it used off the front; true when they name the homes
// folder. -1 in *pFailed for a failed share lookup.
bool HomesFolder(std::vector<std::string> *pParts, int checkShare, int *pFailed)
{
    std::vector<std::string> &parts = *pParts;
    auto take = [&](size_t n) {
        std::string joined;
        for (size_t i = 0; i < n && !parts.empty(); ++i) {
            joined += "/" + parts.front();
            parts.erase(parts.begin());
        }
        return joined;
    };
    bool usb = parts[0].compare(0, 9, "volumeUSB") == 0;
    if (parts[0].compare(0, 6, "volume") != 0) {
        // The folder itself, not a sibling whose name merely begins like it.
        return take(3) == ZUVO_SERVICE_HOMES_LINK;
    }
    if (!checkShare) {
        take(usb ? 2 : 1);
        return !parts.empty() && take(1) == "/homes";
    }
    ZUVOSHARE *share = nullptr;
    if (ZUVOShareGet("homes", &share) != 0) {
        ZUVOShareFree(share);
        if (ZUVLCErrGet() == ZUVO_ERR_SHARE_NOT_FOUND) {
            take(usb ? 3 : 2);
            return false;
        }
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVOShareGet() failed! " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        *pFailed = 1;
        return false;
    }
    std::string sharePath = share->szPath;
    ZUVOShareFree(share);
    return take(usb ? 3 : 2) == sharePath;
}

// The user and the canonical home path named by the user folder and what follows it. False when the folder
// breaks the rules of a domain or directory home.
bool UserOfFolder(const std::vector<std::string> &parts, int *pKind, std::string *pUser, std::string *pHome)
{
    const std::string &folder = parts[0];
    bool domain = folder.compare(0, 4, "@DH-") == 0;
    bool ldap = folder.compare(0, 4, "@LH-") == 0;
    if (!domain && !ldap) {
        *pKind = ZUVO_HOME_USER_LOCAL;
        *pUser = folder;
        *pHome = std::string(ZUVO_SERVICE_HOMES_LINK) + "/" + folder;
        return true;
    }
    std::string domainName = folder.substr(folder.find('-') + 1);
    if (domainName.empty() || parts.size() < 3 || !WholeNumber(parts[1])) {
        return false;
    }
    const std::string &leaf = parts[2];
    size_t dash = leaf.rfind('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 >= leaf.size() || !WholeNumber(leaf.substr(dash + 1))) {
        return false;
    }
    std::string name = leaf.substr(0, dash);
    *pKind = domain ? ZUVO_HOME_USER_DOMAIN : ZUVO_HOME_USER_LDAP;
    *pUser = domain ? domainName + "\\" + name : name + "@" + domainName;
    *pHome = std::string(ZUVO_SERVICE_HOMES_LINK) + "/" + folder + "/" + parts[1] + "/" + leaf;
    return true;
}

} // namespace

// Decides whether szPath lies in a user's home folder: below "/var/services/homes", or below "homes" of a
// volume (with checkShare, the "homes" share's own folder, and homes switched on), in the folder of a local
// user or in the three-level folder of a domain or directory user; with checkUser the user must exist and
// have that home. The user, the home path and the checks' findings go into the result block.
// Returns 1 a home path; 0 not; -1 on failure (0x0D00 for bad arguments, logged).
extern "C" int ZUVOServiceHomePathCheck(const char *szPath, int checkShare, int checkUser,
                                        ZUVO_SERVICE_HOME_CHECK_RESULT **ppResult)
{
    ZUVLC_CHECK_ARG_TEXT(nullptr != szPath, "((void *)0) != szPath", -1);
    ZUVLC_CHECK_ARG_TEXT('/' == *szPath, "'/' == *szPath", -1);
    ZUVLC_CHECK_ARG_TEXT(nullptr != ppResult, "NULL != ppResult", -1);
    if (std::strlen(szPath) >= kMaxPath) {
        errno = ENAMETOOLONG;
        zuvo::platform::Log(LOG_ERR, "%s:%d Input length larget than ZUVO_MAXPATH! (errno=%m)", __FILE_NAME__,
                            __LINE__);
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to tokenize %s! " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, szPath,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    std::vector<std::string> parts;
    for (std::string_view rest(szPath); !rest.empty() && parts.size() < kMaxComponents;) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (!part.empty()) {
            parts.emplace_back(part);
        }
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    if (parts.size() < 3) {
        return 0;
    }
    int failed = 0;
    bool homePath = HomesFolder(&parts, checkShare, &failed);
    if (failed) {
        return -1;
    }
    if (parts.empty()) {
        return 0;
    }
    int kind = 0;
    std::string user;
    std::string home;
    if (!UserOfFolder(parts, &kind, &user, &home)) {
        return 0;
    }
    HashHolder hash;
    hash.p = ZUVLCSzHashAlloc(0);
    if (hash.p == nullptr || ZUVLCSzHashSetValue(&hash.p, "user name", user.c_str()) < 0 ||
        ZUVLCSzHashSetValue(&hash.p, "home path", home.c_str()) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to allocate config hash!" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    if (ZUVOServiceHomeCheckResultAlloc(ppResult, hash.p) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to allocate check result!" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    ZUVO_SERVICE_HOME_CHECK_RESULT *result = *ppResult;
    result->checkShare = checkShare;
    result->checkUser = checkUser;
    result->nameKind = kind;
    result->homeEnabled = ZUVOServiceUserHomeIsEnabled(kind, nullptr);
    result->expired = 0;
    int answer = homePath ? 1 : 0;
    if (checkShare && result->homeEnabled != 1) {
        answer = 0;
    }
    if (checkUser) {
        UserHolder account;
        if (ZUVOUserGet(result->szUserName, &account.p) != 0) {
            return ZUVLCErrGet() == ZUVO_ERR_USER_NOT_FOUND ? 0 : -1;
        }
        if (ZUVOUserCheckExpired(account.p->expireDay) == 1) {
            result->expired = 1;
        }
        if (account.p->szHome == nullptr || std::strcmp(account.p->szHome, result->szHomePath) != 0) {
            answer = 0;
        }
    }
    return answer;
}
