#pragma once

#include <QByteArrayView>

#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sarnivo {

// Where `needle` (two bytes or more) first occurs in `text` at or after
// `from`, or -1. The page-long searches for an attribute name use it:
// sixteen places are tried at a time by the needle's first and last bytes,
// which rarely both fit, so it runs at the speed of reading the page.
inline qsizetype FindBytes(QByteArrayView text, qsizetype from, QByteArrayView needle)
{
    const qsizetype last = needle.size() - 1;
    const char* data = text.data();
    qsizetype at = from;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i lastByte = _mm_set1_epi8(needle.back());
    for (; at + 16 + last <= text.size(); at += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + last));
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, lastByte))));
        while (mask) {
            const qsizetype hit = at + std::countr_zero(mask);
            if (std::memcmp(data + hit + 1, needle.data() + 1, size_t(last - 1)) == 0)
                return hit;
            mask &= mask - 1;
        }
    }
#endif
    for (; at + last < text.size(); ++at) {
        if (data[at] == needle.front()
            && std::memcmp(data + at + 1, needle.data() + 1, size_t(last)) == 0)
            return at;
    }
    return -1;
}

} // namespace sarnivo
