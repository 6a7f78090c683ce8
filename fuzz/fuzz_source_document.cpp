// Opens arbitrary bytes as a source document and reads every entry (up to a
// cap, so a huge declared count does not make one input slow). Any crash,
// sanitizer report or differing second read of the same entry is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_file.h"
#include "reader/source_document.h"

namespace {

constexpr std::int32_t kEntriesPerInput = 2000;
// A small capacity drives the cut of long texts on short documents too.
constexpr std::int32_t kSmallTextCapacity = 64;

struct Buffers {
    std::unique_ptr<char[]> subject{new char[CSourceDocument::kMaxSubjectLength + 1]};
    std::unique_ptr<char[]> text{new char[CSourceDocument::kMaxTextLength + 1]};
    std::string firstSubject;
    std::string firstText;
};

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_source_document: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzFile file;
    static Buffers buffers;
    const char* path = file.Write(data, size);

    CSourceDocument document;
    if (document.Open(path) != kImportOk) {
        Check(document.GetEntryCount() == 0, "a failed Open still reports entries");
        return 0;
    }
    const std::int32_t count = document.GetEntryCount();
    Check(count >= 0, "negative entry count");
    const std::int32_t subjectCapacity = document.GetMaxSubjectLength();
    const std::int32_t textCapacity = document.GetMaxTextLength();
    const std::int32_t entries = count < kEntriesPerInput ? count : kEntriesPerInput;
    ImportResult firstSubjectResult = kImportOk;
    ImportResult firstTextResult = kImportOk;
    for (std::int32_t i = 0; i < entries; ++i) {
        const ImportResult subjectResult = document.GetSubject(i, buffers.subject.get(), subjectCapacity);
        Check(std::strlen(buffers.subject.get()) <= static_cast<std::size_t>(subjectCapacity),
              "subject longer than the capacity");
        std::uint32_t piece = 0;
        const ImportResult textResult = document.GetText(i, &piece, buffers.text.get(), textCapacity);
        Check(piece == kLastTextPiece, "piece number not set");
        Check(std::strlen(buffers.text.get()) <= static_cast<std::size_t>(textCapacity),
              "text longer than the capacity");
        if (i == 0) {
            firstSubjectResult = subjectResult;
            firstTextResult = textResult;
            buffers.firstSubject = buffers.subject.get();
            buffers.firstText = buffers.text.get();
            piece = 0;
            document.GetText(0, &piece, buffers.text.get(), kSmallTextCapacity);
            Check(std::strlen(buffers.text.get()) <= kSmallTextCapacity, "cut text longer than the capacity");
        }
    }
    if (entries > 1) {
        // After the caches have moved on, the first entry must read the same again.
        Check(document.GetSubject(0, buffers.subject.get(), subjectCapacity) == firstSubjectResult,
              "second subject read of entry 0 answers differently");
        Check(buffers.firstSubject == buffers.subject.get(), "second subject read of entry 0 differs");
        std::uint32_t piece = 0;
        Check(document.GetText(0, &piece, buffers.text.get(), textCapacity) == firstTextResult,
              "second text read of entry 0 answers differently");
        Check(buffers.firstText == buffers.text.get(), "second text read of entry 0 differs");
    }
    document.Close();
    return 0;
}
