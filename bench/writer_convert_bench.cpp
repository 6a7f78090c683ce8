// Whole conversions of a dictionary-sized document (100,000 entries, about
// 15 MB of text): from an in-memory reader, which measures the writer alone,
// and from a source document on disk through CSourceDocument, which is what a
// user waits for. Target: well under a second for the whole conversion.
//
//   writer_convert_bench                              the full-size document
//   writer_convert_bench --benchmark_filter=Smoke     the small case CTest runs
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reader/source_document.h"
#include "tests/writer/fake_reader_engine.h"
#include "tools/lv_builder.h"
#include "tools/wordnet_corpus.h"

namespace {

enum class Size { kSmoke, kFull };

// Each corpus is built once on first request and reused by both benchmarks of that size.
const std::vector<lvtools::LvEntry>& Corpus(Size size) {
    if (size == Size::kSmoke) {
        static const std::vector<lvtools::LvEntry> smoke = lvtools::MakeWordnetCorpus(1000, 150u * 1024u);
        return smoke;
    }
    static const std::vector<lvtools::LvEntry> full = lvtools::MakeWordnetCorpus(100000, 15u * 1024u * 1024u);
    return full;
}

std::string TempPath(const char* name) {
    // The process id in the name keeps separate processes from sharing files; the suffix tells the
    // source and the database apart.
    return "/tmp/lvd_convert_bench_" + std::to_string(::getpid()) + name;
}

std::int64_t FileSize(const std::string& path) {
    struct stat info {};
    // Gives -1 when the file cannot be examined, which is what the counter then shows.
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

std::int64_t TextBytes(const std::vector<lvtools::LvEntry>& corpus) {
    std::int64_t bytes = 0;
    for (const lvtools::LvEntry& entry : corpus) {
        // Each entry counts its subject, its text and two more bytes; a 3-byte subject with 10
        // bytes of text counts 15.
        bytes += static_cast<std::int64_t>(entry.subject.size() + entry.text.size() + 2);
    }
    return bytes;
}

void ConvertFromMemory(benchmark::State& state, Size size) {
    const std::vector<lvtools::LvEntry>& corpus = Corpus(size);
    std::vector<FakeEntry> entries;
    std::size_t longest = 0;
    for (const lvtools::LvEntry& entry : corpus) {
        entries.push_back({entry.subject, entry.text});
        longest = std::max(longest, entry.text.size());
    }
    FakeReaderEngine engine(std::move(entries));
    // The in-memory engine gets the same length limits as the on-disk reader, so both conversions
    // work under the same bounds.
    engine.maxText = CSourceDocument::kMaxTextLength;
    engine.maxSubject = CSourceDocument::kMaxSubjectLength;
    const std::string destination = TempPath(".pdb");
    // Every iteration writes the same destination, so the size recorded after the loop is that of
    // the last conversion.
    for (auto _ : state) {
        if (engine.Import(destination.c_str(), "Bench", nullptr) != kImportOk) {
            state.SkipWithError("Import failed");
            break;
        }
    }
    // Credited by corpus size times completed iterations, not by the bytes actually written.
    state.SetBytesProcessed(state.iterations() * TextBytes(corpus));
    state.counters["database_bytes"] = static_cast<double>(FileSize(destination));
    std::remove(destination.c_str());
}

void ConvertSourceDocument(benchmark::State& state, Size size) {
    const std::vector<lvtools::LvEntry>& corpus = Corpus(size);
    const std::string source = TempPath(".lv");
    const std::string destination = TempPath(".pdb");
    std::string error;
    // The source document is written once, before timing, with default build options; only opening
    // and converting are measured.
    if (!lvtools::WriteLvFile(corpus, lvtools::LvBuildOptions{}, source, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        CSourceDocument document;
        if (document.Open(source.c_str()) != kImportOk ||
            document.Import(destination.c_str(), "Bench", nullptr) != kImportOk) {
            state.SkipWithError("conversion failed");
            break;
        }
        // Closed each pass so the next iteration opens the source afresh.
        document.Close();
    }
    state.SetBytesProcessed(state.iterations() * TextBytes(corpus));
    state.counters["source_bytes"] = static_cast<double>(FileSize(source));
    state.counters["database_bytes"] = static_cast<double>(FileSize(destination));
    std::remove(source.c_str());
    std::remove(destination.c_str());
}
void BM_ConvertFromMemory_Smoke(benchmark::State& state) {
    ConvertFromMemory(state, Size::kSmoke);
}
void BM_ConvertSourceDocument_Smoke(benchmark::State& state) {
    ConvertSourceDocument(state, Size::kSmoke);
}
void BM_ConvertFromMemory(benchmark::State& state) {
    ConvertFromMemory(state, Size::kFull);
}
void BM_ConvertSourceDocument(benchmark::State& state) {
    ConvertSourceDocument(state, Size::kFull);
}
// Real time is reported, so time spent on file input and output counts toward the result.
BENCHMARK(BM_ConvertFromMemory_Smoke)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertSourceDocument_Smoke)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertSourceDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
