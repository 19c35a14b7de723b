// The snapshots of an open pool meta scope (see the header).
#include "storage/pool/pool_meta_scope.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <sys/file.h>

#include "core/internal.h"
#include "storage/pool/pool_meta_internal.h"

namespace zuvo::storage::detail {

namespace {

// By VG path; a null entry for a store that could not be read whole, so that it is not read twice only to
// fail again (each asker then reads it itself).
using Snapshots = std::map<std::string, std::unique_ptr<PoolMetaSnapshot>, std::less<>>;

thread_local Snapshots *tCurrent = nullptr;

// The store read whole under a shared lock: the same open, lock, header and scan as a lookup makes, without
// the log lines of a failure (the lookup that falls back meets and logs it). NULL when anything failed.
std::unique_ptr<PoolMetaSnapshot> ReadSnapshot(const char *szVGPath)
{
    POOL_META_HANDLE handle{};
    handle.fd = -1;
    const int n = std::snprintf(handle.szPath, sizeof handle.szPath, "%s/%s", szVGPath, ZUVO_POOL_META_LV_NAME);
    if (n < 0 || static_cast<size_t>(n) >= sizeof handle.szPath) {
        return nullptr;
    }
    zuvo::core::UniqueFd fd(open(handle.szPath, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return nullptr;
    }
    int rc;
    while ((rc = flock(fd.get(), LOCK_SH)) != 0 && errno == EINTR) {
    }
    // The header reader and the scan log what they meet; only a store that reads cleanly is copied, so a
    // failure is logged here only for a store whose lookup logs it too.
    if (rc != 0 || ZUVOSpacePoolMetaHeaderRead(fd.get(), &handle) != 0 ||
        std::strcmp(handle.szMagic, ZUVO_POOL_META_MAGIC) != 0 || handle.version != ZUVO_POOL_META_VERSION) {
        return nullptr;
    }
    handle.fd = fd.get();
    auto snapshot = std::make_unique<PoolMetaSnapshot>();
    snapshot->records.reserve(handle.count);
    PoolRecord rec;
    if (PoolScan(&handle, rec, __FILE_NAME__, __LINE__, [&](const PoolRecord &r) {
            snapshot->records.emplace_back(r.key, r.value);
            return false;
        }) != 0) {
        return nullptr;
    }
    return snapshot;
}

} // namespace

PoolMetaScope::PoolMetaScope() : owner_(tCurrent == nullptr)
{
    if (owner_) {
        tCurrent = new (std::nothrow) Snapshots;
        owner_ = tCurrent != nullptr;
    }
}

PoolMetaScope::~PoolMetaScope()
{
    if (owner_) {
        delete tCurrent;
        tCurrent = nullptr;
    }
}

const PoolMetaSnapshot *PoolMetaScopeSnapshot(const char *szVGPath)
{
    if (tCurrent == nullptr || szVGPath == nullptr) {
        return nullptr;
    }
    try {
        auto it = tCurrent->find(std::string_view(szVGPath));
        if (it == tCurrent->end()) {
            it = tCurrent->emplace(szVGPath, ReadSnapshot(szVGPath)).first;
        }
        return it->second.get();
    } catch (const std::bad_alloc &) {
        // Not copied: the lookup reads the store itself.
        return nullptr;
    }
}

void PoolMetaScopeForget(const char *szVGPath)
{
    if (tCurrent != nullptr && szVGPath != nullptr) {
        if (auto it = tCurrent->find(std::string_view(szVGPath)); it != tCurrent->end()) {
            tCurrent->erase(it);
        }
    }
}

} // namespace zuvo::storage::detail
