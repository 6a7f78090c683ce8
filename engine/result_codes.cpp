/*
 * Translates result codes into their constant names and user sentences through one table, which
 * Find searches row by row. Both lookups share the fallback text for a number with no row.
 */
#include "engine/result_codes.h"

namespace {

struct ResultText {
    ImportResult code;
    const char* name;
    const char* description;
};

// Row order has no effect on lookups, but a code listed twice would only ever show its first row.
constexpr ResultText kResultTexts[] = {
    {kImportOk, "kImportOk", "success"},
    {kImportErrArgument, "kImportErrArgument", "a required argument is missing or too long"},
    {kImportErrOpenFile, "kImportErrOpenFile", "the file cannot be opened"},
    {kImportErrRead, "kImportErrRead", "the source document is truncated or cannot be read"},
    {kImportErrWrite, "kImportErrWrite", "the database file cannot be written completely"},
    {kImportErrSeek, "kImportErrSeek", "a position in the source document cannot be reached"},
    {kImportErrNoMemory, "kImportErrNoMemory", "not enough memory"},
    {kImportErrCompress, "kImportErrCompress", "a text block could not be compressed"},
    {kImportErrNotSourceDocument, "kImportErrNotSourceDocument", "the file is not a Lorevault document"},
    {kImportErrUnsupportedFormat, "kImportErrUnsupportedFormat",
     "the document uses a version, section type or text encoding this program does not read"},
    {kImportErrIndexRange, "kImportErrIndexRange", "the entry number is out of range"},
    {kImportErrNotOpen, "kImportErrNotOpen", "no source document is open"},
    {kImportErrBufferTooSmall, "kImportErrBufferTooSmall", "an entry's text is longer than the buffer"},
    {kImportErrTooLarge, "kImportErrTooLarge", "the document is too large for the handheld database layout"},
};

// A linear scan over fourteen rows; the returned pointer points into the static table, so it stays
// valid for the life of the program.
const ResultText* Find(ImportResult code) {
    for (const ResultText& text : kResultTexts) {
        if (text.code == code) return &text;
    }
    return nullptr;
}

}  // namespace

const char* ImportResultName(ImportResult code) {
    const ResultText* text = Find(code);
    // KnownResult in the fuzz import target compares against this exact text, so both must change
    // together.
    return text != nullptr ? text->name : "unknown result code";
}

const char* ImportResultDescription(ImportResult code) {
    const ResultText* text = Find(code);
    return text != nullptr ? text->description : "unknown result code";
}
