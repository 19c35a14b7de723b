// The pieces of the floors of the cache readers: what any reader of a cache database file must do under the
// rules of the caches, written with the bare B-tree calls: the lock file taken shared without waiting, the
// file checked for its size, opened, its deprecation flag and its stored sync time read, values unscrambled.
#pragma once

#include <cstdint>
#include <cstring>
#include <db_185.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/bdb/bdb_internal.h"

namespace zuvo::bench {

// A lock file of "/tmp/lock" held shared for the object's life; held() false when it was not obtained.
class SharedLockFile {
public:
    explicit SharedLockFile(const char *path) : fd_(open(path, O_RDONLY | O_CLOEXEC))
    {
        held_ = fd_ >= 0 && flock(fd_, LOCK_SH | LOCK_NB) == 0;
    }
    SharedLockFile(const SharedLockFile &) = delete;
    SharedLockFile &operator=(const SharedLockFile &) = delete;
    ~SharedLockFile()
    {
        if (held_) {
            flock(fd_, LOCK_UN);
        }
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

// The value of a key, unscrambled into value; false when absent.
inline bool UnscrambledValue(DB *db, const void *key, size_t cbKey, std::string &value)
{
    DBT k{const_cast<void *>(key), cbKey};
    DBT v{};
    if (db->get(db, &k, &v, 0) != 0) {
        return false;
    }
    value.resize(v.size);
    size_t cb = v.size;
    return ZUVLIBdbDbtEncode(&v, value.data(), &cb) == 0;
}

inline bool Int32Is(const std::string &value, int32_t expected)
{
    int32_t n = 0;
    if (value.size() != sizeof n) {
        return false;
    }
    std::memcpy(&n, value.data(), sizeof n);
    return n == expected;
}

// The cache file at path opened when it is current: two pages at least, deprecation flag 0 and,
// with a source, the source's modification time as its sync time. NULL otherwise.
inline DB *OpenCurrentCacheFile(const char *path, const char *source)
{
    struct stat st;
    if (stat(path, &st) != 0 || st.st_size < 8192) {
        return nullptr;
    }
    // Read-write, as the callers open it: libdb maps a file opened read-only into memory, which costs a
    // page fault for every page touched.
    DB *db = dbopen(path, O_RDWR, 0, DB_BTREE, nullptr);
    if (db == nullptr) {
        return nullptr;
    }
    std::string value;
    bool current = UnscrambledValue(db, "#ZUVO@DEPRECATED", 17, value) && Int32Is(value, 0);
    if (current && source != nullptr) {
        struct stat src;
        current = stat(source, &src) == 0 && UnscrambledValue(db, "#ZUVO@SYNC@TIME", 15, value) &&
                  Int32Is(value, static_cast<int32_t>(src.st_mtime));
    }
    if (!current) {
        db->close(db);
        return nullptr;
    }
    return db;
}

} // namespace zuvo::bench
