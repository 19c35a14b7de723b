// A section file ("smb.conf" and the like): the section readers for the names the file itself holds, then a
// value rewrite, a section rewrite, a removal and an append. The section of the first name is read from the
// file's lines and from its whole text alike.
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/section/section_internal.h"
#include "fuzz/fuzz_target.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"

int zuvo::fuzz::SectionFile(const uint8_t *data, size_t size)
{
    std::string file = std::string(kWorkDir) + "/sections";
    WriteInput(file, data, size);
    const char *path = file.c_str();
    ZUVLSZLIST *names = ZUVLCSzListAlloc(0);
    int count = ZUVLCFileEnumSection(path, &names);
    std::string first = count > 0 ? ZUVLCSzListGet(names, 0) : "global";
    ZUVLCSzListFree(names);

    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(0);
    ZUVLCFileGetSection(path, first.c_str(), &hash);
    ZUVLCSzHashFree(hash);
    // The reader of the text read at once must find the pairs the reader of the lines finds; it aborts when not.
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    Pairs fromLines;
    Pairs fromText;
    const auto into = [](Pairs &pairs) {
        return [&pairs](std::string_view key, std::string_view value) {
            pairs.emplace_back(key, value);
            return zuvo::core::file::Step::kNext;
        };
    };
    if (zuvo::core::section::ForEachPairOfSection(path, first.c_str(), into(fromLines)) != 0 ||
        zuvo::core::section::ForEachPairOfSectionInText(std::string_view(reinterpret_cast<const char *>(data), size),
                                                        first.c_str(), into(fromText)) != 0 ||
        fromLines != fromText) {
        std::abort();
    }
    char value[32];
    ZUVLCFileGetSectionValue(path, first.c_str(), "path", value, sizeof value);

    ZUVLCFileSetSectionValue(path, first.c_str(), "path", "/volume1/public", "%s = %s\n");
    ZUVLSZHASH *pairs = ZUVLCSzHashAlloc(0);
    ZUVLCSzHashSetValue(&pairs, "comment", "shared");
    ZUVLCFileSetSection(path, first.c_str(), "renamed", pairs, "\t%s = %s\n");
    ZUVLCFileAddSection(path, "added", pairs, nullptr);
    ZUVLCFileRemoveSection(path, "renamed");
    ZUVLCSzHashFree(pairs);
    return 0;
}
