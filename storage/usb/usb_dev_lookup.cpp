// The names of a vendor and of one of its products from the id database "/usr/zuvo/etc.defaults/usb.map": a
// vendor line begins with the id as four hexadecimal digits, and the product lines that follow it begin with
// a tab and the product's id. Returns 0 once the vendor is found (the product's name written only when it is
// listed) or for the root hubs' vendor 0x1D6B, which is never looked up; -1 when the vendor is not there
// (0x2000), the file cannot be opened (0x0900) or for bad buffers (0x0D00).
#include <cstdio>
#include <string_view>
#include <strings.h>

#include "core/internal.h"
#include "storage/usb/usb_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/usb.h"

namespace {

constexpr int kRootHubVendor = 0x1D6B;

std::string_view Trimmed(std::string_view text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) {
        return {};
    }
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

void CopyName(char *buf, int cb, std::string_view name)
{
    if (cb > 0) {
        zuvo::storage::detail::CopyField(buf, static_cast<size_t>(cb), Trimmed(name));
    }
}

} // namespace

extern "C" int ZUVOUSBDevLookup(int vendor, char *szVendor, int cbVendor, int product, char *szProduct, int cbProduct)
{
    using namespace zuvo::storage::detail;
    if (szVendor == nullptr || szProduct == nullptr || cbVendor < 0 || cbProduct < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (vendor == kRootHubVendor) {
        return 0;
    }
    zuvo::core::UniqueFile fp(std::fopen(kUsbMap, "re"));
    if (!fp) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    // An id outside four hex digits is in no line of the file.
    if (vendor < 0 || vendor > 0xFFFF) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        return -1;
    }
    char vendorId[8];
    std::snprintf(vendorId, sizeof(vendorId), "%04lx", static_cast<unsigned long>(vendor));
    char productId[8] = "";
    if (product >= 0 && product <= 0xFFFF) {
        std::snprintf(productId, sizeof(productId), "\t%04lx", static_cast<unsigned long>(product));
    }
    LineBuffer line;
    ssize_t n;
    while ((n = line.Read(fp.get())) >= 0) {
        std::string_view text(line.get(), static_cast<size_t>(n));
        if (text.size() >= 4 && strncasecmp(text.data(), vendorId, 4) == 0) {
            break;
        }
    }
    if (n < 0) {
        ZUVLC_ERR_SET(std::ferror(fp.get()) ? ZUVLC_ERR_READ : ZUVLC_ERR_NOT_FOUND);
        return -1;
    }
    CopyName(szVendor, cbVendor, std::string_view(line.get(), static_cast<size_t>(n)).substr(4));
    while ((n = line.Read(fp.get())) >= 0) {
        std::string_view text(line.get(), static_cast<size_t>(n));
        if (text.empty() || text[0] != '\t') {
            break;
        }
        if (productId[0] != '\0' && text.size() >= 5 && strncasecmp(text.data(), productId, 5) == 0) {
            CopyName(szProduct, cbProduct, text.substr(5));
            break;
        }
    }
    return 0;
}
