// An engine whose writer state the test fills by hand, so the file layout can
// be checked, and decoded, without a reader or a compressor.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/import_engine.h"
#include "writer/pdb_layout.h"

// Records every message shown or question asked, in order; AskYesNo always answers no.
class RecordingMessages : public IUserMessages {
public:
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
    bool AskYesNo(const std::string& text) override {
        shown.push_back(text);
        return false;
    }
    std::vector<std::string> shown;
};

class RecordingProgress : public IProgressControl {
public:
    void HandleMessage(std::uint32_t message, std::int32_t wParam, std::int32_t lParam) override {
        // Only a step message with both parameters zero counts as a step; any other message goes
        // to `other`.
        if (message == kProgressStepIt && wParam == 0 && lParam == 0) {
            ++steps;
        } else {
            ++other;
        }
    }
    int steps = 0;
    int other = 0;
};

class LayoutEngine : public CImportEngine {
public:
    // The reader methods always fail, so this engine can only be driven through the writer state
    // filled by hand below.
    ImportResult Open(const char*) override { return kImportErrNotOpen; }
    void Close() override {}
    std::int32_t GetEntryCount() override { return static_cast<std::int32_t>(iLVDSubjectArray.size()); }
    std::int32_t GetMaxSubjectLength() override { return 0; }
    std::int32_t GetMaxTextLength() override { return 0; }
    ImportResult GetSubject(std::int32_t, char*, std::int32_t) override { return kImportErrNotOpen; }
    ImportResult GetText(std::int32_t, std::uint32_t*, char*, std::int32_t) override {
        return kImportErrNotOpen;
    }
    std::int32_t IsSorted() override { return sorted; }

    // Copies at most sizeof iDatabaseName bytes of the name into the name field.
    void SetName(const char* name) { CopyBoundedText(iDatabaseName, sizeof iDatabaseName, name); }
    void SetProgress(IProgressControl* progress) { iProgressControl = progress; }

    // Pushes the subject and its locator together, so the two arrays keep the same length and
    // index i refers to the same entry in both.
    void AddEntry(const std::string& subject, std::uint16_t recordAndBlock = 0, std::uint16_t offset = 0) {
        LVDSubject element;
        element.Length = static_cast<std::uint16_t>(subject.size());
        element.Subject.reset(new char[subject.size() + 1]);
        std::memcpy(element.Subject.get(), subject.c_str(), subject.size() + 1);
        iLVDSubjectArray.push_back(std::move(element));
        iLVDDataHeaderArray.push_back(LVDLocator{recordAndBlock, offset});
    }

    void AddBlock(const std::vector<std::uint8_t>& bytes) {
        LVDDataBlock block;
        block.Length = static_cast<std::uint16_t>(bytes.size());
        block.Data.reset(new std::uint8_t[bytes.size()]);
        std::memcpy(block.Data.get(), bytes.data(), bytes.size());
        iLVDDataBlockArray.push_back(std::move(block));
        // Keeps the total block count equal to the array size after each block is added.
        iLVDDataBlockTotalBlocks = static_cast<std::uint32_t>(iLVDDataBlockArray.size());
    }

    // The count is set by hand rather than derived from the blocks, so tests can make it disagree
    // with the blocks.
    void SetDataRecordCount(std::int32_t count) { iLVDDataRecordCount = count; }

