#include "writer/subject_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/writer/link_engine.h"

namespace {

int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(CompareSubjects, FoldsOnlyAsciiLettersAndComparesUnsigned) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"Apple", "aPPLE", 0},
        {"", "", 0},
        {"abc", "abcd", -1},  // the string that ends first is smaller
        {"", "a", -1},
        {"abd", "ABC", 1},
        // Letters compare as a..z (97..122), so the underscore (95) and the
        // brackets between Z and a sort before every letter, in either case.
        {"_", "a", -1},
        {"_", "A", -1},
        {"Z", "_", 1},
        {"[", "a", -1},
        {"@", "A", -1},  // 64, just below the folded range
        // Bytes from 128 up are unsigned and never folded.
        {"a\x80", "a\x7F", 1},
        {"\xC9", "\xE9", -1},
        {"\xE9", "z", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareSubjects(c.a, c.b)), c.order) << '"' << c.a << "\" vs \"" << c.b << '"';
        EXPECT_EQ(Sign(CompareSubjects(c.b, c.a)), -c.order) << '"' << c.b << "\" vs \"" << c.a << '"';
    }
}

std::vector<std::uint32_t> SortedOrder(const std::vector<std::string>& subjects) {
    LinkEngine engine;
    engine.SetSubjects(subjects);
    return engine.SortedIndex();
}

TEST(SortSubjects, EqualSubjectsEndInTheOrderTheGapPassesGive) {
    EXPECT_EQ(SortedOrder({"b", "a", "A", "a", "B"}), (std::vector<std::uint32_t>{2, 1, 3, 0, 4}));
}

