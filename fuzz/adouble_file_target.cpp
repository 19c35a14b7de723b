// A "._" AppleDouble file as a FAT disk or an old side file holds it: the conversion into a file for FAT
// (name checks first) and into a resource side file, each into a fresh output.
#include "fuzz/fuzz_target.h"
#include "zuvoshares/ea.h"

int zuvo::fuzz::AdoubleFile(const uint8_t *data, size_t size)
{
    std::string file = std::string(kWorkDir) + "/._adouble";
    std::string fat = std::string(kWorkDir) + "/._fat";
    std::string resource = std::string(kWorkDir) + "/resource";
    WriteInput(file, data, size);
    WriteInput(fat, nullptr, 0);
    EACopyAdoubleV2(file.c_str(), fat.c_str(), 0);
    EACopyAdoubleV2(file.c_str(), resource.c_str(), 1);
    return 0;
}
