// Fixture helpers for the pool meta store: an encoder of store images written from the on-disk table (not
// from the code under test), the store's file in a VG folder, and a write fault by size for the writes of
// one operation.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuvo::test {

struct PoolRecordImage {
    std::string key;
    std::string value;
};
struct PoolStoreImage {
    std::string magic = "QUINTARA_POOL_META_SUPER_BLOCK";
    uint32_t version = 1;
    std::optional<uint32_t> count; // the count written, when not the number of live records
    std::vector<PoolRecordImage> records;
};
// The bytes of the store: header, then each record as a 1024-byte key and a 1024-byte value.
std::string EncodePoolStore(const PoolStoreImage &image);
// "<vgPath>/zuvo_vg_reserved_area".
std::string PoolStorePath(const std::string &vgPath);
// Writes the image there (the VG folder is made when missing; an existing link is followed).
void WritePoolStore(const std::string &vgPath, const PoolStoreImage &image);

// Runs body in a forked child in which every write() of exactly cbWrite bytes fails with EIO, and returns
// what body returned (0..255), or -1 when the child did not exit normally.
int RunWithFailingWrites(size_t cbWrite, const std::function<int()> &body);

} // namespace zuvo::test
