// A space map document: read into space records, which are then freed.
#include "fuzz/fuzz_target.h"
#include "zuvostorage/space.h"

int zuvo::fuzz::SpaceMap(const uint8_t *data, size_t size)
{
    std::string file = std::string(kWorkDir) + "/space_mapping.xml";
    WriteInput(file, data, size);
    SPACE_INFO *list = nullptr;
    ZUVOSpaceMapFileParse(file.c_str(), &list);
    ZUVOSpaceInfoListFree(list);
    return 0;
}
