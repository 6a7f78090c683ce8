// Writes the seed corpus of fuzz_source_document: small documents of both
// layouts that between them reach every path of the reader (continuation
// chains across blocks, heads at block ends, sections, the legacy codes).
//   make_source_document_seeds <folder>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/lv_builder.h"

namespace {

// Builds count entries. Each subject is a word from the list plus the entry number. Each text
// repeats list words until it reaches half, once or one and a half times textLength, cycling with
// i.
std::vector<lvtools::LvEntry> Entries(int count, std::size_t textLength, unsigned seed) {
    static const char* const kWords[] = {"atlas", "river", "Mount", "sea",  "plain",
                                         "@",     "\t1",   "city",  "(old)"};
    std::vector<lvtools::LvEntry> entries;
    for (int i = 0; i < count; ++i) {
        lvtools::LvEntry entry;
        // The 9 is the size of kWords; growing the list means changing both modulos.
        entry.subject = std::string(kWords[(i + seed) % 9]) + " " + std::to_string(i);
        std::size_t k = seed + static_cast<unsigned>(i);
        // With textLength 60, entries 0, 1 and 2 aim for 30, 60 and 90 bytes; the last word may
        // overshoot the target.
        while (entry.text.size() < textLength * static_cast<std::size_t>(i % 3 + 1) / 2) {
            entry.text += kWords[k % 9];
            entry.text += ' ';
            // k walks the list in a fixed order that depends on the seed; wrapping on overflow
            // does no harm to an index taken modulo 9.
            k = k * 7 + 3;
        }
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    struct Seed {
        std::string name;
        std::vector<lvtools::LvEntry> entries;
        lvtools::LvBuildOptions options;
    };
    std::vector<Seed> seeds;
    auto add = [&](std::string name, std::vector<lvtools::LvEntry> entries, lvtools::LvBuildOptions options) {
        seeds.push_back({std::move(name), std::move(entries), options});
    };

    lvtools::LvBuildOptions o;
    o.entryBlockSize = 256;
    o.contBlockSize = 64;
    o.continuationThreshold = 40;
    o.textHeadBytes = 8;
    add("current_chains", Entries(12, 60, 1), o);
    // o keeps the block sizes set above, so this seed differs from the previous one only in
    // version and encoding.
    o.version = 2001;
    o.encoding = lvtools::LvBlockEncoding::kLiteral;
    add("current_literal_2001", Entries(8, 50, 2), o);

    lvtools::LvBuildOptions tiny;
    tiny.entryBlockSize = 24;
    tiny.contBlockSize = 16;
    tiny.continuationThreshold = 4;
    tiny.textHeadBytes = 2;
    tiny.sorted = 1;
    tiny.prefixLowBits = 0x15;
    add("current_tiny_blocks", Entries(10, 30, 3), tiny);
    // Same tiny settings as the previous seed, now with trailing padding.
    tiny.trailingPadding = 5000;
    add("current_tiny_blocks_padded", Entries(6, 20, 4), tiny);

    lvtools::LvBuildOptions gaps;
    gaps.entryBlockSize = 128;
    gaps.contBlockSize = 128;
    gaps.gapBefore = {120, 0, 100, 3};
    add("current_heads_at_block_ends", Entries(6, 40, 5), gaps);

    lvtools::LvBuildOptions sections;
    sections.kind = lvtools::kLvKindAlternate;
    sections.sections = {{1, 1, "body of one"}, {2, 1, ""}, {3, 1, std::string(40, 'x')}};
    sections.entryBlockSize = 512;
    add("current_sections", Entries(5, 30, 6), sections);

    add("current_empty", {}, lvtools::LvBuildOptions{});
    add("current_empty_texts", {{"a", ""}, {"b", ""}, {"", ""}}, lvtools::LvBuildOptions{});

    for (unsigned version : {1991U, 1992U, 1993U, 1994U}) {
        lvtools::LvBuildOptions legacy;
        legacy.layout = lvtools::LvLayout::kLegacy;
        // The version also serves as the seed of Entries, so each legacy file gets different
        // words.
        legacy.version = version;
        add("legacy_" + std::to_string(version), Entries(8, 40, version), legacy);
    }

    // A failing seed does not stop the others; exit code 1 reports any failure, while 2 is kept
    // for a wrong argument count.
    int failures = 0;
    for (const Seed& seed : seeds) {
        std::string error;
        if (!lvtools::WriteLvFile(seed.entries, seed.options, folder + "/" + seed.name + ".lv", error)) {
            std::fprintf(stderr, "%s: %s\n", seed.name.c_str(), error.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
