// Large, realistic entry lists for benchmarks and scale tests, built from the
// WordNet database files of Debian's wordnet-base package (data.noun,
// data.verb, data.adj, data.adv), or, where it is not installed, from a
// synthetic dictionary of the same shape.
//
// Each entry's subject is a lemma (underscores become spaces; the first
// entryCount distinct lemmas in file order). Its text is a heading, then per
// sense the part of speech, the gloss, the synonyms as links (TAB 17 lemma
// TAB 18) and related lemmas as links with a display text (TAB 17 lemma ">"
// display TAB 18), joined with line-break tags (TAB 8, 9, 10) and style tags
// (TAB 5/6/7, TAB 15/16); every link names a subject of the corpus. Texts are
// then extended round by round with related glosses until the texts together
// hold at least minTextBytes bytes. Output depends only on the arguments and
// the data files: the same call gives the same entries on every machine.
//
// Costs: reading WordNet takes about a second and ~100 MB of memory at the
// default size; the result holds the texts themselves (~20 MB for 100,000
// entries and 20 MiB of text).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/lv_builder.h"

namespace lvtools {

constexpr const char* kDefaultWordnetDir = "/usr/share/wordnet";
constexpr std::size_t kDefaultCorpusEntries = 100000;
constexpr std::size_t kDefaultCorpusTextBytes = 20u * 1024u * 1024u;

// True when the four data files can be opened in `dir`.
bool WordnetInstalled(const std::string& dir = kDefaultWordnetDir);

// Exactly `entryCount` entries with at least `minTextBytes` bytes of text in
// all (no text exceeds ~1 MB). From WordNet when installed in `dir`, else
// synthetic. Beyond WordNet's ~149,000 lemmas, further entries repeat
// lemmas with a numeric suffix ("dog (2)"). Entries come in data-file order,
// not sorted. Never contains a NUL byte.
std::vector<LvEntry> MakeWordnetCorpus(std::size_t entryCount = kDefaultCorpusEntries,
                                       std::size_t minTextBytes = kDefaultCorpusTextBytes,
                                       const std::string& dir = kDefaultWordnetDir);

// The same shape from a deterministic synthetic dictionary (no files read).
std::vector<LvEntry> MakeSyntheticCorpus(std::size_t entryCount = kDefaultCorpusEntries,
                                         std::size_t minTextBytes = kDefaultCorpusTextBytes);

// Sorts by subject the way the handheld orders them: byte by byte, ASCII
// letters without regard to case, unsigned; equal subjects keep their order.
void SortEntriesBySubject(std::vector<LvEntry>& entries);

}  // namespace lvtools
