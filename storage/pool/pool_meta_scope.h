// The map rebuild asks a pool's meta store once for every logical volume of the pool, and each question would
// open the store, lock it, read its header and scan it from the start: a rebuild cost LVs x records. While a
// scope is open on a thread, each VG's store is read once, whole, under one shared lock, and the lookups of
// ZUVOSpacePoolMetaGet are answered from that copy: the same answers the store gives at that moment. A store
// that this process opens for writing inside the scope drops its copy. Scopes nest; the outermost one ends
// the snapshot. What others write while a rebuild runs shows in the next rebuild, as it would had the change
// come a moment later.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zuvo::storage::detail {

class PoolMetaScope {
public:
    PoolMetaScope();
    ~PoolMetaScope();
    PoolMetaScope(const PoolMetaScope &) = delete;
    PoolMetaScope &operator=(const PoolMetaScope &) = delete;

private:
    bool owner_;
};

// The live records of one store, in store order.
struct PoolMetaSnapshot {
    std::vector<std::pair<std::string, std::string>> records;
};

// The open scope's copy of the store of that VG, read the first time it is asked for; NULL without a scope,
// and for a store that could not be read whole (its reader then opens it itself and meets, and logs, the
// failure as it would without a scope).
const PoolMetaSnapshot *PoolMetaScopeSnapshot(const char *szVGPath);

// Forgets the open scope's copy of that VG's store (it is about to be written).
void PoolMetaScopeForget(const char *szVGPath);

} // namespace zuvo::storage::detail
