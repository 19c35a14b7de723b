// Copies the layer status file to "/etc/space/vspace_layer.conf", the only copy of the layer set that
// survives a restart. Returns 0 (also when there is no status file: nothing to copy, the archive stays), or
// -1 when the copy could not be made whole or the status file is not root's own (so that nothing another
// user planted survives a restart).
//
// The copy is written under a private name beside the archive, synced and renamed over it, so that a power
// cut or a full disk leaves either the old archive or the new one, never a cut one. Only an explicit deletion
// of the whole set removes the archive (ZUVOVirtualSpaceLayerDelete).
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "core/internal.h"
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceLayerArchive(void)
{
    using namespace zuvo::storage::detail;
    zuvo::core::UniqueFd from(LayerFileOpen(kLayerStatusFile, O_RDONLY, 0));
    if (!from) {
        return errno == ENOENT ? 0 : -1;
    }
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(from.get(), buf, sizeof buf)) != 0;) {
        if (n < 0 && errno != EINTR) {
            return -1;
        }
        text.append(buf, n > 0 ? static_cast<size_t>(n) : 0);
    }
    zuvo::core::SafeRewrite rewrite;
    return rewrite.Begin(kLayerArchiveFile, nullptr) == 0 && rewrite.Write(text) == 0 && rewrite.Commit() == 0 ? 0
                                                                                                                : -1;
}
