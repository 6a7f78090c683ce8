// Telling the two kinds of document apart and reading a database whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class DocumentKind { kSource, kDatabase, kUnknown };

// Looks at the file's content, not its name: a source document carries its
// kind identifier at byte 8, a database its type "LeVu" at byte 60.
// kUnknown also for a file that cannot be read; `error` then says why.
DocumentKind DetectDocumentKind(const std::string& path, std::string& error);

// Reads the whole file into `image`. False with a reason in `error` when the
// file cannot be opened or read completely.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& image, std::string& error);

// "2024-05-01T12:00:00Z" for a handheld date (seconds since 1904-01-01 UTC).
std::string HandheldDateToIso(std::uint32_t seconds);
