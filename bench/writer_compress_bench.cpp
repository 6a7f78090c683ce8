// Block compression speed on dictionary text (WordNet glosses when Debian's
// wordnet-base is installed, English-like filler otherwise), cut into the
// 4,095-byte slices the writer compresses, beside the plain window scan the
// fast matcher must agree with. Also the subject sort on 100,000 subjects.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/writer/palmdoc_reference.h"
#include "writer/palmdoc_compressor.h"
#include "writer/subject_sort.h"

namespace {

// The writer compresses text in slices of this many bytes; each run below cuts its input the same
// way, the last slice taking the remainder.
constexpr std::size_t kSlice = 4095;

const palmdoc_reference::Bytes& Text() {
    // Built on first use and shared by every benchmark here, so building the text costs nothing
    // inside a timed loop.
    static const palmdoc_reference::Bytes text = palmdoc_reference::DictionaryText(4 << 20);
    return text;
}

palmdoc_reference::Bytes RandomBytes(std::size_t size) {
    // A fixed seed means every run compresses the same incompressible bytes.
    std::mt19937 rng(1);
    palmdoc_reference::Bytes b(size);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

void CompressSlices(benchmark::State& state, const palmdoc_reference::Bytes& input) {
    // One output buffer sized for the worst case of a full slice serves every slice.
    std::vector<std::uint8_t> out(PalmDocOutputBound(kSlice));
    std::size_t compressed = 0;
    for (auto _ : state) {
        // Reset each pass so the ratio counter describes one pass over the input.
        compressed = 0;
        for (std::size_t pos = 0; pos < input.size(); pos += kSlice) {
            // For 1<<20 random bytes this gives 256 full slices and a last one of 1048576 - 256 *
            // 4095 = 256 bytes.
            const auto n = static_cast<std::uint32_t>(std::min(kSlice, input.size() - pos));
            compressed += CompressBlock(input.data() + pos, out.data(), n);
        }
        benchmark::DoNotOptimize(compressed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(input.size());
}

void BM_CompressDictionaryText(benchmark::State& state) {
    CompressSlices(state, Text());
}
BENCHMARK(BM_CompressDictionaryText)->Unit(benchmark::kMillisecond);

void BM_CompressRandomBytes(benchmark::State& state) {
    static const auto input = RandomBytes(1 << 20);
    CompressSlices(state, input);
}
BENCHMARK(BM_CompressRandomBytes)->Unit(benchmark::kMillisecond);

void BM_CompressOneRepeatedByte(benchmark::State& state) {
    static const palmdoc_reference::Bytes input(1 << 20, 'a');
    CompressSlices(state, input);
}
BENCHMARK(BM_CompressOneRepeatedByte)->Unit(benchmark::kMillisecond);

// The plain scan on a smaller share of the same text: it is slow.
void BM_ReferenceScanDictionaryText(benchmark::State& state) {
    // 64 full slices, 262,080 bytes, copied once outside the timed loop.
    const palmdoc_reference::Bytes input(Text().begin(), Text().begin() + 64 * kSlice);
    std::size_t compressed = 0;
    for (auto _ : state) {
        compressed = 0;
        for (std::size_t pos = 0; pos < input.size(); pos += kSlice) {
            compressed +=
                palmdoc_reference::ReferenceCompress(input.data() + pos, std::min(kSlice, input.size() - pos))
                    .size();
        }
        benchmark::DoNotOptimize(compressed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_ReferenceScanDictionaryText)->Unit(benchmark::kMillisecond);

// Subjects as a large document has them: words of the dictionary text in
// source order, with repeats and mixed case.
void BM_SortSubjects(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> subjects;
    std::string word;
    std::mt19937 rng(3);
    for (std::uint8_t c : Text()) {
        if (c == ' ' || c == '\n') {
            // Only words of three or more bytes become subjects; about one in three is
            // capitalised, and each gets a space and a number below 100 appended, so equal
            // subjects can occur.
            if (word.size() > 2) {
                if (rng() % 3 == 0)
                    word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
                subjects.push_back(word + " " + std::to_string(rng() % 100));
                // Stops at the requested count; a shorter text yields fewer subjects, which the
                // counter then reports.
                if (subjects.size() == count) break;
            }
            word.clear();
        } else {
            word.push_back(static_cast<char>(c));
        }
    }
    // Pointers into subjects stay valid because that vector is not changed after this point.
    std::vector<const char*> subjectOf;
    for (const auto& s : subjects) subjectOf.push_back(s.c_str());
    std::vector<std::uint32_t> index(subjects.size());
    for (auto _ : state) {
        // Reset to the identity order each pass, so every run sorts the same unsorted input rather
        // than the previous result.
        for (std::uint32_t i = 0; i < index.size(); ++i) index[i] = i;
        SortSubjects(static_cast<std::uint32_t>(index.size()), index.data(),
                     [&](std::uint32_t i) { return subjectOf[i]; });
        benchmark::DoNotOptimize(index.data());
    }
    state.counters["subjects"] = static_cast<double>(subjects.size());
}
BENCHMARK(BM_SortSubjects)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
