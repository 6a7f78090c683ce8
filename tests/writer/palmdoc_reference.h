// Test-side PalmDoc helpers, independent of the production compressor:
//  - ReferenceCompress: the plain window scan, written for clarity rather
//    than speed, which the fast compressor must match byte for byte;
//  - DecodePalmDoc: a standard PalmDoc expander that also checks the rules
//    the writer's blocks promise (distances, run contents, the last byte);
//  - sample inputs that stress the matcher.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace palmdoc_reference {

using Bytes = std::vector<std::uint8_t>;

inline bool IsEscaped(std::uint8_t b) {
    return (b >= 0x01 && b <= 0x08) || b >= 0x80;
}

// First pass then run merge, exactly as the token rules read: at each
// position the longest match of 3..min(10, n-1-p) bytes, grown one byte at a
// time from the first occurrence of the shorter pattern, so the occurrence
// taken is the earliest one of the longest length.
inline Bytes ReferenceCompress(const std::uint8_t* src, std::size_t n) {
    Bytes first;
    bool held = false;
    std::size_t p = 0;
    auto literal = [&](std::uint8_t b) {
        if (held) {
            held = false;
            if (b >= 0x40 && b <= 0x7F) {
                first.push_back(static_cast<std::uint8_t>(b ^ 0x80));
                return;
            }
            first.push_back(0x20);
            if (IsEscaped(b)) first.push_back(0x01);
            first.push_back(b);
            return;
        }
        if (b == 0x20) {
            held = true;
        } else {
            if (IsEscaped(b)) first.push_back(0x01);
            first.push_back(b);
        }
    };
    while (p < n) {
        const std::size_t w = p > 2047 ? p - 2047 : 0;
        const std::size_t cap = std::min<std::size_t>(10, n - 1 - p);
        std::size_t bestLength = 0;
        std::size_t bestAt = 0;
        std::size_t from = w;
        for (std::size_t length = 3; length <= cap; ++length) {
            std::size_t at = from;
            while (at < p && std::memcmp(src + at, src + p, length) != 0) ++at;
            if (at == p) break;
            bestLength = length;
            bestAt = at;
            from = at;
        }
        if (bestLength != 0) {
            if (held) {
                first.push_back(0x20);
                held = false;
            }
            const std::size_t v = (p - bestAt) * 8 + (bestLength - 3);
            first.push_back(static_cast<std::uint8_t>(0x80 + (v >> 8)));
            first.push_back(static_cast<std::uint8_t>(v & 0xFF));
            p += bestLength;
        } else {
            literal(src[p]);
            ++p;
        }
    }
    if (held) first.push_back(0x20);

    Bytes block;
    for (std::size_t r = 0; r < first.size();) {
        const std::uint8_t b = first[r];
        if (b >= 0x80 && b <= 0xBF) {
            block.push_back(first[r]);
            block.push_back(first[r + 1]);
            r += 2;
        } else if (b == 0x01) {
            Bytes run;
            while (run.size() < 8 && r < first.size() && first[r] == 0x01) {
                run.push_back(first[r + 1]);
                r += 2;
            }
            block.push_back(static_cast<std::uint8_t>(run.size()));
            block.insert(block.end(), run.begin(), run.end());
        } else {
            block.push_back(b);
            ++r;
        }
    }
    return block;
}

inline Bytes ReferenceCompress(const Bytes& slice) {
    return ReferenceCompress(slice.data(), slice.size());
}

// Expands a block; nullopt (with `why` set) when the block breaks a rule of
// the format or of the writer's blocks.
inline std::optional<Bytes> DecodePalmDoc(const Bytes& block, std::string* why = nullptr) {
    auto fail = [&](const char* reason) -> std::optional<Bytes> {
        if (why != nullptr) *why = reason;
        return std::nullopt;
    };
    Bytes out;
    bool lastTokenWasReference = false;
    for (std::size_t i = 0; i < block.size();) {
        const std::uint8_t c = block[i++];
        lastTokenWasReference = false;
        if (c == 0x00 || (c >= 0x09 && c <= 0x7F)) {
            out.push_back(c);
        } else if (c <= 0x08) {
            if (block.size() - i < c) return fail("run past the block end");
            for (std::uint8_t k = 0; k < c; ++k) {
                if (!IsEscaped(block[i + k])) return fail("plain byte inside a literal run");
                out.push_back(block[i + k]);
            }
            i += c;
        } else if (c <= 0xBF) {
            if (i >= block.size()) return fail("back-reference cut at the block end");
            const unsigned v = (unsigned{c} << 8) | block[i++];
            const std::size_t distance = (v >> 3) & 0x7FF;
            const std::size_t length = (v & 7) + 3;
            if (distance == 0 || distance > out.size()) return fail("distance outside the slice");
            for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
            lastTokenWasReference = true;
        } else {
            out.push_back(0x20);
            out.push_back(static_cast<std::uint8_t>(c ^ 0x80));
        }
    }
    if (lastTokenWasReference) return fail("back-reference covers the last byte");
    return out;
}

// Text of Debian's WordNet data files, or empty when they are not installed.
inline Bytes WordNetText(std::size_t limit) {
    Bytes text;
    for (const char* name : {"/usr/share/wordnet/data.noun", "/usr/share/wordnet/data.verb",
                             "/usr/share/wordnet/data.adj", "/usr/share/wordnet/data.adv"}) {
        std::ifstream in(name, std::ios::binary);
        if (!in) continue;
        const std::size_t had = text.size();
        text.resize(limit);
        in.read(reinterpret_cast<char*>(text.data() + had), static_cast<std::streamsize>(limit - had));
        text.resize(had + static_cast<std::size_t>(in.gcount()));
        if (text.size() >= limit) break;
    }
    if (text.size() > limit) text.resize(limit);
    return text;
}

// English-like filler for machines without WordNet: words of a small
// vocabulary with spaces, punctuation and line breaks.
inline Bytes SyntheticText(std::size_t size, std::uint32_t seed) {
    static const char* const kWords[] = {
        "the",    "of",     "and",   "a",     "to",     "in",     "is",    "that",  "for",     "river",
        "mount",  "valley", "city",  "north", "Atlas",  "region", "known", "entry", "country", "capital",
        "(noun)", "border", "south", "sea",   "island", "one",    "with",  "by"};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> punct(0, 15);
    Bytes text;
    while (text.size() < size) {
        const char* w = kWords[word(rng)];
        text.insert(text.end(), w, w + std::strlen(w));
        const int k = punct(rng);
        text.push_back(k == 0 ? '.' : k == 1 ? ',' : k == 2 ? '\n' : ' ');
    }
    text.resize(size);
    return text;
}

inline Bytes DictionaryText(std::size_t size) {
    Bytes text = WordNetText(size);
    if (text.size() < size) text = SyntheticText(size, 7);
    return text;
}

}  // namespace palmdoc_reference
