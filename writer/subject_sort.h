// Ordering of entries by subject, without regard to letter case, as the
// handheld's lookup expects it: the sort and the link search use the same
// comparison, so every link finds the entry the handheld will find.
#pragma once

#include <cstdint>

// Compares two NUL-terminated byte strings: byte by byte as unsigned values,
// each of "A".."Z" counted as the matching "a".."z" (nothing else is folded,
// no locale). The first differing position decides; a string that ends first
// is the smaller. Returns < 0, 0 or > 0. Under this rule "_" (95) sorts
// before every letter, since letters compare as 97..122.
int CompareSubjects(const char* a, const char* b);

// The first eight bytes of a subject folded as CompareSubjects folds them,
// the first in the highest byte, zeros behind the subject's end. Two prefixes
// compared as numbers order those bytes as CompareSubjects does, so a sort or
// search that keeps them beside the entry indices rarely has to touch the
// subjects themselves.
std::uint64_t SubjectPrefix(const char* subject);

namespace subject_sort_detail {

// CompareSubjects of two entries, from their prefixes when the accessor keeps
// them: unequal prefixes decide; equal ones whose last byte is zero mean both
// subjects ended at the same place with the same folded bytes; otherwise both
// have eight bytes more and the comparison goes on behind them.
template <typename SubjectOf>
auto CompareEntries(const SubjectOf& subjectOf, std::uint32_t a, std::uint32_t b, int)
    -> decltype(subjectOf.Prefix(a), int()) {
    const std::uint64_t pa = subjectOf.Prefix(a);
    const std::uint64_t pb = subjectOf.Prefix(b);
    if (pa != pb) return pa < pb ? -1 : 1;
    if ((pa & 0xFF) == 0) return 0;
    return CompareSubjects(subjectOf(a) + 8, subjectOf(b) + 8);
}

template <typename SubjectOf>
int CompareEntries(const SubjectOf& subjectOf, std::uint32_t a, std::uint32_t b, long) {
    return CompareSubjects(subjectOf(a), subjectOf(b));
}

template <typename SubjectOf>
auto CompareNameToEntry(const char* name, std::uint64_t namePrefix, const SubjectOf& subjectOf,
                        std::uint32_t entry, int) -> decltype(subjectOf.Prefix(entry), int()) {
    const std::uint64_t pe = subjectOf.Prefix(entry);
    if (namePrefix != pe) return namePrefix < pe ? -1 : 1;
    if ((namePrefix & 0xFF) == 0) return 0;
    return CompareSubjects(name + 8, subjectOf(entry) + 8);
}

template <typename SubjectOf>
int CompareNameToEntry(const char* name, std::uint64_t, const SubjectOf& subjectOf, std::uint32_t entry,
                       long) {
    return CompareSubjects(name, subjectOf(entry));
}

}  // namespace subject_sort_detail

// One insertion pass over the chain start[0], start[gap], start[2 * gap], ...
// below `count`: each element moves towards the front while its subject is
// smaller than its predecessor's in the chain. Equal subjects are never swapped
// within one pass. `subjectOf(index)` gives the NUL-terminated subject of an
// entry index held in the array; an accessor that also has
// `Prefix(index)` (the SubjectPrefix of that subject) is compared through it.
// Touches only start[0..count).
template <typename SubjectOf>
void SortSubjectChain(std::uint32_t* start, std::uint32_t count, std::uint32_t gap, SubjectOf&& subjectOf) {
    if (gap == 0) return;
    for (std::uint32_t b = gap; b < count; b += gap) {
        for (std::uint32_t d = b; d >= gap; d -= gap) {
            if (subject_sort_detail::CompareEntries(subjectOf, start[d], start[d - gap], 0) >= 0) break;
            const std::uint32_t moved = start[d];
            start[d] = start[d - gap];
            start[d - gap] = moved;
        }
    }
}

// Shell sort with halving gaps (n/2, n/4, ... while above 1, then a final
// pass with gap 1) of the first `count` entry indices by subject. The order of
// entries whose subjects compare equal is the one exactly this sequence of
// passes yields; link resolution depends on it, so the gap sequence must not
// be "improved".
template <typename SubjectOf>
void SortSubjects(std::uint32_t count, std::uint32_t* indices, SubjectOf&& subjectOf) {
    for (std::uint32_t gap = count / 2; gap > 1; gap /= 2) {
        for (std::uint32_t s = 0; s < gap; ++s) SortSubjectChain(indices + s, count - s, gap, subjectOf);
    }
    SortSubjectChain(indices, count, 1, subjectOf);
}

// Binary search of `name` over the first `count` sorted entry indices, by
// CompareSubjects. Returns the entry index whose subject compares equal, or
// -1. Among equal subjects the one the halving search meets first wins, which
// is why the order of equal subjects after the sort matters.
template <typename SubjectOf>
std::int32_t FindSubject(const char* name, const std::uint32_t* sorted, std::int32_t count,
                         SubjectOf&& subjectOf) {
    const std::uint64_t namePrefix = SubjectPrefix(name);
    std::int32_t lo = 0;
    std::int32_t hi = count - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const int order =
            subject_sort_detail::CompareNameToEntry(name, namePrefix, subjectOf, sorted[mid], 0);
        if (order < 0) {
            hi = mid - 1;
        } else if (order > 0) {
            lo = mid + 1;
        } else {
            return static_cast<std::int32_t>(sorted[mid]);
        }
    }
    return -1;
}
