// A reader engine that serves entries from memory, so the conversion
// pipeline can be driven without a source document.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/import_engine.h"

struct FakeEntry {
    std::string subject;
    std::string text;
    bool textFails = false;  // GetText answers kImportErrRead for this entry
};

class FakeReaderEngine : public CImportEngine {
public:
    // Sets the base class's iOpen flag at construction, because Open here does nothing; Close sets
    // it back to 0.
    explicit FakeReaderEngine(std::vector<FakeEntry> entries = {}) : entries_(std::move(entries)) {
        iOpen = 1;
    }

    // Gives tests write access to the entries after construction, and GetEntryCount follows the
    // vector's current size.
    std::vector<FakeEntry>& entries() { return entries_; }

    ImportResult Open(const char*) override { return kImportOk; }
    void Close() override { iOpen = 0; }
    std::int32_t GetEntryCount() override { return static_cast<std::int32_t>(entries_.size()); }
    std::int32_t GetMaxSubjectLength() override { return maxSubject; }
    std::int32_t GetMaxTextLength() override { return maxText; }

    ImportResult GetSubject(std::int32_t index, char* buffer, std::int32_t capacity) override {
        // Counts the call before any check, so calls that fail are counted too.
        ++subjectCalls;
        if (buffer == nullptr) return kImportErrArgument;
        // Clears the buffer before the index check, so a caller sees an empty string after a range
        // error or a too-small buffer.
        buffer[0] = '\0';
        if (index < 0 || index >= GetEntryCount()) return kImportErrIndexRange;
        const std::string& subject = entries_[static_cast<std::size_t>(index)].subject;
        // Capacity counts characters without the NUL: a subject of exactly `capacity` characters
        // passes and writes capacity + 1 bytes. For example, "abc" with capacity 3 writes 4 bytes.
        if (subject.size() > static_cast<std::size_t>(capacity)) return kImportErrBufferTooSmall;
        std::memcpy(buffer, subject.c_str(), subject.size() + 1);
        return kImportOk;
    }

    ImportResult GetText(std::int32_t index, std::uint32_t* piece, char* buffer,
                         std::int32_t capacity) override {
        ++textCalls;
        if (buffer == nullptr || piece == nullptr) return kImportErrArgument;
        // Clears the buffer and marks the piece as the last before the index check, so each text
        // is served as a single piece even when the call fails.
        buffer[0] = '\0';
        *piece = kLastTextPiece;
        if (index < 0 || index >= GetEntryCount()) return kImportErrIndexRange;
        const FakeEntry& entry = entries_[static_cast<std::size_t>(index)];
        // The failure flag is checked before the size check, so a failing entry returns
        // kImportErrRead whatever the capacity.
        if (entry.textFails) return kImportErrRead;
        if (entry.text.size() > static_cast<std::size_t>(capacity)) return kImportErrBufferTooSmall;
        std::memcpy(buffer, entry.text.c_str(), entry.text.size() + 1);
        return kImportOk;
    }

    std::int32_t IsSorted() override { return sorted; }

    // Pretends the source stream is open on `path`, as a real reader's is.
    bool OpenSourceStream(const char* path) {
        // Opens the file for binary reading into the base class's iSourceFile; this class never
        // closes it.
        iSourceFile = std::fopen(path, "rb");
        return iSourceFile != nullptr;
    }

    std::int32_t LastDataRecordCount() const { return iLVDDataRecordCount; }
    bool WriterMemoryReleased() const {
        // Checks capacity rather than size, so the arrays count as released only when their
        // storage is freed. Both file pointers must also be null.
        return iLVDDataHeaderArray.capacity() == 0 && iLVDSubjectArray.capacity() == 0 &&
               iLVDDataBlockArray.capacity() == 0 && iSortedSubjectIndex.capacity() == 0 &&
               iDestinationFile == nullptr && iClearTagsOutput == nullptr;
    }
    const char* DestinationPath() const { return iDestinationPath; }
    const char* DatabaseName() const { return iDatabaseName; }

    // These values are only reported to the caller; GetSubject and GetText check against the
    // capacity the caller passes, not against these.
    std::int32_t maxSubject = 1024;
    std::int32_t maxText = 65536;
    std::int32_t sorted = 0;
    int subjectCalls = 0;
    int textCalls = 0;

private:
    std::vector<FakeEntry> entries_;
};

class RecordingWaitCursor : public IWaitCursor {
public:
    void BeginWaitCursor() override { ++begun; }
    void EndWaitCursor() override { ++ended; }
    int begun = 0;
    int ended = 0;
};

// Text over 0x21-0x7E in which no 3 bytes repeat (a de Bruijn sequence of
// order 3 over 94 symbols, read cyclically): the compressor finds no match,
// so every slice compresses to exactly its own length.
inline std::string IncompressibleText(std::size_t length, std::size_t start = 0) {
    // The function-local static builds the sequence once, on the first call; its length is 94^3 =
    // 830,584 symbols.
    static const std::string sequence = [] {
        const int k = 94, n = 3;
        std::string out;
        // Only indexes 0 to n of `a` are read or written; position 0 is the seed that t - p
        // reaches when t equals p.
        std::vector<int> a(static_cast<std::size_t>(k * n), 0);
        // The usual construction from Lyndon words; recursion depth is n.
        struct Db {
            static void Run(int t, int p, int k, int n, std::vector<int>& a, std::string& out) {
                // Once a[1..p] is complete, it is emitted only when p divides n, which is the step
                // of the Lyndon-word construction.
                if (t > n) {
                    if (n % p == 0) {
                        for (int j = 1; j <= p; ++j)
                            out.push_back(static_cast<char>(0x21 + a[static_cast<std::size_t>(j)]));
                    }
                    return;
                }
                a[static_cast<std::size_t>(t)] = a[static_cast<std::size_t>(t - p)];
                Run(t + 1, p, k, n, a, out);
                for (int j = a[static_cast<std::size_t>(t - p)] + 1; j < k; ++j) {
                    a[static_cast<std::size_t>(t)] = j;
                    Run(t + 1, t, k, n, a, out);
                }
            }
        };
        Db::Run(1, 1, k, n, a, out);
        return out;
    }();
    std::string text;
    text.reserve(length);
    // Reads the sequence cyclically: with start = size - 1, the first character is the last symbol
    // and the second is the first symbol. Lengths longer than one period repeat the sequence.
    for (std::size_t i = 0; i < length; ++i) text.push_back(sequence[(start + i) % sequence.size()]);
    return text;
}
