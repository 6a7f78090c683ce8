// mkcorpus: writes a large source document for benchmarks, from WordNet when
// installed, else from a synthetic dictionary.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>

#include "tools/lv_builder.h"
#include "tools/wordnet_corpus.h"

namespace {

// Printed to standard output by -h or --help. Its default numbers are written out as text,
// separate from the lvtools constants that Run starts from.
constexpr const char* kUsage =
    "Usage: mkcorpus -o OUT.lv [options]\n"
    "\n"
    "Writes a current-layout Lorevault document whose entries are WordNet lemmas\n"
    "(from /usr/share/wordnet) with glosses, synonyms and related lemmas as links.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE      the document to write (required)\n"
    "  --entries N            number of entries (default 100000)\n"
    "  --text-bytes N         at least this many bytes of text in all (default 20971520)\n"
    "  --synthetic            use the synthetic dictionary even if WordNet is installed\n"
    "  --wordnet DIR          WordNet data folder (default /usr/share/wordnet)\n"
    "  --sorted               sort the entries by subject and set the sorted word\n"
    "  --legacy               write the legacy layout (version 1992, 4-bit code)\n"
    "  --block-size N         entry block size (default 4096)\n"
    "  -h, --help             this text\n"
    "  --version              the program's version\n"
    "\n"
    "Exit status: 0 written, 2 bad usage or the document cannot be built or written.\n";

// Writes the message with the program name to standard error and returns exit status 2, so Run and
// main can return its result directly.
int Fail(const std::string& message) {
    std::cerr << "mkcorpus: " << message << "\n";
    return 2;
}

// Accepts only a whole decimal number. An empty string, trailing characters such as "10k" or a
// leading minus are refused, and out is left unchanged then. "0" is accepted, so each caller
// checks its own lower bound.
bool ParseCount(const char* text, std::size_t& out) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || text[0] == '-') return false;
    out = static_cast<std::size_t>(value);
    return true;
}

}  // namespace

// Reads the flags left to right, so a repeated flag keeps its last value and the first bad one
// ends the run. Help and version return at once, without needing -o.
static int Run(int argc, char** argv) {
    std::string output;
    std::string wordnet = lvtools::kDefaultWordnetDir;
    std::size_t entries = lvtools::kDefaultCorpusEntries;
    std::size_t textBytes = lvtools::kDefaultCorpusTextBytes;
    std::size_t blockSize = 4096;
    bool synthetic = false;
    bool sorted = false;
    bool legacy = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A flag that takes a value but is the last argument fails this test and falls through to
        // the unknown-or-incomplete error, instead of reading past argv.
        const bool hasValue = i + 1 < argc;
        if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "mkcorpus " LVD_VERSION "\n";
            return 0;
        } else if ((arg == "-o" || arg == "--output") && hasValue) {
            output = argv[++i];
        } else if (arg == "--entries" && hasValue) {
            if (!ParseCount(argv[++i], entries)) return Fail("bad --entries value");
        } else if (arg == "--text-bytes" && hasValue) {
            if (!ParseCount(argv[++i], textBytes)) return Fail("bad --text-bytes value");
        } else if (arg == "--block-size" && hasValue) {
            // Zero and sizes above 0x40000000 are refused. The upper bound also keeps the value
            // within the 32-bit field it is cast to below.
            if (!ParseCount(argv[++i], blockSize) || blockSize == 0 || blockSize > 0x40000000)
                return Fail("bad --block-size value");
        } else if (arg == "--wordnet" && hasValue) {
            wordnet = argv[++i];
        } else if (arg == "--synthetic") {
            synthetic = true;
        } else if (arg == "--sorted") {
            sorted = true;
        } else if (arg == "--legacy") {
            legacy = true;
        } else {
            return Fail("unknown or incomplete option " + arg + "\nTry mkcorpus --help");
        }
    }
    // Checked only after the loop, so --help and --version work without an output file.
    if (output.empty()) return Fail("-o OUT.lv is required\nTry mkcorpus --help");

    // The timing covers building the corpus and writing the file, not argument parsing.
    const auto start = std::chrono::steady_clock::now();
    // --synthetic wins over an installed WordNet. Otherwise all four data files must open for the
    // WordNet source to be chosen.
    const bool fromWordnet = !synthetic && lvtools::WordnetInstalled(wordnet);
    std::vector<lvtools::LvEntry> corpus = fromWordnet
                                               ? lvtools::MakeWordnetCorpus(entries, textBytes, wordnet)
                                               : lvtools::MakeSyntheticCorpus(entries, textBytes);
    lvtools::LvBuildOptions options;
    // Sorting happens before writing, so the sorted word set here describes the entry order that
    // is actually written.
    if (sorted) {
        lvtools::SortEntriesBySubject(corpus);
        options.sorted = 1;
    }
    // Only the layout and version change here. Every other option keeps the builder's defaults,
    // apart from the block size set below.
    if (legacy) {
        options.layout = lvtools::LvLayout::kLegacy;
        options.version = 1992;
    }
    options.entryBlockSize = static_cast<std::uint32_t>(blockSize);
    std::string error;
    if (!lvtools::WriteLvFile(corpus, options, output, error)) return Fail(error);

    // The text total is summed from the corpus after writing and feeds only the report on standard
    // error.
    std::size_t total = 0;
    for (const auto& e : corpus) total += e.text.size();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cerr << "mkcorpus: " << output << ": " << corpus.size() << " entries, " << total
              << " bytes of text (" << (fromWordnet ? "WordNet" : "synthetic") << "), " << seconds << " s\n";
    return 0;
}

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