    // Lays out entries (subject NUL text NUL) the way the pipeline does, but
    // stores every slice as literal bytes: a valid block as long as the text
    // holds only 0x00 and 0x09-0x7F. Gives a decodable database without the
    // compressor.
    void BuildLiteral(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::vector<std::uint8_t> stream;
        std::vector<std::size_t> starts;
        for (const auto& entry : entries) {
            starts.push_back(stream.size());
            stream.insert(stream.end(), entry.first.begin(), entry.first.end());
            stream.push_back(0);
            stream.insert(stream.end(), entry.second.begin(), entry.second.end());
            stream.push_back(0);
        }
        std::vector<std::uint32_t> recordOfBlock, indexOfBlock;
        std::uint32_t record = 0, index = 0, fill = 0;
        // Cuts the stream into slices of kLVDSliceSize bytes; the last slice may be shorter.
        for (std::size_t at = 0; at < stream.size(); at += kLVDSliceSize) {
            const std::size_t size = std::min<std::size_t>(kLVDSliceSize, stream.size() - at);
            AddBlock(std::vector<std::uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                               stream.begin() + static_cast<std::ptrdiff_t>(at + size)));
            // The first block never opens a record; each later block asks LVDBlockOpensDataRecord
            // whether it fits in the current fill.
            if (!recordOfBlock.empty() && LVDBlockOpensDataRecord(fill, static_cast<std::uint32_t>(size))) {
                ++record;
                index = 0;
                fill = 0;
            }
            recordOfBlock.push_back(record);
            indexOfBlock.push_back(index++);
            // Fill grows by the block's stored size, not by its raw length.
            fill += LVDStoredBlockSize(static_cast<std::uint32_t>(size));
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Locates an entry by the slice holding its first byte. For example, an entry starting
            // at kLVDSliceSize + 5 is in block 1 at offset 5.
            const std::size_t block = starts[i] / kLVDSliceSize;
            AddEntry(entries[i].first,
                     static_cast<std::uint16_t>(LVDRecordAndBlock(recordOfBlock[block], indexOfBlock[block])),
                     static_cast<std::uint16_t>(starts[i] % kLVDSliceSize));
        }
        // With no entries the stream is empty and no data record is counted; otherwise the count
        // is the last record number + 1.
        SetDataRecordCount(stream.empty() ? 0 : static_cast<std::int32_t>(record + 1));
    }

    // Runs the file writer into an anonymous file and reads the result back.
    ImportResult Finalize(std::vector<std::uint8_t>& image) {
        iDestinationFile = std::tmpfile();
        // Returns -1 when no temporary file can be created, which is not one of the named results.
        if (iDestinationFile == nullptr) return -1;
        const ImportResult result = WriteLVDTextV2FinalizeWrite();
        image.clear();
        // Flushes and rewinds so the read-back sees every byte written, including after a write
        // error partway through.
        std::fflush(iDestinationFile);
        std::rewind(iDestinationFile);
        int c;
        while ((c = std::fgetc(iDestinationFile)) != EOF) image.push_back(static_cast<std::uint8_t>(c));
        std::fclose(iDestinationFile);
        // Clears the pointer after closing, so the engine's destination pointer never outlives the
        // file.
        iDestinationFile = nullptr;
        return result;
    }

    // Runs the file writer into a stream the test opened.
    ImportResult FinalizeInto(std::FILE* file) {
        iDestinationFile = file;
        const ImportResult result = WriteLVDTextV2FinalizeWrite();
        // The caller owns the stream: it is not closed here, only detached from the engine.
        iDestinationFile = nullptr;
        return result;
    }

    std::int32_t sorted = 0;
};

inline std::uint32_t BigEndian32(const std::vector<std::uint8_t>& image, std::size_t at) {
    // at() throws out_of_range for reads past the end of the image, so a short file fails the test
    // instead of reading garbage.
    return static_cast<std::uint32_t>(image.at(at)) << 24 |
           static_cast<std::uint32_t>(image.at(at + 1)) << 16 |
           static_cast<std::uint32_t>(image.at(at + 2)) << 8 | image.at(at + 3);
}

inline std::uint16_t BigEndian16(const std::vector<std::uint8_t>& image, std::size_t at) {
    return static_cast<std::uint16_t>(image.at(at) << 8 | image.at(at + 1));
}

// Offsets of all records, from the record list.
inline std::vector<std::uint32_t> RecordOffsets(const std::vector<std::uint8_t>& image) {
    std::vector<std::uint32_t> offsets;
    // The record count is the 16-bit word at 76; the list entries are 8 bytes each from 78, and
    // each starts with a 4-byte offset.
    const std::uint16_t count = BigEndian16(image, 76);
    for (std::uint32_t r = 0; r < count; ++r) offsets.push_back(BigEndian32(image, 78 + 8 * r));
    return offsets;
}

// Sizes of all records: each ends where the next begins, the last at the file's end.
inline std::vector<std::uint32_t> RecordSizes(const std::vector<std::uint8_t>& image) {
    std::vector<std::uint32_t> offsets = RecordOffsets(image);
    std::vector<std::uint32_t> sizes;
    for (std::size_t r = 0; r < offsets.size(); ++r) {
        // The last record runs to the end of the image.
        const std::uint32_t end =
            r + 1 < offsets.size() ? offsets[r + 1] : static_cast<std::uint32_t>(image.size());
        sizes.push_back(end - offsets[r]);
    }
    return sizes;
}
