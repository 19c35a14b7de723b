#include <cstdlib>

#include "zuvocore/str.h"

// Frees a string of ZUVLCStrGet or ZUVLCStrSet; NULL accepted.
void ZUVLCStrFree(char *str)
{
    std::free(str);
}
