// An enciphered password as a configuration file stores it (Base64 text), deciphered into rooms of every size.
#include <memory>

#include "fuzz/fuzz_target.h"
#include "zuvocore/crypt.h"

int zuvo::fuzz::CryptText(const uint8_t *data, size_t size)
{
    if (size == 0 || size > (1u << 16)) {
        return 0;
    }
    std::string text = Text(data + 1, size - 1);
    int room = static_cast<int>(data[0] % 2 == 0 ? text.size() : data[0] % (text.size() + 1));
    std::unique_ptr<char[]> plain(new char[room > 0 ? room : 1]);
    ZUVLCryptSzDecrypt(text.c_str(), plain.get(), room);
    return 0;
}
