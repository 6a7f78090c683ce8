// CSourceDocument: reads Lorevault source documents (".lv"), current layout
// (versions 2000 and 2001) and legacy layout (below 2000).
//
// Every .lv file is untrusted: no input makes these operations read or write
// outside their buffers, loop without end, or allocate more than the file's
// own size can justify. A malformed file gets a result code.
#pragma once

#include <cstdint>

#include "engine/import_engine.h"

class CSourceDocument : public CImportEngine {
public:
    CSourceDocument();
    ~CSourceDocument() override;

    ImportResult Open(const char* path) override;
    void Close() override;
    std::int32_t GetEntryCount() override;
    std::int32_t GetMaxSubjectLength() override;
    std::int32_t GetMaxTextLength() override;
    ImportResult GetSubject(std::int32_t index, char* buffer, std::int32_t capacity) override;
    ImportResult GetText(std::int32_t index, std::uint32_t* piece, char* buffer,
                         std::int32_t capacity) override;
    std::int32_t IsSorted() override;

    // Capacities the caller must offer while a document is open.
    static constexpr std::int32_t kMaxSubjectLength = 0xFFFFF;
    static constexpr std::int32_t kMaxTextLength = 1920000;

    // TODO(reader): private state and internal routines.
};
