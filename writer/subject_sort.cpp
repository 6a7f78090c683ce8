/*
 * Compares subjects byte by byte with only A to Z folded to lower case, through a fold table built
 * at compile time, and packs a subject's first eight folded bytes into one number that orders as
 * the comparison does.
 */
#include "writer/subject_sort.h"

namespace {

struct FoldTable {
    unsigned char fold[256];
    constexpr FoldTable() : fold() {
        for (int c = 0; c < 256; ++c) {
            fold[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
    }
};

constexpr FoldTable kFold;

}  // namespace

int CompareSubjects(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        // Identical bytes are the common case in sorted neighbourhoods.
        if (*x == *y) {
            if (*x == 0) return 0;
            continue;
        }
        const int fx = kFold.fold[*x];
        const int fy = kFold.fold[*y];
        // Bytes that differ only in case fold equal and the loop goes on; a string that ended
        // first shows a 0 here and so is smaller.
        if (fx != fy) return fx - fy;
    }
}

std::uint64_t SubjectPrefix(const char* subject) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(subject);
    std::uint64_t prefix = 0;
    int i = 0;
    for (; i < 8 && bytes[i] != 0; ++i) prefix = (prefix << 8) | kFold.fold[bytes[i]];
    // Left-aligns the bytes, e.g. "Ab" gives 0x6162 << 48; an empty subject returns early, since
    // shifting by 64 is undefined.
    return i == 0 ? 0 : prefix << (8 * (8 - i));
}
