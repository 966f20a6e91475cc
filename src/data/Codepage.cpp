/*
 * Converts text between Windows-1252 bytes and UTF-8, one character at a time. Decoding maps each
 * byte to a code point, using the 32-entry table for bytes 0x80..0x9F, and encodes it as UTF-8.
 * Encoding decodes each UTF-8 sequence and maps the code point back to one byte, writing '?' where
 * none exists.
 */
#include "data/Codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tillwise {

namespace {

// Code points of bytes 0x80..0x9F; 0 where the code page leaves the byte undefined.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t toCodePoint(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F)
        return kHigh[b - 0x80] ? kHigh[b - 0x80] : b;
    return b;
}

// Picks the 1- to 4-byte form by the code point's size; e.g. U+00E9 gives 0xC0|3 = 0xC3, then
// 0x80|0x29 = 0xA9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ASCII and 0xA0..0xFF are the same numbers in both encodings; other code points need the linear
// search of the 32 table entries.
char fromCodePoint(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] != 0 && kHigh[i] == cp)
            return static_cast<char>(0x80 + i);
    // The five bytes the code page leaves undefined read as the code points of the same number;
    // write them back unchanged so a text survives a save and a reopen.
    if (cp >= 0x80 && cp <= 0x9F && kHigh[cp - 0x80] == 0)
        return static_cast<char>(cp);
    return '?';
}

} // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    // ASCII-only input is identical in both encodings, so it is copied without per-byte work.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; }))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes)
        appendUtf8(out, toCodePoint(b));
    return out;
}

std::string Utf8ToCp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // Sequence length from the lead byte: 110xxxxx gives two, 1110xxxx three, 11110xxx four; a
        // continuation byte or 0xF8 and up gives 0.
        int len = b < 0x80           ? 1
                  : (b >> 5) == 0x6  ? 2
                  : (b >> 4) == 0xE  ? 3
                  : (b >> 3) == 0x1E ? 4
                                     : 0;
        if (len == 0 || i + len > s.size()) {
            out += '?'; // not UTF-8: one unknown character per stray byte
            ++i;
            continue;
        }
        // 0x7F >> len keeps the lead byte's payload bits; e.g. C3 A9 gives 0x03, then (0x03 << 6)
        // | 0x29 = 0xE9.
        char32_t cp = len == 1 ? b : b & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const unsigned char c = static_cast<unsigned char>(s[i + k]);
            ok = ok && (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        out += ok ? fromCodePoint(cp) : '?';
        // After a bad continuation byte only the lead byte is consumed, so the next byte is tried
        // again as a lead.
        i += ok ? len : 1;
    }
    return out;
}

} // namespace tillwise
