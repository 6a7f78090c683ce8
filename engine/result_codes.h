// Result codes of every engine operation. The numbers are part of the user
// interface ("Cannot Initialize Import Engine (%d)") and must never change;
// 8, 11 and 14 are unassigned on purpose.
#pragma once

#include <cstdint>

using ImportResult = std::int32_t;

constexpr ImportResult kImportOk = 0;
constexpr ImportResult kImportErrArgument = 1;
constexpr ImportResult kImportErrOpenFile = 2;
constexpr ImportResult kImportErrRead = 3;
constexpr ImportResult kImportErrWrite = 4;
constexpr ImportResult kImportErrSeek = 5;
constexpr ImportResult kImportErrNoMemory = 6;
constexpr ImportResult kImportErrCompress = 7;
constexpr ImportResult kImportErrNotSourceDocument = 9;
constexpr ImportResult kImportErrUnsupportedFormat = 10;
constexpr ImportResult kImportErrIndexRange = 12;
constexpr ImportResult kImportErrNotOpen = 13;
constexpr ImportResult kImportErrBufferTooSmall = 15;
constexpr ImportResult kImportErrTooLarge = 16;

// The code's name ("kImportErrRead"), or "unknown result code" for a number
// outside the table.
const char* ImportResultName(ImportResult code);

// A sentence a user can act on, for front ends that explain a failure.
const char* ImportResultDescription(ImportResult code);
