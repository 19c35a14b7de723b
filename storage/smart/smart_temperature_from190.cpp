// The temperature from attribute 190 of a value page; -1 when the page has none.
#include "storage/smart/smart_internal.h"
#include "zuvostorage/smart.h"

extern "C" int SmartTemperatureFrom190(const void *page)
{
    return zuvo::storage::detail::SmartTemperatureFromAttribute(page, 190);
}
