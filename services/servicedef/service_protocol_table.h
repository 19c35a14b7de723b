// The protocol table of the service definitions, in the order their names are written.
#pragma once

namespace zuvo::services::servicedef {

struct ProtocolRow {
    int bits;
    const char *name;
};
inline constexpr ProtocolRow kProtocols[] = {{1, "tcp"}, {2, "udp"}};
inline constexpr int kProtocolCount = 2;

} // namespace zuvo::services::servicedef
