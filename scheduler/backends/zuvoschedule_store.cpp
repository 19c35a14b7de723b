// What the store functions of the ordinary-task backend share: the working copy made usable (made from the
// master when missing, refused when others could have written it), the lock of the store's changes, and a
// reader of every section of the file in one pass.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/file/file_internal.h"
#include "core/section/section_internal.h"
#include "scheduler/backends/backend_zuvoschedule.h"
#include "zuvocore/file.h"

namespace zuvo::sched::store {

namespace {

// The descriptor that holds the lock, and how many holders of this process share it.
int gLockFd = -1;
int gLockDepth = 0;

// Whether the file of st may be trusted: root runs the commands of the working copy, which lives in a folder
// that everyone may write. A second name is refused too: planted as a link to a private file of root, it would
// have a save copy that file's content into the master, which everyone may read.
bool Trusted(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && st.st_nlink == 1;
}

int Refuse()
{
    ZUVLC_ERR_SET(ZUVLC_ERR_NOT_PERMITTED);
    zuvo::platform::Log(LOG_ERR, "%s:%d Refuse [%s]: not a file of root that only root can write. " ZUVLC_ERR_FMT,
                        __FILE_NAME__, __LINE__, kWorkingCopy, ZUVLC_ERR_ARGS);
    return -1;
}

// 1 with the status in *pSt, 0 when there is no working copy, -1 (logged).
int StatWorkingCopy(struct stat *pSt)
{
    if (lstat(kWorkingCopy, pSt) == 0) {
        return Trusted(*pSt) ? 1 : Refuse();
    }
    if (errno == ENOENT) {
        return 0;
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_STAT);
    zuvo::platform::Log(LOG_ERR, "%s:%d stat [%s] failed. %m " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, kWorkingCopy,
                        ZUVLC_ERR_ARGS);
    return -1;
}

// The working copy made from the master, under the store's lock, so that no save replaces either file between
// the read of the master and the rename. 1, 0 (no master), -1 (logged).
int CopyMaster(struct stat *pSt)
{
    struct stat master;
    if (lstat(kMaster, &master) != 0 && errno == ENOENT) {
        return 0;
    }
    Lock lock;
    if (lock.Take() == 0) {
        // Another process may have made it while this one waited.
        int present = StatWorkingCopy(pSt);
        if (present != 0) {
            return present;
        }
        std::string content;
        int read = ReadWholeFile(kMaster, content);
        if (read == 0) {
            return 0;
        }
        core::file::SafeRewrite copy;
        if (read == 1 && copy.Begin(kWorkingCopy, nullptr) == 0 && copy.Write(content) == 0 && copy.Commit() == 0) {
            return StatWorkingCopy(pSt);
        }
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d Copy sched conf failed. [%s] -> [%s] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                        kMaster, kWorkingCopy, ZUVLC_ERR_ARGS);
    return -1;
}

// The name of a header line, as ZUVLCFileMatchSection would match it: between the '[' and the ']' that ends
// the line before its white space. false for a line that is no header.
bool HeaderName(std::string_view line, std::string_view &name)
{
    size_t end = line.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(line[end - 1]))) {
        --end;
    }
    if (end < 2 || line[0] != '[' || line[end - 1] != ']') {
        return false;
    }
    name = line.substr(1, end - 2);
    return true;
}

// One line of a section file into the pairs of the first section of each header name; current holds the
// pairs being filled (NULL outside a first section). The rule of both readers of every section's pairs.
template <typename Map> void TakePairLine(std::string_view line, Map &sections, typename Map::mapped_type *&current)
{
    using namespace zuvo::core::file;
    if (core::section::EndsBody(line)) {
        current = nullptr;
        std::string_view name;
        if (HeaderName(line, name)) {
            // Only the first section of a name is ever read by it.
            auto [it, fresh] = sections.try_emplace(typename Map::key_type(name));
            if (fresh) {
                current = &it->second;
            }
        }
        return;
    }
    std::string_view key;
    std::string_view value;
    if (current != nullptr && !IsComment(line) && SplitPair(line, key, value)) {
        current->emplace_back(key, value);
    }
}

} // namespace

