// Reading a whole source document the way the writer does: every subject in
// index order, then every text. Reports the text delivered per second.
//
//   reader_bench                              all sizes (the large one takes a while to build)
//   reader_bench --benchmark_filter=Smoke     the small case CTest runs
//
// The large documents hold 100,000 entries and at least 20 MiB of text, from
// WordNet when installed, else from a synthetic dictionary of the same shape.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reader/source_document.h"
#include "tools/lv_builder.h"
#include "tools/wordnet_corpus.h"

namespace {

enum class Size { kSmoke, kFull };

// Owns one built source document; its destructor deletes the temporary file once a path is set, so
// both a failed write and the static cache at process exit leave nothing behind.
struct BuiltDocument {
    std::string path;
    std::size_t entries = 0;
    std::size_t textBytes = 0;
    ~BuiltDocument() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

// Built once per layout and size, kept for every run of the process.
const BuiltDocument* Document(Size size, lvtools::LvLayout layout) {
    // Keyed by (size, layout) as ints; a slot stays empty after a failed build, so the next call
    // for that pair tries again instead of caching the failure.
    static std::map<std::pair<int, int>, std::unique_ptr<BuiltDocument>> built;
    auto& slot = built[{static_cast<int>(size), static_cast<int>(layout)}];
    if (slot) return slot.get();
    // The smoke case asks for 2000 entries and 400 KiB of text; the full case takes the corpus
    // defaults.
    const std::size_t entryCount = size == Size::kSmoke ? 2000 : lvtools::kDefaultCorpusEntries;
    const std::size_t textBytes = size == Size::kSmoke ? 400 * 1024 : lvtools::kDefaultCorpusTextBytes;
    const std::vector<lvtools::LvEntry> entries = lvtools::MakeWordnetCorpus(entryCount, textBytes);
    lvtools::LvBuildOptions options;
    options.layout = layout;
    // The layout decides which version number the builder writes into the document.
    options.version = layout == lvtools::LvLayout::kCurrent ? 2000 : 1991;

    auto document = std::make_unique<BuiltDocument>();
    const char* folder = std::getenv("TMPDIR");
    // mkstemp replaces the trailing XXXXXX in place and creates the file, so the name is reserved
    // before the builder writes to it; only the descriptor is closed here.
    std::string pattern = std::string(folder != nullptr ? folder : "/tmp") + "/lvd_reader_bench_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return nullptr;
    close(fd);
    // Set before writing, so an early return from a failed write still removes the file through
    // the destructor.
    document->path = pattern;
    std::string error;
    if (!lvtools::WriteLvFile(entries, options, document->path, error)) {
        std::fprintf(stderr, "reader_bench: %s\n", error.c_str());
        return nullptr;
    }
    document->entries = entries.size();
    // The text size is summed from the entries, not measured from the file, and is what each
    // iteration is credited with.
    for (const auto& entry : entries) document->textBytes += entry.text.size();
    slot = std::move(document);
    return slot.get();
}

void ReadAllEntries(benchmark::State& state, Size size, lvtools::LvLayout layout) {
    const BuiltDocument* document = Document(size, layout);
    if (document == nullptr) {
        state.SkipWithError("cannot build the document");
        return;
    }
    // One byte past each maximum leaves room for a terminator.
    std::vector<char> subject(CSourceDocument::kMaxSubjectLength + 1);
    std::vector<char> text(CSourceDocument::kMaxTextLength + 1);
    std::size_t delivered = 0;
    for (auto _ : state) {
        // A fresh reader each iteration puts the open in the timed work as well as the reads.
        CSourceDocument reader;
        if (reader.Open(document->path.c_str()) != kImportOk) {
            state.SkipWithError("Open failed");
            return;
        }
        const std::int32_t count = reader.GetEntryCount();
        for (std::int32_t i = 0; i < count; ++i) {
            if (reader.GetSubject(i, subject.data(), reader.GetMaxSubjectLength()) != kImportOk) {
                state.SkipWithError("GetSubject failed");
                return;
            }
        }
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint32_t piece = 0;
            if (reader.GetText(i, &piece, text.data(), reader.GetMaxTextLength()) != kImportOk) {
                state.SkipWithError("GetText failed");
                return;
            }
            benchmark::DoNotOptimize(text.data());
        }
        // Credits the whole corpus text for each completed pass, not the bytes GetText reported.
        delivered += document->textBytes;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(delivered));
    state.counters["entries"] = static_cast<double>(document->entries);
    state.counters["text_MB"] = static_cast<double>(document->textBytes) / 1e6;
}

void BM_ReadAllEntries_Smoke_Current(benchmark::State& state) {
    ReadAllEntries(state, Size::kSmoke, lvtools::LvLayout::kCurrent);
}
void BM_ReadAllEntries_Smoke_Legacy(benchmark::State& state) {
    ReadAllEntries(state, Size::kSmoke, lvtools::LvLayout::kLegacy);
}
void BM_ReadAllEntries_Full_Current(benchmark::State& state) {
    ReadAllEntries(state, Size::kFull, lvtools::LvLayout::kCurrent);
}
void BM_ReadAllEntries_Full_Legacy(benchmark::State& state) {
    ReadAllEntries(state, Size::kFull, lvtools::LvLayout::kLegacy);
}

BENCHMARK(BM_ReadAllEntries_Smoke_Current)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllEntries_Smoke_Legacy)->Unit(benchmark::kMillisecond);
// Five fixed iterations keep the large runs bounded, since each one reads the full document.
BENCHMARK(BM_ReadAllEntries_Full_Current)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadAllEntries_Full_Legacy)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
