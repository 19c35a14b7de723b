// A space build file of a living builder (this process): read into build records, which are then freed.
#include <string>
#include <unistd.h>

#include "fuzz/fuzz_target.h"
#include "zuvostorage/space.h"

int zuvo::fuzz::SpaceBuildFile(const uint8_t *data, size_t size)
{
    std::string file = "/tmp/space/space_building_" + std::to_string(getpid()) + "_1";
    WriteInput(file, data, size);
    SPACE_BUILD_OBJ *list = nullptr;
    ZUVOSpaceBuildFileGet(&list);
    ZUVOSpaceBuildFileObjectListFree(list);
    unlink(file.c_str());
    return 0;
}
