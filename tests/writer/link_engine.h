// An engine whose entries exist only as subjects, with the writer's sort and
// tag conversion members opened up, so links can be resolved without a
// source document.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/import_engine.h"

class LinkEngine : public CImportEngine {
public:
    ImportResult Open(const char*) override { return kImportOk; }
    void Close() override {}
    std::int32_t GetEntryCount() override { return static_cast<std::int32_t>(iLVDSubjectArray.size()); }
    std::int32_t GetMaxSubjectLength() override { return 0; }
    std::int32_t GetMaxTextLength() override { return 0; }
    ImportResult GetSubject(std::int32_t, char*, std::int32_t) override { return kImportErrNotOpen; }
    ImportResult GetText(std::int32_t, std::uint32_t*, char*, std::int32_t) override {
        return kImportErrNotOpen;
    }

    using CImportEngine::ReleaseWriterScratch;
    using CImportEngine::WriteLVDTextV2ClearTags;
    using CImportEngine::WriteLVDTextV2SortChain;
    using CImportEngine::WriteLVDTextV2SortSubjects;

    // Stores the subjects as the pipeline would, in source order, and the
    // identity order in the index; sorts it when asked.
    void SetSubjects(const std::vector<std::string>& subjects, bool sort = true) {
        iLVDSubjectArray.clear();
        iSortedSubjectIndex.clear();
        iSubjectPrefixes.clear();
        for (const std::string& s : subjects) {
            LVDSubject element;
            element.Length = static_cast<std::uint16_t>(s.size());
            element.Subject = std::make_unique<char[]>(s.size() + 1);
            std::memcpy(element.Subject.get(), s.c_str(), s.size() + 1);
            iSortedSubjectIndex.push_back(static_cast<std::uint32_t>(iLVDSubjectArray.size()));
            iLVDSubjectArray.push_back(std::move(element));
        }
        if (sort) {
            WriteLVDTextV2SortSubjects(static_cast<std::uint32_t>(iSortedSubjectIndex.size()),
                                       iSortedSubjectIndex.data());
        }
    }

    std::vector<std::uint32_t>& SortedIndex() { return iSortedSubjectIndex; }

    // Converts `text` in a buffer of capacity + 1 bytes, as the pipeline does;
    // the text must fit that buffer.
    std::string Convert(const std::string& text, std::int32_t capacity) {
        if (text.size() > static_cast<std::size_t>(capacity)) {
            ADD_FAILURE() << "text longer than the capacity";
            return {};
        }
        std::vector<char> buffer(static_cast<std::size_t>(capacity) + 1, '\x7E');
        std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
        EXPECT_EQ(WriteLVDTextV2ClearTags(buffer.data(), static_cast<std::int32_t>(text.size()), capacity),
                  1);
        return std::string(buffer.data());
    }
};
