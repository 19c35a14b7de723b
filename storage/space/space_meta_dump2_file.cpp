// Writes the space meta status file whole from a list. The new content goes through a temporary file that
// replaces the old one only once every byte of it is written, so a full /tmp never leaves a cut file.
#include <string>
#include <sys/stat.h>

#include "core/file/file_internal.h"
#include "storage/space/space_meta_internal.h"

namespace {

// A description is the user's own text: a line break in it would write sections and keys of its own.
std::string DescriptionLine(const char *szDesc)
{
    std::string line(szDesc, strnlen(szDesc, sizeof(SPACE_META::szDesc)));
    for (char &c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return line;
}

std::string FieldText(const char *sz, size_t cb)
{
    return std::string(sz, strnlen(sz, cb));
}

}  // namespace

extern "C" int ZUVOSpaceMetaDump2File(const SPACE_META *pList)
{
    using zuvo::storage::detail::kSpaceMetaFile;
    return zuvo::core::file::GuardAlloc(-1, [&] {
        std::string text;
        for (const SPACE_META *p = pList; p != nullptr; p = p->pNext) {
            text += "[";
            text += FieldText(p->szPath, sizeof p->szPath);
            text += "]\n";
            text += "\t desc=\"" + DescriptionLine(p->szDesc) + "\"\n";
            text += "\t reuse_space_id=\"" + FieldText(p->szReuseSpaceId, sizeof p->szReuseSpaceId) + "\"\n";
        }
        struct stat st;
        // A link planted in its place lends the new file nothing: only a real old file passes on owner and mode.
        bool exists = lstat(kSpaceMetaFile, &st) == 0 && S_ISREG(st.st_mode);
        zuvo::core::file::SafeRewrite rewrite;
        if (rewrite.Begin(kSpaceMetaFile, exists ? &st : nullptr) != 0 || rewrite.Write(text) != 0 ||
            rewrite.Commit() != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d failed to write space meta file [%s], errno=%m", __FILE_NAME__,
                                __LINE__, kSpaceMetaFile);
            return -1;
        }
        return 0;
    });
}
