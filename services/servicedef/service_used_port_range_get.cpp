// A new zeroed array of high - low + 1 ports at *ppPorts holding the distinct local ports in use between low
// and high (TCP for protocol 1, else UDP); *pCount is their number (0 when the lookup fails). Returns 0; -1
// with 0x0D00 or 0x0200.
#include <cstdlib>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvoservices/net.h"
#include "zuvoservices/servicedef.h"

int ZUVOServiceUsedPortRangeGet(int **ppPorts, int *pCount, int low, int high, int protocol)
{
    if (ppPorts == nullptr || pCount == nullptr || low < 0 || high < low) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const int n = high - low + 1;
    int *ports = static_cast<int *>(std::calloc(static_cast<size_t>(n), sizeof(int)));
    if (ports == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        zuvo::platform::Log(LOG_ERR, "%s:%d out of memory!!", __FILE_NAME__, __LINE__);
        return -1;
    }
    int count = n;
    if (ZUVLNetGetPortUsedInRange(ports, &count, low, high, protocol == 1 ? 1 : 2) != 0) {
        count = 0;
    }
    *ppPorts = ports;
    *pCount = count;
    return 0;
}
