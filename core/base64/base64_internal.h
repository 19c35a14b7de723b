// Shared pieces of the Base64 coder.
#pragma once

namespace zuvo::core::base64 {

inline constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, or -1 for any other character ('=' included). From a table: the
// decoder asks once for every character of every stored command.
inline int Value(char c)
{
    static constexpr auto kValues = [] {
        struct Table {
            signed char v[256];
        } t{};
        for (int i = 0; i < 256; ++i) {
            t.v[i] = -1;
        }
        for (int i = 0; kAlphabet[i] != '\0'; ++i) {
            t.v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
        }
        return t;
    }();
    return kValues.v[static_cast<unsigned char>(c)];
}

// The process-wide buffer of the convenience encoders.
char *StaticBuffer();

} // namespace zuvo::core::base64
