#pragma once

#include <QtGlobal>

namespace sim {

// Vigna's SplitMix64: a fixed, published sequence, so an image generated from a
// seed is the same on every machine and every build.
class SplitMix64 {
public:
    explicit SplitMix64(quint64 seed)
        : m_state(seed) {}

    quint64 next() {
        m_state += 0x9e3779b97f4a7c15ULL;
        quint64 z = m_state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // Fills `bytes` with the little-endian bytes of successive outputs.
    void fill(char* bytes, qsizetype count) {
        for (qsizetype i = 0; i < count; i += 8) {
            const quint64 word = next();
            for (qsizetype k = 0; k < 8 && i + k < count; ++k)
                bytes[i + k] = static_cast<char>((word >> (8 * k)) & 0xff);
        }
    }

private:
    quint64 m_state = 0;
};

} // namespace sim
