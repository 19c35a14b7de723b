// Starts reading the entries of an exports file with the built-in reader; a file that cannot be read has
// no entries.
#include <fstream>
#include <sstream>

#include "services/nfs/nfs_internal.h"

namespace zuvo::services::nfs {

ReaderState &Reader()
{
    static ReaderState state;
    return state;
}

} // namespace zuvo::services::nfs

void ZUVONFSExportentSet(const char *szFile, const char *szMode)
{
    (void)szMode;
    auto &reader = zuvo::services::nfs::Reader();
    reader.entries.clear();
    reader.next = 0;
    if (szFile == nullptr) {
        return;
    }
    std::ifstream in(szFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    reader.entries = zuvo::services::nfs::ParseExports(text.str());
}
