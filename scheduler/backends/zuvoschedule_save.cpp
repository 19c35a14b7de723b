// Writes the section of id from pTask, or removes it when pTask is NULL, in both files of the store: the new
// content is made in memory from one reading of the working copy (an empty one when the store is empty), byte
// for byte as the section writers would leave the file, then each file is replaced by the safe rewrite (a
// private file beside it, synced, renamed over it), the master first. Nothing is copied in place, so a crash
// leaves each file whole, old or new; a planted file or link under "/tmp" is never written through.
// Returns 1 when the store changed; 0 when there was no section to remove (no file touched); -1 with 0xD900
// (a working copy that others could have written), 0x0D00 (a line break in a value), 0x0900, 0x0A00, 0x0B00,
// 0x2800 or the code of the failed conversion. A failure before the master was replaced leaves both files as
// they were.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <syslog.h>
#include <unistd.h>

#include "core/file/file_internal.h"
#include "core/section/section_internal.h"
#include "scheduler/backends/backend_zuvoschedule.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvosched/sched_convert.h"

using namespace zuvo::sched::store;
using zuvo::core::file::SafeRewrite;

namespace {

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

// The header and pairs of the task as the section writers put them into a file. 0; -1 (logged).
int TaskSectionText(const std::string &section, const ZUVO_SCHED_TASK *pTask, std::string &text)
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
    char *buf = nullptr;
    size_t cb = 0;
    FILE *mem = open_memstream(&buf, &cb);
    int written = -1;
    if (mem != nullptr && zuvo::core::file::PairsAreSafe(hash.get())) {
        written = ZUVLCSzHash2File(mem, section.c_str(), hash.get(), nullptr);
    }
    if (mem == nullptr || (std::fclose(mem) != 0 && written == 0)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        written = -1;
    }
    zuvo::core::UniqueMalloc<char> owned(buf);
    if (written != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Save section [%s] to [%s] failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            section.c_str(), kWorkingCopy, ZUVLC_ERR_ARGS);
        return -1;
    }
    text.assign(buf != nullptr ? buf : "", cb);
    return 0;
}

// The store's text with every section of that name replaced by sectionText (NULL: removed), the comment lines
// of its old bodies kept, as the section rewrite leaves a file. Without such a section, sectionText is
// appended as a section is added to a file: after an empty line in an empty file, else after the last line,
// ended first when it is open. false when there is no section to remove.
bool Rewritten(std::string_view old, const std::string &section, const std::string *sectionText, std::string &out)
{
    using namespace zuvo::core;
    out.reserve(old.size() + (sectionText != nullptr ? sectionText->size() + 2 : 0));
    bool inSection = false;
    bool found = false;
    for (size_t at = 0; at < old.size();) {
        if (!inSection && old[at] != '[') {
            // Up to the next line that opens with '[' every line outside the section stays: copied at once.
            const size_t next = std::min(section::NextOpeningLine(old, at), old.size());
            out.append(old, at, next - at);
            at = next;
            continue;
        }
        size_t end = old.find('\n', at);
        end = end == std::string_view::npos ? old.size() : end + 1;
        const std::string_view line = old.substr(at, end - at);
        at = end;
        if (section::IsHeaderOf(line, section)) {
            inSection = true;
            found = true;
            if (sectionText != nullptr) {
                out += *sectionText;
            }
            continue;
        }
        if (section::EndsBody(line)) {
            inSection = false;
        } else if (inSection && !file::IsComment(line)) {
            continue;
        }
        out += line;
    }
    if (found) {
        return true;
    }
    if (sectionText == nullptr) {
        return false;
    }
    // Nothing was left out on the way: out holds the old text.
    if (out.empty() || out.back() != '\n') {
        out += '\n';
    }
    out += *sectionText;
    return true;
}

} // namespace

int zuvo::sched::store::SaveTask(long id, const ZUVO_SCHED_TASK *pTask, std::string &content)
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
        std::string old;
        if (present == 1 && ReadWholeFile(kWorkingCopy, old) != 1) {
            return CopyFailed(kWorkingCopy, kMaster);
        }
        std::string sectionText;
        if (pTask != nullptr && TaskSectionText(section, pTask, sectionText) < 0) {
            return -1;
        }
        content.clear();
        if (!Rewritten(old, section, pTask != nullptr ? &sectionText : nullptr, content)) {
            return 0;
        }
        if (Install(kMaster, content) < 0) {
            return CopyFailed(kWorkingCopy, kMaster);
        }
        if (Install(kWorkingCopy, content) < 0) {
            // The master holds the change already: the stale working copy would be where the next save
            // starts, and it would undo the change. Without one, the next read copies the master.
            unlink(kWorkingCopy);
            return CopyFailed(kMaster, kWorkingCopy);
        }
        return 1;
    });
}

int zuvoschedule_save(long id, const ZUVO_SCHED_TASK *pTask)
{
    std::string content;
    return SaveTask(id, pTask, content);
}
