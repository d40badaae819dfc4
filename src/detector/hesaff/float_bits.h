#pragma once

#include <cstdint>
#include <cstring>

// A float's bit pattern and back: the vector builds are checked against the
// serial code bit for bit, where comparing values would let -0 pass for +0.
inline uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float floatOf(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
