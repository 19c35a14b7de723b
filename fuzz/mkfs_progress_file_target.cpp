// The progress file of a running mkfs.
#include "fuzz/fuzz_target.h"
#include "zuvostorage/fs_util.h"

int zuvo::fuzz::MkfsProgressFile(const uint8_t *data, size_t size)
{
    WriteInput("/tmp/mkfs.progress.vg1.volume_1", data, size);
    unsigned long long done = 0;
    unsigned long long total = 0;
    ZUVOFSMkfsStatusGet("/dev/vg1/volume_1", &done, &total);
    return 0;
}
