#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/internal.h"
#include "zuvocore/err.h"
#include "zuvoshares/index.h"

namespace {

constexpr size_t kRecordSize = 500;
constexpr size_t kNameMax = 492;

} // namespace

// Sends the daemon one 500-byte record: the operation as a native 32-bit integer, then the share name
// (at most 492 characters, NUL-terminated, zero-filled), and reads its 32-bit answer.
// Returns 0; -1 (0xD100, 0x0D00, 0x0900 socket or connect, 0x0B00 short write, 0x0A00 short answer; a
// negative answer without a code of its own).
extern "C" int ZUVOIndexFindexNotify(const char *szShareName, int op)
{
    if (IndexSupportFlagsInit() != 1) {
        ZUVLC_ERR_SET(ZUVO_ERR_FINDEX_UNSUPPORTED);
        return -1;
    }
    if (szShareName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    unsigned char record[kRecordSize] = {};
    int32_t op32 = op;
    std::memcpy(record, &op32, sizeof(op32));
    std::memcpy(record + 4, szShareName, strnlen(szShareName, kNameMax));
    zuvo::core::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, ZUVO_FINDEX_SOCKET, sizeof(addr.sun_path) - 1);
    if (!fd || ::connect(fd.get(), reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    if (::write(fd.get(), record, sizeof(record)) != static_cast<ssize_t>(sizeof(record))) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    int32_t answer = 0;
    size_t got = 0;
    while (got < sizeof(answer)) {
        ssize_t n = ::read(fd.get(), reinterpret_cast<char *>(&answer) + got, sizeof(answer) - got);
        if (n <= 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            return -1;
        }
        got += static_cast<size_t>(n);
    }
    return answer < 0 ? -1 : 0;
}
