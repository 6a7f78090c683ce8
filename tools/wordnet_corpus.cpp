/*
 * Builds in-memory lists of LvEntry for benchmark documents, either from the four WordNet data
 * files or from an invented dictionary made with a fixed-seed generator. Both sources are first
 * turned into Synset records whose pointers hold indexes into the same vector. CorpusFromSynsets
 * then makes one entry per distinct lemma, with tagged text carrying the sense glosses, synonym
 * links and related-sense links. Entries beyond the number of lemmas repeat earlier texts under
 * numbered subjects, and a final pass appends more glosses until the requested byte total is
 * reached. SortEntriesBySubject can reorder the result afterwards with a case-insensitive ASCII
 * comparison.
 */
#include "tools/wordnet_corpus.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <unordered_map>

namespace lvtools {
namespace {

// One relation of a synset: the pointer symbol character, and the index of the target in the
// synset vector. LoadWordnet drops any pointer it cannot resolve and synthetic targets are drawn
// below count, so target is always a valid index.
struct Pointer {
    char symbol;
    std::uint32_t target;  // synset number
};

// words holds subjects already passed through Lemma. Both sources leave words non-empty, which
// CorpusFromSynsets relies on when it reads words.front().
struct Synset {
    char pos;  // n, v, a, s, r
    std::vector<std::string> words;
    std::vector<Pointer> pointers;
    std::string gloss;
};

// Caps that keep each entry's text bounded: at most six senses per lemma, and per sense at most
// four related links and six synonym links.
constexpr std::size_t kMaxSensesPerEntry = 6;
constexpr std::size_t kMaxRelatedPerSense = 4;
constexpr std::size_t kMaxSynonymsPerSense = 6;

// Indexed by the numbers FileOfPos returns. LoadWordnet combines that index with a byte offset
// into a single lookup key.
const char* const kDataFiles[4] = {"data.noun", "data.verb", "data.adj", "data.adv"};

// 's' shares the adjective file with 'a'. Any other unlisted character yields -1, and LoadWordnet
// drops pointers whose part of speech maps there.
int FileOfPos(char pos) {
    switch (pos) {
        case 'n':
            return 0;
        case 'v':
            return 1;
        case 'a':
        case 's':
            return 2;
        case 'r':
            return 3;
        default:
            return -1;
    }
}

// Anything not listed, not just 'r', is named "adverb".
const char* PosName(char pos) {
    switch (pos) {
        case 'n':
            return "noun";
        case 'v':
            return "verb";
        case 'a':
        case 's':
            return "adjective";
        default:
            return "adverb";
    }
}

// Symbols without a name of their own, such as '+' in the synthetic data, are shown as "related".
const char* RelationName(char symbol) {
    switch (symbol) {
        case '@':
            return "broader";
        case '~':
            return "narrower";
        case '!':
            return "opposite";
        case '&':
            return "similar";
        case '#':
            return "whole";
        case '%':
            return "part";
        case '=':
            return "attribute";
        default:
            return "related";
    }
}

// Lemma as a subject: underscores to spaces, adjective markers "(a)", "(p)",
// "(ip)" removed. Bytes outside printable ASCII do not occur in the files.
std::string Lemma(const std::string& word) {
    // The marker is cut only when the word ends with ')', and the first '(' found sets the cut. So
    // "long(a)" becomes "long", and "big_deal" becomes "big deal".
    std::string s = word;
    const std::size_t paren = s.find('(');
    if (paren != std::string::npos && !s.empty() && s.back() == ')') s.resize(paren);
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

// Reads the whole file. Returns false when the file cannot be opened or the stream goes bad while
// copying.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return !in.bad();
}

// Parses the four data files (format: wndb(5)). Lines that do not parse are
// skipped; pointers to unknown synsets are dropped.
std::vector<Synset> LoadWordnet(const std::string& dir) {
    // Pointers are kept raw on the first pass because a target may come later in the same file or
    // in a later file. The loop after the files resolves them through byOffset.
    struct RawPointer {
        char symbol;
        int file;
        std::uint32_t offset;
    };
    std::vector<Synset> synsets;
    std::vector<std::vector<RawPointer>> raw;
    std::unordered_map<std::uint64_t, std::uint32_t> byOffset;  // file << 32 | offset
    for (int file = 0; file < 4; ++file) {
        std::string data;
        // One missing data file makes the whole load empty, which MakeWordnetCorpus takes as the
        // cue to use the synthetic dictionary.
        if (!ReadFile(dir + "/" + kDataFiles[file], data)) return {};
        std::size_t start = 0;
        while (start < data.size()) {
            std::size_t end = data.find('\n', start);
            if (end == std::string::npos) end = data.size();
            const std::size_t lineStart = start;
            // start moves past the newline before any check, so every continue below still
            // advances to the next line.
            start = end + 1;
            if (end == lineStart || data[lineStart] == ' ') continue;  // licence header
            std::size_t bar = data.find(" | ", lineStart);
            // A " | " found on a later line, or not at all (npos), lies past end. The field reader
            // is then bounded by the line end, and the gloss stays empty.
            if (bar > end) bar = end;
            // Fields are separated by single spaces up to the gloss.
            std::size_t at = lineStart;
            // Returns the next space-separated token before bar, or an empty string once the
            // fields run out, which the loops below treat as a stopping point.
            auto field = [&]() -> std::string {
                while (at < bar && data[at] == ' ') ++at;
                const std::size_t from = at;
                while (at < bar && data[at] != ' ') ++at;
                return data.substr(from, at - from);
            };
            const std::string offsetText = field();
            field();  // lexicographer file number
            const std::string type = field();
            const std::string countHex = field();
            // A line missing any of these leading fields is not taken as a synset.
            if (offsetText.empty() || type.empty() || countHex.empty()) continue;
            const auto offset = static_cast<std::uint32_t>(std::strtoul(offsetText.c_str(), nullptr, 10));
            Synset s;
            s.pos = type[0];
            // The word count is read in base 16; the pointer count below is read in base 10.
            const unsigned long words = std::strtoul(countHex.c_str(), nullptr, 16);
            for (unsigned long w = 0; w < words; ++w) {
                std::string word = field();
                field();  // lex_id
                // A short word list ends the loop early instead of reading pointer fields as
                // words.
                if (word.empty()) break;
                s.words.push_back(Lemma(word));
            }
            const unsigned long pointers = std::strtoul(field().c_str(), nullptr, 10);
            std::vector<RawPointer> links;
            for (unsigned long k = 0; k < pointers; ++k) {
                const std::string symbol = field();
                const std::string target = field();
                const std::string pos = field();
                field();  // source/target word numbers
                // Each pointer takes four fields. An unknown part of speech drops just that
                // pointer, while its fields are still consumed.
                if (symbol.empty() || pos.empty()) break;
                const int targetFile = FileOfPos(pos[0]);
                if (targetFile >= 0) {
                    links.push_back({symbol[0], targetFile,
                                     static_cast<std::uint32_t>(std::strtoul(target.c_str(), nullptr, 10))});
                }
            }
            if (bar < end) {
                // The gloss is everything after " | " up to the line end, with trailing spaces and
                // a carriage return trimmed.
                s.gloss = data.substr(bar + 3, end - bar - 3);
                while (!s.gloss.empty() && (s.gloss.back() == ' ' || s.gloss.back() == '\r'))
                    s.gloss.pop_back();
            }
            // Synsets without a first word are skipped before being registered in byOffset, so
            // pointers to them are dropped when pointers are resolved.
            if (s.words.empty() || s.words.front().empty()) continue;
            // Offsets identify a synset only within one file, so the key puts the file number in
            // the high 32 bits and the offset in the low ones. For example, offset 12345 in
            // data.verb gives 1 << 32 | 12345.
            byOffset[(static_cast<std::uint64_t>(file) << 32) | offset] =
                static_cast<std::uint32_t>(synsets.size());
            synsets.push_back(std::move(s));
            raw.push_back(std::move(links));
        }
    }
    // raw[i] lines up with synsets[i] because both were pushed together.
    for (std::size_t i = 0; i < synsets.size(); ++i) {
        for (const RawPointer& p : raw[i]) {
            const auto found = byOffset.find((static_cast<std::uint64_t>(p.file) << 32) | p.offset);
            if (found != byOffset.end()) synsets[i].pointers.push_back({p.symbol, found->second});
        }
    }
    return synsets;
}

// A dictionary of invented words with the proportions of WordNet: mostly
// nouns, one to three words per sense, a handful of pointers, a gloss of
// eight to thirty words.
std::vector<Synset> SyntheticSynsets(std::size_t count) {
    static const char* const syllables[] = {
        "ka", "lo",  "mi",  "ren", "sa",  "tor", "vel", "an", "dor", "ish", "qua", "bel", "fen", "gra", "hu",
        "jo", "nim", "pel", "ru",  "zet", "ost", "ub",  "wy", "xe",  "cal", "dri", "ey",  "mor", "ple", "th"};
    static const char* const fillers[] = {"the", "of",   "a",   "or", "and", "that", "which", "in",
                                          "to",  "with", "for", "as", "by",  "an",   "kind",  "used"};
    // The fixed seed makes the dictionary identical on every run for a given count, so benchmark
    // documents are reproducible.
    std::mt19937 rng(20261215);
    auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto word = [&]() {
        std::string w;
        // Each invented word has two to four syllables.
        const std::size_t parts = 2 + pick(3);
        for (std::size_t k = 0; k < parts; ++k) w += syllables[pick(std::size(syllables))];
        return w;
    };
    std::vector<Synset> synsets(count);
    for (std::size_t i = 0; i < count; ++i) {
        Synset& s = synsets[i];
        const std::size_t r = pick(100);
        // Out of 100: 70 nouns, 12 verbs, 14 adjectives and 4 adverbs.
        s.pos = r < 70 ? 'n' : r < 82 ? 'v' : r < 96 ? 'a' : 'r';
        const std::size_t words = 1 + pick(3);
        for (std::size_t k = 0; k < words; ++k) {
            std::string w = word();
            // One word in four gets a second word after a space, and one in ten gets an initial
            // capital. Every syllable starts with a lowercase letter, so the shift to uppercase is
            // valid.
            if (pick(4) == 0) w += " " + word();
            if (pick(10) == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
            s.words.push_back(w);
        }
        // 8 + pick(23) gives between 8 and 30 gloss words, about one in three invented and the
        // rest fillers.
        const std::size_t glossWords = 8 + pick(23);
        for (std::size_t k = 0; k < glossWords; ++k) {
            if (k) s.gloss += ' ';
            s.gloss += pick(3) == 0 ? word() : fillers[pick(std::size(fillers))];
        }
        if (pick(3) == 0) s.gloss += "; \"the " + word() + " was " + word() + "\"";
        const std::size_t pointers = pick(6);
        // pick(8) takes indexes 0 to 7, the eight symbols, never the terminating NUL.
        static const char symbols[] = "@~!&#%=+";
        // Targets can be any index, the synset itself included. With a single synset, no pointers
        // are made.
        for (std::size_t k = 0; k < pointers && count > 1; ++k) {
            s.pointers.push_back({symbols[pick(8)], static_cast<std::uint32_t>(pick(count))});
        }
    }
    return synsets;
}

// Writes the target between two tab-prefixed tag bytes, with '>' and the display text before the
// closing pair when a display is given. AppendLink(t, "dog", "") appends seven bytes.
void AppendLink(std::string& text, const std::string& target, const std::string& display) {
    text += "\t\x11";
    text += target;
    if (!display.empty()) {
        text += '>';
        text += display;
    }
    text += "\t\x12";
}

std::vector<LvEntry> CorpusFromSynsets(const std::vector<Synset>& synsets, std::size_t entryCount,
                                       std::size_t minTextBytes) {
    // Distinct lemmas in file order, with the senses each belongs to.
    std::vector<std::string> lemmas;
    // senses[n] lists the synsets of lemmas[n], and lemmaNumber maps a lemma back to n, its
    // position in first-appearance order.
    std::vector<std::vector<std::uint32_t>> senses;
    std::unordered_map<std::string, std::uint32_t> lemmaNumber;
    for (std::uint32_t s = 0; s < synsets.size(); ++s) {
        for (const std::string& w : synsets[s].words) {
            if (w.empty()) continue;
            auto inserted = lemmaNumber.emplace(w, static_cast<std::uint32_t>(lemmas.size()));
            if (inserted.second) {
                lemmas.push_back(w);
                senses.emplace_back();
            }
            std::vector<std::uint32_t>& list = senses[inserted.first->second];
            // A sense is skipped if the list is full, or if the same synset just added it, as when
            // a synset names the lemma twice.
            if (list.size() < kMaxSensesPerEntry && (list.empty() || list.back() != s)) list.push_back(s);
        }
    }
    std::vector<LvEntry> entries;
    // No lemmas or no requested entries gives an empty corpus. This also keeps distinct above zero
    // for the divisions below.
    if (lemmas.empty() || entryCount == 0) return entries;
    entries.reserve(entryCount);
    // Only the first distinct lemmas get entries. inCorpus limits links to those, so every link
    // target is the subject of some entry.
    const std::size_t distinct = std::min(entryCount, lemmas.size());
    auto inCorpus = [&](const std::string& lemma) {
        const auto found = lemmaNumber.find(lemma);
        return found != lemmaNumber.end() && found->second < distinct;
    };

    std::size_t total = 0;
    for (std::size_t i = 0; i < distinct; ++i) {
        LvEntry e;
        e.subject = lemmas[i];
        std::string& t = e.text;
        // The text starts with the subject between two tags. Then, per sense, come a
        // part-of-speech line, the gloss, up to six synonyms and up to four related links.
        t += "\t\x0f" + e.subject + "\t\x10";
        for (std::size_t k = 0; k < senses[i].size(); ++k) {
            const Synset& s = synsets[senses[i][k]];
            t += "\t\t ";
            t += "\t\x05";
            t += PosName(s.pos);
            t += "\t\x06 ";
            t += s.gloss;
            std::size_t synonyms = 0;
            for (const std::string& w : s.words) {
                if (w == e.subject || !inCorpus(w) || synonyms == kMaxSynonymsPerSense) continue;
                // The first synonym brings the heading; each later one only a comma.
                t += synonyms++ ? ", " : "\t\x08 \t\x07Synonyms:\t\x06 ";
                AppendLink(t, w, "");
            }
            std::size_t related = 0;
            for (const Pointer& p : s.pointers) {
                // Related links use the target synset's first word. The display reads as relation
                // and target, e.g. "broader: animal" for a '@' pointer.
                const std::string& target = synsets[p.target].words.front();
                if (!inCorpus(target) || target == e.subject || related == kMaxRelatedPerSense) continue;
                t += related++ ? "; " : "\t\n See also: ";
                AppendLink(t, target, std::string(RelationName(p.symbol)) + ": " + target);
            }
        }
        // A few tags the handheld does not know, as real documents have.
        if (i % 97 == 0) t += "\t\x02";
        if (i % 389 == 0) t += "\t\x13";
        total += t.size();
        entries.push_back(std::move(e));
    }
    // Further entries repeat lemmas under a numbered subject.
    for (std::size_t i = distinct; i < entryCount; ++i) {
        const LvEntry& base = entries[i % distinct];
        // i / distinct + 1 numbers the copies: with 1000 distinct lemmas, entry 2500 copies entry
        // 500 as "lemma (3)".
        LvEntry e{lemmas[i % distinct] + " (" + std::to_string(i / distinct + 1) + ")", base.text};
        total += e.text.size();
        entries.push_back(std::move(e));
    }
    // Extend texts with the glosses of related senses, one sentence per entry
    // per round, until the corpus is large enough.
    for (std::size_t round = 0; total < minTextBytes; ++round) {
        const std::size_t before = total;
        for (std::size_t i = 0; i < entries.size() && total < minTextBytes; ++i) {
            // Each entry draws on its own senses in turn, one per round. Every lemma has at least
            // one sense, so own.size() is never zero.
            const std::vector<std::uint32_t>& own = senses[i % distinct];
            const Synset& first = synsets[own[round % own.size()]];
            // With no pointer in that sense, the extra gloss comes from a synset picked by entry
            // and round. Otherwise the rounds cycle through that sense's pointer targets.
            std::uint32_t other = static_cast<std::uint32_t>((i * 7919 + round * 104729) % synsets.size());
            if (!first.pointers.empty()) other = first.pointers[round % first.pointers.size()].target;
            const Synset& s = synsets[other];
            std::string more = "\t\t \t\x07";
            more += PosName(s.pos);
            more += ", ";
            more += s.words.front();
            more += ":\t\x06 ";
            more += s.gloss;
            // An entry whose text would pass 1000000 bytes gets nothing this round.
            if (more.size() + entries[i].text.size() > 1000000) continue;
            total += more.size();
            entries[i].text += more;
        }
        if (total == before) break;  // every text is at its cap
    }
    return entries;
}

// Case is folded only for ASCII A to Z, and other bytes compare as unsigned values. When one
// subject is a prefix of the other, the shorter sorts first, so "apple" comes before "Apple pie"
// and "Zeta" comes after "alpha".
int CompareSubjects(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        auto x = static_cast<unsigned char>(a[k]);
        auto y = static_cast<unsigned char>(b[k]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

// True only when all four data files can be opened; their contents are not checked.
bool WordnetInstalled(const std::string& dir) {
    for (const char* name : kDataFiles) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        if (!in) return false;
    }
    return true;
}

std::vector<LvEntry> MakeWordnetCorpus(std::size_t entryCount, std::size_t minTextBytes,
                                       const std::string& dir) {
    std::vector<Synset> synsets = LoadWordnet(dir);
    // A load that yields no synsets, from a missing or unparsable file, falls back to the
    // synthetic dictionary.
    if (synsets.empty()) return MakeSyntheticCorpus(entryCount, minTextBytes);
    return CorpusFromSynsets(synsets, entryCount, minTextBytes);
}

std::vector<LvEntry> MakeSyntheticCorpus(std::size_t entryCount, std::size_t minTextBytes) {
    // Two words per synset on average, a few shared between synsets.
    return CorpusFromSynsets(SyntheticSynsets(entryCount * 2 / 3 + 16), entryCount, minTextBytes);
}

void SortEntriesBySubject(std::vector<LvEntry>& entries) {
    // The sort is stable, so subjects equal under CompareSubjects, such as "Mars" and "mars", keep
    // their original relative order.
    std::stable_sort(entries.begin(), entries.end(), [](const LvEntry& a, const LvEntry& b) {
        return CompareSubjects(a.subject, b.subject) < 0;
    });
}

}  // namespace lvtools
