// What the NFS export functions share: the flavour table, the host check and the reader's state.
#pragma once

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "zuvocore/err.h"
#include "zuvoservices/nfs.h"

namespace zuvo::services::nfs {

// The flavours in the order they are written.
inline constexpr ZUVO_NFS_FLAVOUR kFlavours[] = {
    {"sys", 1}, {"krb5", 390003}, {"krb5i", 390004}, {"krb5p", 390005}};

// The longest client host written. The export tool writes each client into its table with every option
// spelled out (some 200 bytes of them), and it and the mount daemon read a client there as one word of at
// most 511 bytes: a longer one ends their reading, and no export from that line on is served. A host name
// has at most 253 bytes.
inline constexpr size_t kHostMax = 255;

// Whether a host holding '/' is one the export tool exports. The tool reads such a host as a network unless
// it is a netgroup ("@..."), a pattern (a '*', '?' or '[' before the '/') or a "gss/" flavour, and refuses a
// network that is not an address with a prefix length in range (0-32, 0-128 for IPv6) or an IPv4 dotted mask
// ("Invalid prefix", "Invalid IP address /etc"): that client is exported to nobody, and the reload fails. An
// empty prefix, which the tool reads as 0 (every host), is refused too.
inline bool SlashHostIsSafe(std::string_view host)
{
    const size_t slash = host.find('/');
    if (host.front() == '@' || host.substr(0, slash).find_first_of("*?[") != std::string_view::npos ||
        host.starts_with("gss/")) {
        return true;
    }
    const std::string address(host.substr(0, slash));
    const std::string mask(host.substr(slash + 1));
    unsigned char parsed[16];
    unsigned maxPrefix = 32;
    if (inet_pton(AF_INET, address.c_str(), parsed) != 1) {
        if (inet_pton(AF_INET6, address.c_str(), parsed) != 1) {
            return false;
        }
        maxPrefix = 128;
    }
    if (maxPrefix == 32 && mask.find('.') != std::string::npos) {
        return inet_pton(AF_INET, mask.c_str(), parsed) == 1;
    }
    if (mask.empty() || mask.size() > 3 ||
        !std::all_of(mask.begin(), mask.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    return static_cast<unsigned>(std::stoi(mask)) <= maxPrefix;
}

// A host that can stand before "(" in an exports line: not empty, not longer than kHostMax, and nothing that
// would end the client, start a comment or another line, or change what the NFS tools read. A leading '-'
// makes the export tool take the word for a default option list: it stops reading the file there, exporting
// none of the lines after it.
inline bool HostIsSafe(std::string_view host)
{
    if (host.empty() || host.size() > kHostMax || host.front() == '-') {
        return false;
    }
    if (host.find('/') != std::string_view::npos && !SlashHostIsSafe(host)) {
        return false;
    }
    for (unsigned char c : host) {
        if (c <= 0x20 || c == 0x7f || c == '(' || c == ')' || c == '"' || c == '#' || c == '\\' || c == ',') {
            return false;
        }
    }
    return true;
}

// A client of a rule record whose host can be written: ended within its field, and safe.
template <typename Client> bool ClientHostIsSafe(const Client &c)
{
    return strnlen(c.szHost, sizeof c.szHost) < sizeof c.szHost && HostIsSafe(c.szHost);
}

// One entry of an exports file as the built-in reader parsed it.
struct ParsedEntry {
    std::string host;
    std::string path;
    int flags = 0;
    int anonuid = 65534;
    int anongid = 65534;
    std::vector<int> squids; // pairs
    std::vector<int> sqgids;
    int fsid = 0;
    bool hasMountpoint = false;
    std::string mountpoint;
    int fslocmethod = 0;
    std::string fslocdata;
    bool hasUuid = false;
    std::string uuid;
    std::vector<const ZUVO_NFS_FLAVOUR *> flavours;
};

// Every entry (one per client) of the exports(5) text, in file order; lines that make no sense are left out.
std::vector<ParsedEntry> ParseExports(std::string_view text);

// The built-in reader's state: the entries of the file being read and the one last handed out, whose
// texts point into the entries.
struct ReaderState {
    std::vector<ParsedEntry> entries;
    size_t next = 0;
    ZUVO_EXPORTENT current{};
};
ReaderState &Reader();

// The export-table library's handle while it is open.
void *&LibraryHandle();

// One reading of an exports file through the export-table library, which is open only while it lasts.
class ExportReader {
public:
    ExportReader() = default;
    ExportReader(const ExportReader &) = delete;
    ExportReader &operator=(const ExportReader &) = delete;
    ~ExportReader()
    {
        if (end_ != nullptr) {
            end_();
            ZUVONFSDlClose();
        }
    }
    // Opens the library and starts reading szFile. 0; -1 (logged by ZUVONFSDlOpen).
    int Start(const char *szFile)
    {
        if (ZUVONFSDlOpen(&set_, &get_, &end_) != 0) {
            end_ = nullptr;
            return -1;
        }
        set_(szFile, "r");
        return 0;
    }
    // The next entry, or NULL at the end.
    const ZUVO_EXPORTENT *Next() { return get_(0, 1); }

private:
    ZUVO_NFS_SETEXPORTENT set_ = nullptr;
    ZUVO_NFS_GETEXPORTENT get_ = nullptr;
    ZUVO_NFS_ENDEXPORTENT end_ = nullptr;
};

// Copies the path and the common fields (host, writable, squash, sync) of every client of one rule form
// into a new record of the other form, keeping the client order; fill sets what only the target form has.
// The new record, or NULL when memory runs out (what was built is released with freeRule, 0x0200 set,
// recordFailed telling whether the record itself could not be had).
template <typename ToRule, typename ToClient, typename FromRule, typename Fill, typename FreeRule>
ToRule *CopyRule(const FromRule &from, Fill fill, FreeRule freeRule, bool &recordFailed)
{
    auto *to = static_cast<ToRule *>(std::calloc(1, sizeof(ToRule)));
    recordFailed = to == nullptr;
    if (to == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    std::memcpy(to->szPath, from.szPath, sizeof to->szPath);
    to->szPath[sizeof to->szPath - 1] = '\0';
    ToClient **ppTail = &to->pClients;
    for (auto *c = from.pClients; c != nullptr; c = c->next) {
        auto *pNew = static_cast<ToClient *>(std::calloc(1, sizeof(ToClient)));
        if (pNew == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            freeRule(to);
            return nullptr;
        }
        std::memcpy(pNew->szHost, c->szHost, sizeof pNew->szHost);
        pNew->szHost[sizeof pNew->szHost - 1] = '\0';
        pNew->writable = c->writable;
        pNew->squash = c->squash;
        pNew->sync = c->sync;
        fill(*pNew);
        *ppTail = pNew;
        ppTail = &pNew->next;
    }
    return to;
}

} // namespace zuvo::services::nfs
