// Sends an event to the power micro-controller. With the serial line its command bytes go out on
// "/dev/ttyS1" (two events wait first, as the controller needs); else the event is passed to the BIOS device
// with the first min(len, 127) characters of szText, no more than the text holds. A negative len sends
// nothing.
// Returns on the serial path 0, or -1 (logged) when the port cannot be opened, set up or written; on the
// device path the request's result, -1 when the device cannot be opened; -1 for a length without text.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <syslog.h>
#include <unistd.h>

#include "platform/bios_power.h"
#include "scheduler/backends/backend_zuvoautopower.h"
#include "zuvostorage/port.h"

namespace {

struct EventRecord {
    int32_t code;
    int32_t len;
    char text[128];
};
static_assert(sizeof(EventRecord) == sizeof(zuvo::platform::BiosEventRecord));

// The command bytes of an event, and the pause in milliseconds before them.
std::string_view SerialBytes(int code, unsigned *pPauseMs)
{
    struct Entry {
        int code;
        std::string_view bytes;
    };
    static constexpr Entry kTable[] = {
        {0x4002, "4"}, {0x4003, "5"},   {0x5100, "B"},   {0x5101, "@"},   {0x5102, "A"}, {0x5200, "8"},
        {0x5201, ":"}, {0x5202, ";"},   {0x5203, "7"},   {0x5204, "9"},   {0x5205, "LA1"}, {0x5206, "LA2"},
        {0x5207, "LA3"}, {0x5301, "3"}, {0x5302, "2"},   {0x5400, "1"},   {0x5500, "q"}, {0x5600, "p"},
        {0x5700, "s"}, {0x5701, "r"},   {0x5800, "u"},   {0x5801, "t"},
    };
    *pPauseMs = code == 0x5301 ? 1200 : code == 0x5302 ? 600 : 0;
    for (const Entry &e : kTable) {
        if (e.code == code) {
            return e.bytes;
        }
    }
    int high = code & 0xFF00;
    if (high == 0x0800 || high == 0x1000) {
        return "8";
    }
    if (high == 0x0900 || high == 0x1100) {
        return ";";
    }
    return std::string_view("\0", 1);
}

int SendSerial(int code)
{
    unsigned pauseMs = 0;
    std::string_view bytes = SerialBytes(code, &pauseMs);
    if (pauseMs > 0) {
        zuvo::platform::SleepMs(pauseMs);
    }
    zuvo::core::UniqueFd fd(open("/dev/ttyS1", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        int err = errno;
        zuvo::platform::Log(LOG_ERR, "open uart2 error, error=(%d)%s", err, std::strerror(err));
        return -1;
    }
    if (UART2Setup(fd.get()) < 0) {
        return -1;
    }
    if (write(fd.get(), bytes.data(), bytes.size()) <= 0) {
        int err = errno;
        zuvo::platform::Log(LOG_ERR, "write to uart2 error, error=(%d)%s", err, std::strerror(err));
        return -1;
    }
    return 0;
}

} // namespace

int ZUVOHWEventSend(int code, int len, const char *szText)
{
    if (len != 0 && szText == nullptr) {
        return -1;
    }
    if (len < 0) {
        return 0;
    }
    if (UART2Supported()) {
        return SendSerial(code);
    }
    EventRecord record{};
    record.code = code;
    record.len = len;
    if (szText != nullptr) {
        size_t n = strnlen(szText, len < 127 ? static_cast<size_t>(len) : 127);
        std::memcpy(record.text, szText, n);
    }
    zuvo::core::UniqueFd fd(ZUVOBiosDevOpen());
    if (!fd) {
        return -1;
    }
    return zuvo::platform::BiosPowerRequest(fd.get(), zuvo::platform::kBiosEventSend, &record);
}
