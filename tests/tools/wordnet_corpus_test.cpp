// The benchmark corpus: size, determinism, and links that all resolve.
#include "tools/wordnet_corpus.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "tools/lv_builder.h"

namespace {

using lvtools::LvEntry;

// Counts text bytes only, not subjects, which is what the generators' byte budget is checked
// against.
std::size_t TotalText(const std::vector<LvEntry>& entries) {
    std::size_t total = 0;
    for (const LvEntry& e : entries) total += e.text.size();
    return total;
}

// Every link target (TAB 17 up to ">" or TAB) must name a subject of the
// corpus, so that the writer resolves it; every link is closed by TAB 18.
void ExpectLinksResolve(const std::vector<LvEntry>& entries) {
    std::unordered_set<std::string> subjects;
    for (const LvEntry& e : entries) subjects.insert(e.subject);
    std::size_t links = 0;
    for (const LvEntry& e : entries) {
        // A NUL in a subject or text would have no accepted escape in the description format.
        ASSERT_EQ(e.subject.find('\0'), std::string::npos);
        ASSERT_EQ(e.text.find('\0'), std::string::npos);
        // The search restarts two bytes past the marker, so the next match is a later link rather
        // than the same one.
        for (std::size_t at = e.text.find("\t\x11"); at != std::string::npos;
             at = e.text.find("\t\x11", at + 2)) {
            // The target ends at '>', where a label follows, or at TAB, where the link closes
            // without a label.
            const std::size_t end = e.text.find_first_of(">\t", at + 2);
            ASSERT_NE(end, std::string::npos) << e.subject;
            // The length skips the two marker bytes: a marker at 4 with '>' at 12 gives a 6-byte
            // target.
            const std::string target = e.text.substr(at + 2, end - at - 2);
            EXPECT_EQ(subjects.count(target), 1u) << e.subject << " links to " << target;
            // The closing TAB 18 is searched for anywhere after the target, so this checks only
            // that one follows, not that it belongs to this link.
            EXPECT_NE(e.text.find("\t\x12", end), std::string::npos) << e.subject;
            ++links;
        }
    }
    // The corpus must hold more links than half its entry count.
    EXPECT_GT(links, entries.size() / 2);
}

// Both generators must return exactly the requested count with unique subjects and at least the
// requested text bytes. Two calls with equal arguments must produce identical entries.
TEST(Corpus, SmallCorpusHasTheAskedShape) {
    for (bool synthetic : {false, true}) {
        SCOPED_TRACE(synthetic ? "synthetic" : "wordnet");
        const auto make = [synthetic](std::size_t n, std::size_t bytes) {
            return synthetic ? lvtools::MakeSyntheticCorpus(n, bytes) : lvtools::MakeWordnetCorpus(n, bytes);
        };
        const std::vector<LvEntry> corpus = make(2000, 1000000);
        ASSERT_EQ(corpus.size(), 2000u);
        EXPECT_GE(TotalText(corpus), 1000000u);
        ExpectLinksResolve(corpus);
        std::unordered_set<std::string> subjects;
        for (const LvEntry& e : corpus) EXPECT_TRUE(subjects.insert(e.subject).second) << e.subject;

        const std::vector<LvEntry> again = make(2000, 1000000);
        ASSERT_EQ(again.size(), corpus.size());
        for (std::size_t i = 0; i < corpus.size(); ++i) {
            EXPECT_EQ(again[i].subject, corpus[i].subject);
            EXPECT_EQ(again[i].text, corpus[i].text);
        }
    }
}

// With default arguments the corpus has 100000 entries and at least 20 MiB of text, and the
// builder accepts it with default options.
TEST(Corpus, DefaultSizeAndTheBuilderAcceptsIt) {
    const std::vector<LvEntry> corpus = lvtools::MakeWordnetCorpus();
    EXPECT_EQ(corpus.size(), 100000u);
    EXPECT_GE(TotalText(corpus), 20u * 1024u * 1024u);
    std::vector<std::uint8_t> image;
    std::string error;
    EXPECT_TRUE(lvtools::BuildLvDocument(corpus, lvtools::LvBuildOptions{}, image, error)) << error;
}

// A text budget of 0 means no growth. The fallback is compared to the synthetic corpus by count
// and first text only.
TEST(Corpus, MissingWordnetFallsBackToSynthetic) {
    EXPECT_FALSE(lvtools::WordnetInstalled("/nonexistent"));
    const std::vector<LvEntry> fallback = lvtools::MakeWordnetCorpus(500, 0, "/nonexistent");
    const std::vector<LvEntry> synthetic = lvtools::MakeSyntheticCorpus(500, 0);
    ASSERT_EQ(fallback.size(), synthetic.size());
    EXPECT_EQ(fallback.front().text, synthetic.front().text);
}

// A miniature WordNet in the data-file format: licence lines, hex word
// counts, adjective markers, pointers across files, verb frames, glosses.
TEST(Corpus, ReadsTheWordnetDataFormat) {
    const std::string dir = testing::TempDir() + "mini_wordnet";
    // mkdir -p succeeds even if the directory is left over from an earlier run.
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    const auto write = [&dir](const char* name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    };
    // The first line starts with spaces, marking it as a licence line that is not read as a
    // synset.
    write("data.noun",
          "  1 This software and database is being provided\n"
          "00001740 03 n 02 fruit 0 Fruit_tree 1 001 @ 00000100 n 0000 | the ripened ovary of a plant  \n"
          "00000100 03 n 01 food 0 001 ~ 00001740 n 0000 | any substance that can be eaten  \n");
    write("data.verb", "00000200 29 v 01 eat 0 001 + 00000100 n 0101 01 + 02 00 | take in solid food  \n");
    write("data.adj", "00000300 00 a 01 ripe(a) 0 000 | fully developed  \n");
    write("data.adv", "");
    ASSERT_TRUE(lvtools::WordnetInstalled(dir));

    // Seven entries are asked for but there are only five words. Numbering wraps around, giving
    // "fruit (2)" and "Fruit tree (2)" with the same text as the first pass. Underscores become
    // spaces and "(a)" is dropped from "ripe".
    const std::vector<LvEntry> corpus = lvtools::MakeWordnetCorpus(7, 0, dir);
    ASSERT_EQ(corpus.size(), 7u);
    const char* const subjects[] = {"fruit", "Fruit tree", "food",          "eat",
                                    "ripe",  "fruit (2)",  "Fruit tree (2)"};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(corpus[i].subject, subjects[i]);
    const std::string& fruit = corpus[0].text;
    // The part of speech comes before the gloss. The synset's other word links without a label,
    // while the "@" and "+" pointers become "broader:" and "related:" labels naming the target
    // word.
    EXPECT_NE(fruit.find("\t\x05noun\t\x06 the ripened ovary of a plant"), std::string::npos);
    EXPECT_NE(fruit.find("\t\x11"
                         "Fruit tree\t\x12"),
              std::string::npos);
    EXPECT_NE(fruit.find("\t\x11"
                         "food>broader: food\t\x12"),
              std::string::npos);
    EXPECT_NE(corpus[3].text.find("take in solid food"), std::string::npos);
    EXPECT_NE(corpus[3].text.find("\t\x11"
                                  "food>related: food\t\x12"),
              std::string::npos);
    EXPECT_EQ(corpus[5].text, fruit);
    ExpectLinksResolve(corpus);

    // Growing the texts to the asked size appends related glosses.
    const std::vector<LvEntry> grown = lvtools::MakeWordnetCorpus(5, 2000, dir);
    EXPECT_GE(TotalText(grown), 2000u);
    EXPECT_EQ(grown[0].text.rfind(corpus[0].text, 0), 0u);
    // Any failed ASSERT above returns early and leaves this directory in place.
    std::system(("rm -rf " + dir).c_str());
}

// The expected order traces as follows. "_" comes first. Then "a", "A" and "a" keep input order 1,
// 2, 8 because "A" folds to "a". "abc" precedes "abcd" as a prefix, then "b", then "Z", and 0xE9
// comes last.
TEST(Corpus, SortFollowsTheHandheldOrder) {
    std::vector<LvEntry> entries = {{"b", "0"},    {"a", "1"},   {"A", "2"},    {"_", "3"}, {"Z", "4"},
                                    {"\xE9", "5"}, {"abc", "6"}, {"abcd", "7"}, {"a", "8"}};
    lvtools::SortEntriesBySubject(entries);
    std::string order;
    for (const LvEntry& e : entries) order += e.text;
    // ASCII capitals count as small letters, so "_" (95) comes before both
    // "a" and "Z"; equal subjects keep their order; bytes from 128 up are last.
    EXPECT_EQ(order, "312867045");
}

// Only the first 28 bytes are read, as little-endian 32-bit words. The kind is at byte 8 and the
// version at byte 16. The entry count is at 24 in version 2000 files, where byte 20 is the sorted
// word, and at 20 in legacy files. Refused usage must leave no output file.
TEST(MkcorpusCommand, WritesBothLayoutsAndRefusesBadUsage) {
    const std::string out = testing::TempDir() + "mkcorpus_test.lv";
    struct Case {
        std::string args;
        int status;
        std::uint32_t version;  // of the written file
    } cases[] = {
        {"--entries 300 --text-bytes 100000 --sorted --block-size 512", 0, 2000},
        {"--entries 300 --text-bytes 0 --synthetic --legacy", 0, 1992},
        {"--entries x", 2, 0},
        {"--block-size 0", 2, 0},
        {"--frobnicate", 2, 0},
    };
    for (const Case& c : cases) {
        // Removing the output first lets a refused run be checked for leaving no file behind.
        std::remove(out.c_str());
        const std::string command = std::string(MKCORPUS_PATH) + " -o " + out + " " + c.args + " 2>/dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.args;
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.args;
        std::ifstream in(out, std::ios::binary);
        if (c.status != 0) {
            EXPECT_FALSE(in.good()) << c.args;
            continue;
        }
        std::vector<unsigned char> header(28);
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(header.data()), 28)) << c.args;
        const auto word = [&header](std::size_t at) {
            // The top byte is cast so the shift by 24 happens in unsigned 32 bits. An int shift of
            // 0xFF by 24 would overflow the sign bit.
            return header[at] | header[at + 1] << 8 | header[at + 2] << 16 |
                   static_cast<std::uint32_t>(header[at + 3]) << 24;
        };
        EXPECT_EQ(word(8), lvtools::kLvKindPrimary);
        EXPECT_EQ(word(16), c.version);
        EXPECT_EQ(word(c.version == 2000 ? 24 : 20), 300u) << "entry count";
        if (c.version == 2000) {
            EXPECT_EQ(word(20), 1u) << "sorted word";
        }
    }
}

}  // namespace
