// The process's one pseudo-random generator. Seedable, so that a scene can be
// reproduced exactly; every instance is independent, so tests may keep many.
#pragma once

#include <cstdint>

namespace mv {

class Random {
public:
    explicit Random(uint64_t seed = 0) { Seed(seed); }

    void Seed(uint64_t seed)
    {
        // SplitMix64 spreads any seed, zero included, over the whole state.
        for (uint64_t& word : m_state) {
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }

    // R(n): uniform on 0..n-1, without modulo bias (Lemire's method).
    // n <= 0 gives 0, so a caller's empty range cannot divide by zero.
    int32_t R(int32_t n)
    {
        if (n <= 0) return 0;
        const uint32_t range = static_cast<uint32_t>(n);
        uint64_t product = uint64_t(Next32()) * range;
        uint32_t low = static_cast<uint32_t>(product);
        if (low < range) {
            const uint32_t threshold = (0u - range) % range;
            while (low < threshold) {
                product = uint64_t(Next32()) * range;
                low = static_cast<uint32_t>(product);
            }
        }
        return static_cast<int32_t>(product >> 32);
    }

private:
    // xoshiro256**: small, fast and statistically sound for a screen saver.
    uint32_t Next32() { return static_cast<uint32_t>(Next64() >> 32); }

    uint64_t Next64()
    {
        const uint64_t result = Rotl(m_state[1] * 5, 7) * 9;
        const uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = Rotl(m_state[3], 45);
        return result;
    }

    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    uint64_t m_state[4] {};
};

} // namespace mv
