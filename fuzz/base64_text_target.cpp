// Base64 text from a configuration file, decoded into rooms from none to more than enough.
#include <memory>

#include "fuzz/fuzz_target.h"
#include "zuvocore/base64.h"

int zuvo::fuzz::Base64Text(const uint8_t *data, size_t size)
{
    if (size == 0 || size > (1u << 16)) {
        return 0;
    }
    // The first byte chooses the room, the rest is the text, in a block of exactly its length.
    size_t n = size - 1;
    std::unique_ptr<char[]> in(new char[n + 1]);
    std::copy(data + 1, data + size, in.get());
    int room = static_cast<int>(data[0] % 4 == 0 ? n * 3 / 4 + 3 : data[0] % (n + 1));
    std::unique_ptr<char[]> out(new char[room > 0 ? room : 1]);
    int cb = room;
    ZUVOEncodingBase64Decode(in.get(), static_cast<unsigned>(n), out.get(), &cb);
    if (cb < 0 || cb > room) {
        __builtin_trap();
    }
    return 0;
}
