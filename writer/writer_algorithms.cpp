// The writer's members that wire the pure sort, tag conversion and block
// compressor to the engine's working state.
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/import_engine.h"
#include "writer/allocation_seam.h"
#include "writer/palmdoc_compressor.h"
#include "writer/subject_sort.h"
#include "writer/tag_conversion.h"

namespace {

// Subject of an entry as the pipeline stored it; an entry the array does not
// hold, or one without a copy, reads as the empty subject.
struct StoredSubject {
    const std::vector<LVDSubject>& subjects;
    const char* operator()(std::uint32_t index) const {
        if (index >= subjects.size()) return "";
        const char* subject = subjects[index].Subject.get();
        return subject != nullptr ? subject : "";
    }
};

// The same, with the subjects' prefixes beside them.
struct StoredSubjectWithPrefix : StoredSubject {
    const std::vector<std::uint64_t>& prefixes;
    std::uint64_t Prefix(std::uint32_t index) const { return index < prefixes.size() ? prefixes[index] : 0; }
};

}  // namespace

void CImportEngine::WriteLVDTextV2SortSubjects(std::uint32_t count, std::uint32_t* indices) {
    if (indices == nullptr) return;
    // The prefixes only save time: without the memory for them the sort
    // compares the subjects themselves and gives the same order.
    iSubjectPrefixes.clear();
    try {
        iSubjectPrefixes.reserve(iLVDSubjectArray.size());
        for (std::size_t i = 0; i < iLVDSubjectArray.size(); ++i) {
            iSubjectPrefixes.push_back(
                SubjectPrefix(StoredSubject{iLVDSubjectArray}(static_cast<std::uint32_t>(i))));
        }
    } catch (const std::bad_alloc&) {
        std::vector<std::uint64_t>().swap(iSubjectPrefixes);
    }
    if (iSubjectPrefixes.size() == iLVDSubjectArray.size() && !iSubjectPrefixes.empty()) {
        SortSubjects(count, indices, StoredSubjectWithPrefix{{iLVDSubjectArray}, iSubjectPrefixes});
    } else {
        SortSubjects(count, indices, StoredSubject{iLVDSubjectArray});
    }
}

void CImportEngine::WriteLVDTextV2SortChain(std::uint32_t* start, std::uint32_t count, std::uint32_t gap) {
    if (start == nullptr) return;
    SortSubjectChain(start, count, gap, StoredSubject{iLVDSubjectArray});
}

void CImportEngine::ReleaseWriterScratch() {
    iClearTagsOutput.reset();
    iClearTagsOutputSize = 0;
}

// On a failed allocation of the working output the text is left as it was
// read: the entry keeps its words (with the source's tags in it) rather than
// losing them, and the next entry tries the allocation again.
std::int32_t CImportEngine::WriteLVDTextV2ClearTags(char* text, std::int32_t length, std::int32_t capacity) {
    if (text == nullptr || capacity <= 0) return 1;
    // The buffer holds capacity + 1 bytes, so the text can be no longer.
    length = std::clamp(length, 0, capacity);

    // Text without tags converts to itself, cut at the output margin.
    if (std::memchr(text, '\t', static_cast<std::size_t>(length)) == nullptr) {
        text[std::min(length, std::max(0, capacity - kTagOutputMargin))] = '\0';
        return 1;
    }

    if (iClearTagsOutputSize < capacity) {
        ReleaseWriterScratch();
        const bool refused = WriterAllocationMustFail(iAllocationsMade, iFailAllocationAt);
        if (!refused) iClearTagsOutput.reset(new (std::nothrow) char[static_cast<std::size_t>(capacity)]);
        if (iClearTagsOutput == nullptr) {
            ReportAllocationFailure("WriteLVDTextV2ClearTags", "text");
            return 1;
        }
        iClearTagsOutputSize = capacity;
    }

    // The search never runs past the index array, whatever the count says.
    const std::int32_t searchCount = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::max(GetEntryCount(), 0), static_cast<std::int64_t>(iSortedSubjectIndex.size())));
    const std::uint32_t* sorted = iSortedSubjectIndex.data();
    std::int32_t converted = 0;
    if (iSubjectPrefixes.size() == iLVDSubjectArray.size() && !iSubjectPrefixes.empty()) {
        const StoredSubjectWithPrefix subjectOf{{iLVDSubjectArray}, iSubjectPrefixes};
        const auto findSubject = [&](const char* name) {
            return FindSubject(name, sorted, searchCount, subjectOf);
        };
        converted = ClearTags(text, length, iClearTagsOutput.get(), capacity, findSubject);
    } else {
        const StoredSubject subjectOf{iLVDSubjectArray};
        const auto findSubject = [&](const char* name) {
            return FindSubject(name, sorted, searchCount, subjectOf);
        };
        converted = ClearTags(text, length, iClearTagsOutput.get(), capacity, findSubject);
    }
    std::memcpy(text, iClearTagsOutput.get(), static_cast<std::size_t>(converted) + 1);
    return 1;
}

ImportResult CImportEngine::WriteLVDTextV2CompressBlock(const std::uint8_t* source, std::uint8_t* output,
                                                        std::uint32_t& length) {
    if (source == nullptr || output == nullptr) return kImportErrArgument;
    const std::uint32_t compressed = CompressBlock(source, output, length);
    if (compressed == 0) return kImportErrCompress;
    length = compressed;
    return kImportOk;
}
