// The temperature from attribute 194 of a value page; -1 when the page has none.
#include "storage/smart/smart_internal.h"
#include "zuvostorage/smart.h"

extern "C" int SmartTemperatureFrom194(const void *page)
{
    return zuvo::storage::detail::SmartTemperatureFromAttribute(page, 194);
}
