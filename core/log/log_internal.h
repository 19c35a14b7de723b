// Internals of the event log shared by its functions.
#pragma once

#include <string>
#include <string_view>

namespace zuvo::core::log {

// The event-text cache is process-wide; the fuzz target empties it between inputs.
void EventTextCacheReset();

// Control characters (a newline, say) in what goes into a record would let a share name or a user name start
// a forged record at the daemon: each becomes a blank.
inline std::string WithoutControls(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return out;
}

} // namespace zuvo::core::log