TEST(SortSubjects, SmallDocumentsSortedByFinalPassAlone) {
    EXPECT_EQ(SortedOrder({}), (std::vector<std::uint32_t>{}));
    EXPECT_EQ(SortedOrder({"x"}), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(SortedOrder({"b", "A"}), (std::vector<std::uint32_t>{1, 0}));
    // An insertion pass keeps equal subjects in source order.
    EXPECT_EQ(SortedOrder({"B", "a", "b"}), (std::vector<std::uint32_t>{1, 0, 2}));
}

TEST(SortSubjects, ChainPassTouchesOnlyItsChain) {
    LinkEngine engine;
    engine.SetSubjects({"d", "z", "c", "y", "b", "x", "a"}, false);
    auto& index = engine.SortedIndex();
    engine.WriteLVDTextV2SortChain(index.data(), 7, 2);
    EXPECT_EQ(index, (std::vector<std::uint32_t>{6, 1, 4, 3, 2, 5, 0}));
}

// The same procedure from its description, written as a list of gaps and a
// plain insertion per chain, to pin the gap sequence (n = 100: 50, 25, 12, 6,
// 3, then 1) through the order of equal subjects.
std::vector<std::uint32_t> ModelShellSort(const std::vector<std::string>& subjects) {
    const std::uint32_t n = static_cast<std::uint32_t>(subjects.size());
    std::vector<std::uint32_t> gaps;
    for (std::uint32_t g = n / 2; g > 1; g /= 2) gaps.push_back(g);
    gaps.push_back(1);
    std::vector<std::uint32_t> a(n);
    for (std::uint32_t i = 0; i < n; ++i) a[i] = i;
    auto less = [&](std::uint32_t x, std::uint32_t y) {
        return CompareSubjects(subjects[x].c_str(), subjects[y].c_str()) < 0;
    };
    for (std::uint32_t g : gaps) {
        for (std::uint32_t s = 0; s < g; ++s) {
            for (std::uint32_t b = s + g; b < n; b += g) {
                for (std::uint32_t d = b; d >= s + g && less(a[d], a[d - g]); d -= g)
                    std::swap(a[d], a[d - g]);
            }
        }
    }
    return a;
}

TEST(SortSubjects, OrderOfEqualSubjectsFollowsTheHalvingGaps) {
    std::mt19937 rng(100);
    for (std::size_t n : {5u, 17u, 100u, 1000u, 4097u}) {
        std::vector<std::string> subjects;
        // Long subjects that agree in their first eight folded bytes go past
        // the prefixes the engine's sort compares first.
        const char* const kinds[] = {"a",  "A",        "b",        "B",         "_",
                                     "ab", "abcdefgh", "ABCDEFGH", "abcdefghi", "abcdefgH_"};
        for (std::size_t i = 0; i < n; ++i) subjects.push_back(kinds[rng() % std::size(kinds)]);
        EXPECT_EQ(SortedOrder(subjects), ModelShellSort(subjects)) << "n = " << n;
    }
}

// An accessor that keeps prefixes, as the engine's does.
struct WithPrefixes {
    const std::vector<std::string>& subjects;
    std::vector<std::uint64_t> prefixes;
    const char* operator()(std::uint32_t i) const { return subjects[i].c_str(); }
    std::uint64_t Prefix(std::uint32_t i) const { return prefixes[i]; }
};

TEST(SubjectPrefix, ComparingThroughPrefixesAgreesWithComparingSubjects) {
    // Few byte values, lengths around the eight bytes of a prefix: many pairs
    // share a prefix, end inside it or differ just behind it.
    std::mt19937 rng(8);
    const char alphabet[] = {'a', 'A', 'b', '_', '\x80', '\xFF', 'z', 'Z'};
    std::vector<std::string> subjects;
    for (int i = 0; i < 400; ++i) {
        std::string s(rng() % 13, 'a');
        for (char& c : s) c = rng() % 4 == 0 ? alphabet[rng() % std::size(alphabet)] : 'a';
        subjects.push_back(s);
    }
    WithPrefixes keyed{subjects, {}};
    for (const std::string& s : subjects) keyed.prefixes.push_back(SubjectPrefix(s.c_str()));
    const auto plain = [&](std::uint32_t i) { return subjects[i].c_str(); };
    for (std::uint32_t a = 0; a < subjects.size(); ++a) {
        for (std::uint32_t b = 0; b < subjects.size(); ++b) {
            ASSERT_EQ(Sign(subject_sort_detail::CompareEntries(keyed, a, b, 0)),
                      Sign(CompareSubjects(subjects[a].c_str(), subjects[b].c_str())))
                << '"' << subjects[a] << "\" vs \"" << subjects[b] << '"';
        }
    }

    std::vector<std::uint32_t> byPrefix(subjects.size());
    for (std::uint32_t i = 0; i < byPrefix.size(); ++i) byPrefix[i] = i;
    std::vector<std::uint32_t> bySubject = byPrefix;
    SortSubjects(static_cast<std::uint32_t>(byPrefix.size()), byPrefix.data(), keyed);
    SortSubjects(static_cast<std::uint32_t>(bySubject.size()), bySubject.data(), plain);
    ASSERT_EQ(byPrefix, bySubject);
    const auto count = static_cast<std::int32_t>(byPrefix.size());
    for (const std::string& name : {std::string(), std::string("AAAAAAAA"), std::string("aaaaaaaaa"),
                                    std::string("aaaaaaa_"), std::string("aaaaaaaaaaaaaaaa")}) {
        EXPECT_EQ(FindSubject(name.c_str(), byPrefix.data(), count, keyed),
                  FindSubject(name.c_str(), byPrefix.data(), count, plain))
            << name;
    }
    for (const std::string& name : subjects) {
        ASSERT_EQ(FindSubject(name.c_str(), byPrefix.data(), count, keyed),
                  FindSubject(name.c_str(), byPrefix.data(), count, plain))
            << name;
    }
}

TEST(SortSubjects, DistinctSubjectsAscend) {
    std::mt19937 rng(7);
    std::vector<std::string> subjects;
    for (int i = 0; i < 5000; ++i) {
        std::string s;
        const std::size_t length = rng() % 12;
        for (std::size_t k = 0; k < length; ++k) s.push_back(static_cast<char>(1 + rng() % 255));
        subjects.push_back(s);
    }
    const auto order = SortedOrder(subjects);
    std::vector<std::uint32_t> permutation = order;
    std::sort(permutation.begin(), permutation.end());
    for (std::uint32_t i = 0; i < permutation.size(); ++i) ASSERT_EQ(permutation[i], i);
    for (std::size_t i = 1; i < order.size(); ++i) {
        ASSERT_LE(CompareSubjects(subjects[order[i - 1]].c_str(), subjects[order[i]].c_str()), 0) << i;
    }
}

TEST(FindSubject, HalvingSearchOverSortedIndex) {
    const std::vector<std::string> subjects = {"b", "a", "A", "a", "B", "_under", "Zed"};
    LinkEngine engine;
    engine.SetSubjects(subjects);
    const auto& sorted = engine.SortedIndex();
    auto subjectOf = [&](std::uint32_t i) { return subjects[i].c_str(); };
    auto find = [&](const char* name) {
        return FindSubject(name, sorted.data(), static_cast<std::int32_t>(sorted.size()), subjectOf);
    };
    EXPECT_EQ(find("_UNDER"), 5);
    EXPECT_EQ(find("zed"), 6);
    EXPECT_EQ(find("c"), -1);
    EXPECT_EQ(find(""), -1);
    // Sorted: "_under", the three "a", the two "b", "Zed". The search meets
    // position 3 first, the last of the "a": which entry stands there is
    // what the sort made of the equal subjects.
    EXPECT_EQ(find("A"), static_cast<std::int32_t>(sorted[3]));
    EXPECT_EQ(FindSubject("a", sorted.data(), 0, subjectOf), -1);
}

}  // namespace
