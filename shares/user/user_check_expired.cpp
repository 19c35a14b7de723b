// Tells whether an account with this expiry day has expired: from local midnight at the end of the day, in
// the appliance's zone ("/etc/TZ"), daylight saving time included. Returns 1 expired, 0 not (also for a
// negative day, which never expires).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "zuvoshares/user.h"

namespace {

// The zone of "/etc/TZ" as TZ for the holder's life; the process's own TZ comes back afterwards, since the
// rest of the process (log time stamps among it) must not change zone because an account was checked.
class ApplianceZone {
public:
    ApplianceZone()
    {
        if (const char *old = std::getenv("TZ")) {
            saved_ = old;
        }
        if (!Set()) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to set environment variable: TZ", __FILE_NAME__, __LINE__);
        }
        ::tzset();
    }
    ApplianceZone(const ApplianceZone &) = delete;
    ApplianceZone &operator=(const ApplianceZone &) = delete;
    ~ApplianceZone()
    {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    static bool Set()
    {
        zuvo::core::UniqueFile fp(std::fopen("/etc/TZ", "re"));
        if (!fp) {
            return false;
        }
        char zone[129];
        const size_t n = std::fread(zone, 1, sizeof zone - 1, fp.get());
        zone[n] = '\0';
        std::string text(zone);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return ::setenv("TZ", text.c_str(), 1) == 0;
    }

    std::optional<std::string> saved_;
};

} // namespace

int ZUVOUserCheckExpired(int32_t expireDay)
{
    if (expireDay < 0) {
        return 0;
    }
    ApplianceZone zone;
    const time_t now = std::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    const long long end = (static_cast<long long>(expireDay) + 1) * 86400 + ::timezone -
                          3600LL * ::daylight * (local.tm_isdst > 0 ? 1 : 0);
    return static_cast<long long>(now) >= end ? 1 : 0;
}
