// Writes one service into its definition file: checks the request and the section, refuses ports that
// another service claims (the check runs before any file is touched), adds or updates the section (area bit
// 4), checks the firewall rules (bit 1), hands the ports to the router (bit 2) and, for operation 2, makes
// the firewall and router pick the change up. A definition file that this call created is removed again when
// a later step fails. Returns 0; -1.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/proc.h"
#include "zuvocore/stat.h"
#include "zuvocore/szhash.h"
#include "zuvoservices/firewall.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;
using zuvo::platform::Log;

namespace {

bool HasLineBreak(const char *text)
{
    return std::strpbrk(text, "\r\n") != nullptr;
}

// The request's file name names a file of the directory, and every text the file will hold stays on its
// own line: a name with '/' (or "." and "..") would write outside the directory, a line break would add keys
// or sections of its own.
bool SafeTexts(const ZUVO_SERVICE_CONF_SET_REQ *pReq, const ZUVO_SERVICE_CONF_SECTION *pSection)
{
    // The view is built up to the terminator, so this function may run only after ValidRequest has
    // found one in each field.
    const std::string_view file = pReq->szFile;
    if (file == "." || file == ".." || file.find('/') != std::string_view::npos || HasLineBreak(pReq->szFile)) {
        return false;
    }
    // Both names matter: szService selects the section to read and goes to the conflict check and
    // the router tool, while szName is the section name that is written.
    if (!IsServiceName(pReq->szService) || !IsServiceName(pSection->szName)) {
        return false;
    }
    for (const char *text : {pSection->szTitle, pSection->szTitleKeySection, pSection->szTitleKey, pSection->szDesc,
                             pSection->szDescKeySection, pSection->szDescKey}) {
        if (HasLineBreak(text)) {
            return false;
        }
    }
    return true;
}

// Every port of the list is one the reader takes back: a larger number would make the whole section
// unreadable, and the service would drop out of every list that reads the file.
bool PortsReadable(const ZUVO_SERVICE_CONF_PORT *pList)
{
    for (const ZUVO_SERVICE_CONF_PORT *p = pList; p != nullptr; p = p->next) {
        // lastPort counts only for a range, so a leftover value in a single-port node does not
        // reject the request. An empty list passes, which the optional source ports rely on.
        if (p->firstPort > 65535 || (p->range != 0 && p->lastPort > 65535)) {
            return false;
        }
    }
    return true;
}

// Tells whether a fixed-size field holds its terminator within cb bytes. Without that, the string
// functions used later would read on into the neighbouring fields.
bool Bounded(const char *field, size_t cb)
{
    return std::memchr(field, '\0', cb) != nullptr;
}

// The order of the steps matters: pointers come before fields, and terminators before anything
// that reads a field as a string. SafeTexts comes last because it depends on both.
bool ValidRequest(const ZUVO_SERVICE_CONF_SET_REQ *pReq, const ZUVO_SERVICE_CONF_SECTION *pSection)
{
    if (pReq == nullptr || pSection == nullptr) {
        return false;
    }
    // Area, location and restartMask are sums of bits, so area 7 stands for 1, 2 and 4 together.
    // restartMask must be in range for operation 1 as well, because RouterSet reads its bit 2
    // whatever the operation is.
    if (pReq->operation < 1 || pReq->operation > 2 || pReq->restartMask < 1 || pReq->restartMask > 31 ||
        pReq->mode < 1 || pReq->mode > 3 || pReq->area < 1 || pReq->area > 31 || pReq->location < 1 ||
        pReq->location > 3) {
        return false;
    }
    if (!Bounded(pReq->szFile, sizeof pReq->szFile) || !Bounded(pReq->szService, sizeof pReq->szService) ||
        !Bounded(pSection->szName, sizeof pSection->szName) || !Bounded(pSection->szTitle, sizeof pSection->szTitle) ||
        !Bounded(pSection->szDesc, sizeof pSection->szDesc) ||
        !Bounded(pSection->szTitleKeySection, sizeof pSection->szTitleKeySection) ||
        !Bounded(pSection->szTitleKey, sizeof pSection->szTitleKey) ||
        !Bounded(pSection->szDescKeySection, sizeof pSection->szDescKeySection) ||
        !Bounded(pSection->szDescKey, sizeof pSection->szDescKey)) {
        return false;
    }
    // ZUVOServiceConfSectionGet refuses a section without title, description or destination ports,
    // so a request lacking one of them is turned away before it can be written. The user-interface
    // keys and the source ports may be absent.
    if (pReq->szFile[0] == '\0' || pReq->szService[0] == '\0' || pSection->pDstPorts == nullptr ||
        pSection->szName[0] == '\0' || pSection->szDesc[0] == '\0' || pSection->szTitle[0] == '\0') {
        return false;
    }
    if (!PortsReadable(pSection->pDstPorts) || !PortsReadable(pSection->pSrcPorts)) {
        return false;
    }
    return SafeTexts(pReq, pSection);
}

// The port value "ports/protocols" of a list. 0; -1.
int PortValue(const ZUVO_SERVICE_CONF_PORT *pList, std::string *pPorts, std::string *pProto)
{
    // A list whose text needs more than 1023 characters fails and is not cut short. With
    // five-digit ports, 170 of them take 850 digits and 169 commas, 1019 in all, and fit; 171 take
    // 1025 and do not.
    char ports[1024];
    char proto[1024];
    if (ZUVOServiceConfPortsToStr(pList, ports, sizeof ports, proto, sizeof proto) != 0) {
        return -1;
    }
    *pPorts = ports;
    *pProto = proto;
    return 0;
}

std::string Quoted(std::string_view value)
{
    return std::string("\"").append(value).append("\"");
}

int SetKey(ZUVLSZHASH **ppHash, const char *key, const std::string &value)
{
    if (ZUVLCSzHashSetValue(ppHash, key, Quoted(value).c_str()) < 0) {
        Log(LOG_ERR, "%s:%d Failed ot set %s into Hash", __FILE_NAME__, __LINE__, key);
        return -1;
    }
    return 0;
}

// Loads the keys the section already has and sets those of the request over them, so the table
// also carries keys this function does not know. *pCreated is set only when the file did not exist
// before.
int WriteFile(const ZUVO_SERVICE_CONF_SET_REQ *pReq, const ZUVO_SERVICE_CONF_SECTION *pSection,
              const std::string &dstValue, const std::string &srcValue, std::string *pCreated)
{
    HashHolder hash;
    hash.p = ZUVLCSzHashAlloc(1024);
    if (hash.p == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc memory", __FILE_NAME__, __LINE__);
        return -1;
    }
    // Bit 1 decides alone: locations 1 and 3 use kZuvoServicesDir, and location 2 uses
    // kLocalServicesDir.
    const char *dir = (pReq->location & 1) != 0 ? kZuvoServicesDir : kLocalServicesDir;
    const std::string path = std::string(dir) + "/" + pReq->szFile;
    if (!ZUVLCFileExist(path.c_str())) {
        // A failed mkdir is only logged; whether the file can be created is decided by the touch
        // that follows.
        if (ZUVLCProcExec("/bin/mkdir", "-p", dir, nullptr, nullptr) != 0) {
            Log(LOG_ERR, "%s:%d %s failed.(errno:%d/%m)", __FILE_NAME__, __LINE__,
                ("/bin/mkdir -p " + std::string(dir)).c_str(), errno);
        }
        // The path is handed to the caller right after the touch succeeds, before any later step
        // can fail, so that the caller knows which file to remove.
        if (ZUVLCFileTouch(path.c_str()) != 0) {
            Log(LOG_ERR, "%s:%d Failed to touch %s", __FILE_NAME__, __LINE__, path.c_str());
            return -1;
        }
        *pCreated = path;
    }
    // The count is taken before the request's keys go into the table. Zero therefore means that
    // the file has no such section yet, as with a file just created, and selects adding over
    // updating at the end.
    const int nKeys = ZUVLCFileGetSection(path.c_str(), pReq->szService, &hash.p);
    if (nKeys < 0) {
        Log(LOG_ERR, "%s:%d failed to get section(%s) from %s", __FILE_NAME__, __LINE__, pReq->szService,
            path.c_str());
        return -1;
    }
    // Only the exact value 1 is stored as "yes"; any other number becomes "no".
    if (SetKey(&hash.p, "port_forward", pSection->portForward == 1 ? "yes" : "no") != 0 ||
        SetKey(&hash.p, "desc", pSection->szDesc) != 0) {
        return -1;
    }
    // The pair is written only when both halves are given, in the form the section reader splits
    // again: "common" and "title" become "common:title".
    if (pSection->szDescKeySection[0] != '\0' && pSection->szDescKey[0] != '\0' &&
        SetKey(&hash.p, "desc_key", std::string(pSection->szDescKeySection) + ":" + pSection->szDescKey) != 0) {
        return -1;
    }
    if (SetKey(&hash.p, "title", pSection->szTitle) != 0) {
        return -1;
    }
    if (pSection->szTitleKeySection[0] != '\0' && pSection->szTitleKey[0] != '\0' &&
        SetKey(&hash.p, "title_key", std::string(pSection->szTitleKeySection) + ":" + pSection->szTitleKey) != 0) {
        return -1;
    }
    if (SetKey(&hash.p, "dst.ports", dstValue) != 0 ||
        (!srcValue.empty() && SetKey(&hash.p, "src.ports", srcValue) != 0)) {
        return -1;
    }
    // Modes 2 and 3 end here with success, without writing the table into the section.
    if (pReq->mode != 1) {
        return 0;
    }
    const int r = nKeys == 0 ? ZUVLCFileAddSection(path.c_str(), pSection->szName, hash.p, nullptr)
                             : ZUVLCFileSetSection(path.c_str(), pSection->szName, nullptr, hash.p, nullptr);
    return r < 0 ? -1 : 0;
}

// Hands the service's ports to the router tool and reads its answer. 0; -1.
int RouterSet(const ZUVO_SERVICE_CONF_SET_REQ *pReq, const std::string &dstPorts, const std::string &dstProto)
{
    // The tool gets its ranges with '-', while the definition file keeps ':'. "80,5000:6000"
    // becomes "80,5000-6000" in a copy, and the caller's text stays unchanged.
    std::string ports = dstPorts;
    for (char &c : ports) {
        if (c == ':') {
            c = '-';
        }
    }
    std::string service = pReq->szService;
    std::string proto = dstProto;
    std::string restart = (pReq->restartMask & 2) != 0 ? "yes" : "no";
    // This joined text serves only the log line. What runs is argv, where each argument is an
    // element of its own.
    const std::string command = std::string(kRouterTool) + " --set " + service + " " + ports + " " + proto + " " +
                                restart;
    // The elements point into the local strings above, which must stay alive and unchanged in
    // length until the call returns. The null at the end closes the array.
    char *argv[] = {const_cast<char *>(kRouterTool), const_cast<char *>("--set"), service.data(), ports.data(),
                    proto.data(), restart.data(), nullptr};
    char *output = nullptr;
    ZUVLPROCOPT opt{};
    opt.pszOutput = &output;
    const int status = ZUVLCProcExecArgvEx(kRouterTool, argv, &opt);
    // The output is copied and released at once, so none of the returns below has to free it. When
    // the tool wrote nothing the pointer is still null, which free accepts.
    const std::string text = output != nullptr ? output : "";
    std::free(output);
    if (status < 0) {
        Log(LOG_ERR, "%s:%d popen failed (%s)" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, command.c_str(),
            ZUVLC_ERR_ARGS);
        return -1;
    }
    // Silence from the tool counts as a failure even when it ran. errno is set by hand so that %m
    // in the log line has a fitting text.
    if (text.empty()) {
        errno = ENODATA;
        Log(LOG_ERR, "%s:%d get line failed: %m" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    // Only the first line counts; without a line feed, find returns npos and substr takes the
    // whole text. A carriage return at the end is dropped, so "Exceed max router rule\r" still
    // matches below.
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > 1022) {
        line.resize(1022);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // The comparison is exact, and any other first line is taken as success.
    if (line == "Exceed max router rule") {
        Log(LOG_ERR, "%s:%d Exceed max router rules!" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}

int Apply(const ZUVO_SERVICE_CONF_SET_REQ *pReq, const ZUVO_SERVICE_CONF_SECTION *pSection, std::string *pCreated)
{
    std::string dstPorts, dstProto;
    if (PortValue(pSection->pDstPorts, &dstPorts, &dstProto) != 0) {
        Log(LOG_ERR, "%s:%d Port to Str fail!" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    const std::string dstValue = dstPorts + "/" + dstProto;
    // An empty value tells WriteFile that there are no source ports to set.
    std::string srcValue;
    if (pSection->pSrcPorts != nullptr) {
        std::string srcPorts, srcProto;
        if (PortValue(pSection->pSrcPorts, &srcPorts, &srcProto) != 0) {
            return -1;
        }
        srcValue = srcPorts + "/" + srcProto;
    }
    ZUVO_SERVICE_CONF_PORT *collisions = nullptr;
    // The area bits double as the check bits: area 6 compares with the port-forwarding rules (2)
    // and the known services (4), while area 1 alone selects no comparison. The service's own name
    // is the skip list, so updating a service does not make it collide with itself. Only
    // destination ports are compared.
    const int conflict =
        ZUVOServiceIsPortConflict(pReq->szService, dstPorts.c_str(), dstProto.c_str(), pReq->area, &collisions);
    // Only the verdict is needed here. The list is released before the result is looked at because
    // a failed check may have filled it too.
    ZUVOServicePortListFree(collisions);
    if (conflict < 0) {
        return -1;
    }
    if (conflict > 0) {
        Log(LOG_ERR, "%s:%d Port conflict with existing ports! (port: %s)" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            dstValue.c_str(), ZUVLC_ERR_ARGS);
        return -1;
    }
    // The selected areas are handled in the order file, firewall, router, and the first failure
    // ends the call. Area 6, for instance, writes the file and then goes straight to the router.
    if ((pReq->area & 4) != 0 && WriteFile(pReq, pSection, dstValue, srcValue, pCreated) != 0) {
        return -1;
    }
    if ((pReq->area & 1) != 0 && ZUVOFirewallServCheckExist(pReq->szService) < 0) {
        return -1;
    }
    if ((pReq->area & 2) != 0 && RouterSet(pReq, dstPorts, dstProto) != 0) {
        return -1;
    }
    // A failed restart is logged but does not fail the call. The definition is in place by then,
    // and returning -1 would make the caller remove a file it had just created.
    if (pReq->operation == 2 && ZUVOServiceConfServRestart(pReq->restartMask) != 0) {
        Log(LOG_ERR, "%s:%d Restart service fail" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
    }
    return 0;
}

} // namespace

int ZUVOServiceConfSectionSet(const ZUVO_SERVICE_CONF_SET_REQ *pReq, const ZUVO_SERVICE_CONF_SECTION *pSection)
{
    if (!ValidRequest(pReq, pSection)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string created;
    if (Apply(pReq, pSection, &created) == 0) {
        return 0;
    }
    if (!created.empty()) {
        // unlink may change errno, so the value left by the step that failed is kept for the
        // caller.
        const int saved = errno;
        ::unlink(created.c_str());
        errno = saved;
    }
    return -1;
}
