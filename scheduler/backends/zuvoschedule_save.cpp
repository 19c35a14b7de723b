// Writes the section of id from pTask, or removes it when pTask is NULL, in both files of the store: the new
// content is made in a private temporary file from the working copy (an empty one when the store is empty),
// then each file is replaced by the safe rewrite (a private file beside it, synced, renamed over it), the
// master first. Nothing is copied in place, so a crash leaves each file whole, old or new; a planted file or
// link under "/tmp" is never written through.
// Returns 1 when the store changed; 0 when there was no section to remove (no file touched); -1 with 0xD900
// (a working copy that others could have written), 0x0900, 0x0A00, 0x0B00, 0x2800 or the code of the failed
// conversion. A failure before the master was replaced leaves both files as they were.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include "core/file/file_internal.h"
#include "scheduler/backends/backend_zuvoschedule.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvosched/sched_convert.h"

using namespace zuvo::sched::store;
using zuvo::core::file::SafeRewrite;

namespace {

// The private file in which the new content is made; removed on every path.
class Scratch {
public:
    ~Scratch()
    {
        if (!path_.empty()) {
            unlink(path_.c_str());
        }
    }
    // Made holding the content of szFrom (nothing for NULL). 0; -1 with 0x0900, 0x0A00 or 0x0B00.
    int Make(const char *szFrom)
    {
        std::string tmpl = std::string(kWorkingCopy) + ".tmp." + std::to_string(getpid()) + ".XXXXXX";
        zuvo::core::UniqueFd fd(mkostemp(tmpl.data(), O_CLOEXEC));
        if (!fd) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            shown_ = tmpl;
            return -1;
        }
        path_ = shown_ = tmpl;
        if (szFrom == nullptr) {
            return 0;
        }
        std::string content;
        if (ReadWholeFile(szFrom, content) != 1) {
            return -1;
        }
        for (size_t done = 0; done < content.size();) {
            ssize_t n = write(fd.get(), content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
                return -1;
            }
            done += static_cast<size_t>(n);
        }
        if (fd.close() != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
            return -1;
        }
        return 0;
    }
    // Its name, also for the log line of a failure to make it.
    const char *Path() const { return shown_.c_str(); }

private:
    std::string path_; // the file made, removed at the end
    std::string shown_;
};

// Replaces target by content through the safe rewrite; a target that exists keeps its owner and mode. 0; -1.
int Install(const char *szTarget, const std::string &content)
{
    struct stat st;
    bool exists = stat(szTarget, &st) == 0;
    SafeRewrite rewrite;
    if (rewrite.Begin(szTarget, exists ? &st : nullptr) != 0 || rewrite.Write(content) != 0 || rewrite.Commit() != 0) {
        return -1;
    }
    return 0;
}

int CopyFailed(const char *szFrom, const char *szTo)
{
    zuvo::platform::Log(LOG_ERR, "%s:%d Copy sched conf failed. [%s] -> [%s] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                        szFrom, szTo, ZUVLC_ERR_ARGS);
    return -1;
}

// The section written into the scratch file. 1; -1 (logged).
int WriteSection(const char *szFile, const std::string &section, const ZUVO_SCHED_TASK *pTask)
{
    zuvo::core::UniqueMalloc<ZUVLSZHASH> hash(ZUVLCSzHashAlloc(1024));
    if (!hash) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCSzHashAlloc failed." ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    ZUVLSZHASH *pHash = hash.release();
    int converted = ZUVOSchedTaskToHash(&pHash, pTask);
    hash.reset(pHash);
    if (converted < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Init hash from task failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    int set = ZUVLCFileSetSection(szFile, section.c_str(), nullptr, hash.get(), nullptr);
    if (set < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Save section [%s] to [%s] failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            section.c_str(), szFile, ZUVLC_ERR_ARGS);
        return -1;
    }
    if (set == 0 && ZUVLCFileAddSection(szFile, section.c_str(), hash.get(), nullptr) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Add section [%s] to [%s] failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            section.c_str(), szFile, ZUVLC_ERR_ARGS);
        return -1;
    }
    return 1;
}

} // namespace

int zuvoschedule_save(long id, const ZUVO_SCHED_TASK *pTask)
{
    return zuvo::core::file::GuardAlloc(-1, [&] {
        std::string section = SectionName(id);
        Lock lock;
        if (lock.Take() != 0) {
            return -1;
        }
        struct stat st;
        int present = OpenWorkingCopy(&st);
        if (present < 0) {
            return -1;
        }
        if (pTask == nullptr && present == 0) {
            return 0;
        }
        Scratch scratch;
        if (scratch.Make(present == 1 ? kWorkingCopy : nullptr) < 0) {
            if (present == 0) {
                zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCFileTouch [%s] failed. " ZUVLC_ERR_FMT, __FILE_NAME__,
                                    __LINE__, scratch.Path(), ZUVLC_ERR_ARGS);
                return -1;
            }
            return CopyFailed(kWorkingCopy, scratch.Path());
        }
        if (pTask != nullptr) {
            if (WriteSection(scratch.Path(), section, pTask) < 0) {
                return -1;
            }
        } else {
            int removed = ZUVLCFileRemoveSection(scratch.Path(), section.c_str());
            if (removed < 0) {
                zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCFileRemoveSection [%s] from [%s] failed." ZUVLC_ERR_FMT,
                                    __FILE_NAME__, __LINE__, section.c_str(), scratch.Path(), ZUVLC_ERR_ARGS);
                return -1;
            }
            if (removed == 0) {
                return 0;
            }
        }
        std::string content;
        if (ReadWholeFile(scratch.Path(), content) != 1) {
            return CopyFailed(scratch.Path(), kMaster);
        }
        if (Install(kMaster, content) < 0) {
            return CopyFailed(scratch.Path(), kMaster);
        }
        if (Install(kWorkingCopy, content) < 0) {
            // The master holds the change already: the stale working copy would be where the next save
            // starts, and it would undo the change. Without one, the next read copies the master.
            unlink(kWorkingCopy);
            return CopyFailed(scratch.Path(), kWorkingCopy);
        }
        return 1;
    });
}
