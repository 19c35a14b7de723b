// Encodes one FIS directory entry into its big-endian flash form, field by field.
#include <cstring>

#include "platform/mtd.h"
#include "updater/updater_lib/mtd/mtd.h"

void ZUVOMTDFISEntryEncode(const ZUVO_MTD_FIS_ENTRY *pEntry, unsigned char *pRaw)
{
    using zuvo::platform::StoreBe32;
    std::memset(pRaw, 0, ZUVO_FIS_NAME_SIZE);
    std::memcpy(pRaw, pEntry->name, strnlen(pEntry->name, ZUVO_FIS_NAME_SIZE - 1));
    StoreBe32(pRaw + 16, pEntry->flash_base);
    StoreBe32(pRaw + 20, pEntry->mem_base);
    StoreBe32(pRaw + 24, pEntry->size);
    StoreBe32(pRaw + 28, pEntry->entry_point);
    StoreBe32(pRaw + 32, pEntry->data_length);
    std::memcpy(pRaw + 36, pEntry->rest, sizeof pEntry->rest);
}
