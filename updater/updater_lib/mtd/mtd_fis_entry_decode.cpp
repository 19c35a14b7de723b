// Decodes one FIS directory entry from its big-endian flash form, field by field.
#include <cstring>

#include "platform/mtd.h"
#include "updater/updater_lib/mtd/mtd.h"

void ZUVOMTDFISEntryDecode(const unsigned char *pRaw, ZUVO_MTD_FIS_ENTRY *pEntry)
{
    using zuvo::platform::LoadBe32;
    std::memcpy(pEntry->name, pRaw, ZUVO_FIS_NAME_SIZE);
    // Every user prints and compares the name as a C string.
    pEntry->name[ZUVO_FIS_NAME_SIZE - 1] = '\0';
    pEntry->flash_base = LoadBe32(pRaw + 16);
    pEntry->mem_base = LoadBe32(pRaw + 20);
    pEntry->size = LoadBe32(pRaw + 24);
    pEntry->entry_point = LoadBe32(pRaw + 28);
    pEntry->data_length = LoadBe32(pRaw + 32);
    std::memcpy(pEntry->rest, pRaw + 36, sizeof pEntry->rest);
}