int ReadWholeFile(const char *szPath, std::string &content)
{
    core::UniqueFile fp(std::fopen(szPath, "re"));
    if (!fp) {
        bool missing = errno == ENOENT;
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return missing ? 0 : -1;
    }
    // Read straight into room for the whole file: a store of many tasks would otherwise be copied through a
    // buffer and again on every regrowth. A file that grows meanwhile is still read to its end. The room made at
    // once is bounded: a sparse file can claim more than any string can hold.
    struct stat st;
    constexpr size_t kChunk = 65536;
    constexpr off_t kMostAtOnce = off_t{256} << 20;
    size_t room = fstat(fileno(fp.get()), &st) == 0 && S_ISREG(st.st_mode)
                      ? static_cast<size_t>(std::min(st.st_size, kMostAtOnce))
                      : 0;
    content.reserve(content.size() + room + kChunk);
    for (size_t n = 1; n > 0;) {
        const size_t from = content.size();
        room = std::max(room, kChunk);
        content.resize(from + room);
        n = std::fread(content.data() + from, 1, room, fp.get());
        content.resize(from + n);
        room = 0;
    }
    if (std::ferror(fp.get()) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    return 1;
}

int OpenWorkingCopy(struct stat *pSt)
{
    int present = StatWorkingCopy(pSt);
    return present != 0 ? present : CopyMaster(pSt);
}

Lock::~Lock()
{
    if (held_ && --gLockDepth == 0) {
        close(gLockFd);
        gLockFd = -1;
    }
}

int Lock::Take(bool orNoStore)
{
    if (held_) {
        return 0;
    }
    if (gLockDepth == 0) {
        core::UniqueFd fd(open(kMasterDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd && orNoStore && errno == ENOENT) {
            return 0;
        }
        if (!fd) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            zuvo::platform::Log(LOG_ERR, "%s:%d Lock [%s] failed. %m " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                kMasterDir, ZUVLC_ERR_ARGS);
            return -1;
        }
        int r;
        while ((r = flock(fd.get(), LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (r != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
            zuvo::platform::Log(LOG_ERR, "%s:%d Lock [%s] failed. %m " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                kMasterDir, ZUVLC_ERR_ARGS);
            return -1;
        }
        gLockFd = fd.release();
    }
    ++gLockDepth;
    held_ = true;
    return 0;
}

int SectionNames(zuvo::core::UniqueMalloc<ZUVLSZLIST> &names)
{
    names.reset(ZUVLCSzListAlloc(1024));
    if (!names) {
        return -1;
    }
    ZUVLSZLIST *pNames = names.release();
    int count = ZUVLCFileEnumSection(kWorkingCopy, &pNames);
    names.reset(pNames);
    return count;
}

int ReadStore(const char *szFile, StoreText &store)
{
    const int read = core::file::GuardAlloc(-1, [&] { return ReadWholeFile(szFile, store.text); });
    return read != 1 ? -1 : ParseStore(store);
}

int ParseStore(StoreText &store)
{
    using namespace zuvo::core::file;
    return GuardAlloc(-1, [&] {
        char buf[core::section::kEnumHeaderSize];
        const std::string_view text(store.text);
        // Room made once: a store of many tasks would otherwise be regrown and rehashed all the way.
        size_t headers = 0;
        for (size_t at = core::section::NextOpeningLine(text, 0); at != std::string_view::npos;
             at = core::section::NextOpeningLine(text, at + 1)) {
            ++headers;
        }
        store.names.reserve(headers);
        store.sections.reserve(headers);
        // Only a line that opens with '[' is a header, or ends the body before it: the lines between are
        // split into pairs when a body is read.
        StoreText::Body *current = nullptr;
        for (size_t at = core::section::NextOpeningLine(text, 0), end = 0; at != std::string_view::npos;
             at = core::section::NextOpeningLine(text, end)) {
            end = text.find('\n', at);
            end = end == std::string_view::npos ? text.size() : end + 1;
            const std::string_view line = text.substr(at, end - at);
            if (current != nullptr) {
                current->to = at;
                current = nullptr;
            }
            std::string_view listed;
            int header = core::section::EnumSectionName(line, buf, listed);
            if (header < 0) {
                return -1;
            }
            if (header > 0) {
                store.names.emplace_back(listed);
            }
            std::string_view name;
            if (HeaderName(line, name)) {
                // Only the first section of a name is ever read by it.
                auto [it, fresh] = store.sections.try_emplace(name);
                if (fresh) {
                    current = &it->second;
                    current->from = end;
                }
            }
        }
        if (current != nullptr) {
            current->to = text.size();
        }
        if (store.names.size() > static_cast<size_t>(INT_MAX)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        return static_cast<int>(store.names.size());
    });
}

int ReadSections(const char *szFile, Sections &sections)
{
    using namespace zuvo::core::file;
    return GuardAlloc(-1, [&] {
        SectionPairs *current = nullptr;
        return ForEachLine(szFile, [&](std::string_view line) {
            TakePairLine(line, sections, current);
            return Step::kNext;
        });
    });
}

} // namespace zuvo::sched::store
