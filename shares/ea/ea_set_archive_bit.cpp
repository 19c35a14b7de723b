#include <fcntl.h>
#include <unistd.h>

#include "platform/meta_kernel.h"
#include "shares/ea/ea_internal.h"

// Sets the DOS archive attribute of szPath, so that Windows backups see the file as changed.
// Returns the result of the kernel's fcntl command; -1 when the file does not open.
extern "C" int EASetArchiveBit(const char *szPath)
{
    if (szPath == nullptr) {
        return -1;
    }
    zuvo::core::UniqueFd fd(::open(szPath, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return -1;
    }
    return zuvo::platform::DosAttrFcntl(fd.get(), zuvo::platform::kFcntlDosSetArchive);
}
