// lvdtool info, dump and verify: looking into source documents and databases.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "cli/commands.h"
#include "cli/document_files.h"
#include "cli/lv_header.h"
#include "cli/text_render.h"
#include "reader/source_document.h"
#include "ui/import_command.h"
#include "writer/pdb_decoder.h"

namespace {

// Deleter for std::unique_ptr<std::FILE>; unique_ptr never calls it on a null pointer, so fclose
// only ever sees a file that opened.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Standard output fails late (a full disk, a closed pipe): the exit code
// must still say so.
int FinishOutput(int exitCode) {
    // The flush pushes out buffered text so a late write error appears now. ferror also catches an
    // earlier failed fwrite in Print, whose result is not checked. Either one turns a successful
    // exit code into kExitFailure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "lvdtool: cannot write to standard output\n");
        return kExitFailure;
    }
    return exitCode;
}

// Writes the bytes as they are, embedded NULs included. Write errors are left for FinishOutput to
// detect.
void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Returns `bytes` as a quoted, escaped JSON string, built by AppendJsonString.
std::string Json(const std::string& bytes) {
    std::string out;
    AppendJsonString(bytes, out);
    return out;
}

// Always ten characters, for example 255 gives "0x000000FF". The 16-byte buffer has room for them
// and the terminator.
std::string Hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Prints the detector's reason only for kUnknown. Callers then fail without printing more.
DocumentKind KindOrComplain(const std::string& path) {
    std::string error;
    const DocumentKind kind = DetectDocumentKind(path, error);
    if (kind == DocumentKind::kUnknown)
        std::fprintf(stderr, "lvdtool: %s: %s\n", path.c_str(), error.c_str());
    return kind;
}

// With `keepImage` null, the raw bytes are dropped after decoding. InfoDatabase keeps them for the
// file size, and verify keeps them for the byte-level comparison. The image is moved out only
// after decoding succeeds.
bool LoadDatabase(const std::string& path, DecodedDatabase& database, std::vector<std::uint8_t>* keepImage) {
    std::vector<std::uint8_t> image;
    std::string error;
    if (!ReadWholeFile(path, image, error)) {
        std::fprintf(stderr, "lvdtool: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    if (!DecodeLVDDatabase(image, database, error)) {
        std::fprintf(stderr, "lvdtool: %s: not a valid database: %s\n", path.c_str(), error.c_str());
        return false;
    }
    if (keepImage != nullptr) *keepImage = std::move(image);
    return true;
}

// Opens a source document through the reader, reporting a failure the way
// the Import command does.
std::unique_ptr<CSourceDocument> OpenSource(const std::string& path, ImportResult& result) {
    // Allocates without throwing, so a failed allocation becomes kImportErrNoMemory like any other
    // open failure. `result` is set on every path, and the pointer is non-null only when `result`
    // is kImportOk.
    std::unique_ptr<CSourceDocument> document(new (std::nothrow) CSourceDocument());
    if (!document) {
        result = kImportErrNoMemory;
        return nullptr;
    }
    result = document->Open(path.c_str());
    if (result != kImportOk) return nullptr;
    return document;
}

// ---- info ----

int InfoSource(const std::string& path, bool json) {
    // The header is read through a plain stdio handle first. It is closed again before OpenSource
    // opens the same path through the reader.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    LvHeaderInfo info;
    std::string error;
    if (!file) {
        std::fprintf(stderr, "lvdtool: %s: %s\n", path.c_str(), std::strerror(errno));
        return kExitFailure;
    }
    const bool read = ReadLvHeaderInfo(file.get(), info, error);
    file.reset();
    if (!read) {
        std::fprintf(stderr, "lvdtool: %s: %s\n", path.c_str(), error.c_str());
        return kExitFailure;
    }
    ImportResult opened = kImportOk;
    // The document is opened only to learn whether the reader accepts the file; it is discarded at
    // once. The result becomes the "opens" line or JSON field and the exit code, so a readable
    // header of a document that won't open still exits with failure.
    OpenSource(path, opened);

    const std::string layout = info.legacy ? "legacy" : "current";
    std::string out;
    if (json) {
        out += "{\"file\": " + Json(path) + ", \"format\": \"source\", \"layout\": \"" + layout +
               "\", \"version\": " + std::to_string(info.version) + ", \"kind\": \"" + Hex32(info.kind) +
               "\", \"entries\": " + std::to_string(info.entryCount);
        // The legacy layout has no sorted word, so JSON always reports false for it and leaves out
        // the block and section fields, which stay zero.
        if (info.legacy) {
            out += ", \"sorted\": false";
        } else {
            out += ", \"sorted\": " + std::string(info.sorted != 0 ? "true" : "false") +
                   ", \"sortedWord\": " + std::to_string(info.sorted) +
                   ", \"sections\": " + std::to_string(info.sectionCount) +
                   ", \"sectionListLength\": " + std::to_string(info.sectionListLength) +
                   ", \"indexOffset\": " + std::to_string(info.indexOffset) +
                   ", \"entryBlockCount\": " + std::to_string(info.entryBlockCount) +
                   ", \"entryBlockSize\": " + std::to_string(info.entryBlockSize) +
                   ", \"continuationBlockCount\": " + std::to_string(info.contBlockCount) +
                   ", \"continuationBlockSize\": " + std::to_string(info.contBlockSize);
        }
        out += ", \"textEncoding\": " + Json(LvTextEncoding(info)) +
               ", \"fileSize\": " + std::to_string(info.fileSize) +
               ", \"openResult\": " + std::to_string(opened) + "}\n";
    } else {
        out += "file:             " + path + "\n";
        out += "format:           source document (.lv)\n";
        out += "layout:           " + layout + "\n";
        out += "version:          " + std::to_string(info.version) + "\n";
        out += "kind:             " + Hex32(info.kind) + "\n";
        out += "entries:          " + std::to_string(info.entryCount) + "\n";
        if (info.legacy) {
            out += "sorted:           no (the legacy layout has no sorted flag)\n";
        } else {
            out += "sorted:           " + std::string(info.sorted != 0 ? "yes" : "no") + " (" +
                   std::to_string(info.sorted) + ")\n";
            out += "sections:         " + std::to_string(info.sectionCount) + " (" +
                   std::to_string(info.sectionListLength) + " bytes)\n";
            out += "entry index at:   " + std::to_string(info.indexOffset) + "\n";
            out += "entry blocks:     " + std::to_string(info.entryBlockCount) + " of " +
                   std::to_string(info.entryBlockSize) + " bytes\n";
            out += "continuation:     " + std::to_string(info.contBlockCount) + " blocks of " +
                   std::to_string(info.contBlockSize) + " bytes\n";
        }
        out += "text encoding:    " + LvTextEncoding(info) + "\n";
        out += "file size:        " + std::to_string(info.fileSize) + " bytes\n";
        out += "opens:            " + (opened == kImportOk ? std::string("yes") : OpenFailedMessage(opened)) +
               "\n";
    }
    Print(out);
    return FinishOutput(opened == kImportOk ? kExitOk : kExitFailure);
}

// The file size shown is the length of the loaded image, not a header field.
int InfoDatabase(const std::string& path, bool json) {
    DecodedDatabase db;
    std::vector<std::uint8_t> image;
    if (!LoadDatabase(path, db, &image)) return kExitFailure;
    std::string out;
    if (json) {
        out += "{\"file\": " + Json(path) + ", \"format\": \"database\", \"name\": " + Json(db.name) +
               ", \"type\": " + Json(db.type) + ", \"creator\": " + Json(db.creator) +
               ", \"attributes\": " + std::to_string(db.attributes) +
               ", \"version\": " + std::to_string(db.version) + ", \"created\": \"" +
               HandheldDateToIso(db.creationDate) + "\", \"modified\": \"" +
               HandheldDateToIso(db.modificationDate) + "\", \"records\": " + std::to_string(db.recordCount) +
               ", \"entries\": " + std::to_string(db.entryCount) +
               ", \"sorted\": " + std::string(db.sorted != 0 ? "true" : "false") +
               ", \"dataRecords\": " + std::to_string(db.dataRecordCount) +
               ", \"blocks\": " + std::to_string(db.blockCount) +
               ", \"fileSize\": " + std::to_string(image.size()) + "}\n";
    } else {
        out += "file:             " + path + "\n";
        out += "format:           handheld database (.pdb)\n";
        // Bytes of an outside file never reach the terminal as control codes.
        out += "name:             ";
        AppendVisibleText(db.name, out);
        out += "\ntype/creator:     ";
        AppendVisibleText(db.type + "/" + db.creator, out);
        out += "\n";
        out += "created:          " + HandheldDateToIso(db.creationDate) + "\n";
        out += "modified:         " + HandheldDateToIso(db.modificationDate) + "\n";
        out += "records:          " + std::to_string(db.recordCount) + "\n";
        out += "entries:          " + std::to_string(db.entryCount) + "\n";
        out += "sorted:           " + std::string(db.sorted != 0 ? "yes" : "no") + "\n";
        out += "data records:     " + std::to_string(db.dataRecordCount) + "\n";
        out += "blocks:           " + std::to_string(db.blockCount) + "\n";
        out += "file size:        " + std::to_string(image.size()) + " bytes\n";
    }
    Print(out);
    return FinishOutput(kExitOk);
}

// ---- dump ----

void PrintEntry(std::size_t index, const std::string& subject, const std::string& text, bool json) {
    // In JSON mode each entry is one line (JSON Lines). In text mode it is a "=== index: subject"
    // line, then the text, then a blank line, with both passed through AppendVisibleText.
    std::string out;
    if (json) {
        out = "{\"index\": " + std::to_string(index) + ", \"subject\": ";
        AppendJsonString(subject, out);
        out += ", \"text\": ";
        AppendJsonString(text, out);
        out += "}\n";
    } else {
        out = "=== " + std::to_string(index) + ": ";
        AppendVisibleText(subject, out);
        out += "\n";
        AppendVisibleText(text, out);
        out += "\n\n";
    }
    Print(out);
}

// A text comes in pieces until the reader marks the last; the reader
// delivers one, but a bound keeps a faulty reader from looping for ever.
constexpr std::uint32_t kMaxTextPieces = 0xFFFF;

// Entries are printed as they are read, so a failing entry stops the dump after the earlier ones
// have been written.
int DumpSource(const std::string& path, bool json) {
    ImportResult opened = kImportOk;
    std::unique_ptr<CSourceDocument> document = OpenSource(path, opened);
    if (!document) {
        std::fprintf(stderr, "lvdtool: %s: %s\n", path.c_str(), OpenFailedMessage(opened).c_str());
        return kExitFailure;
    }
    const std::int32_t subjectCapacity = document->GetMaxSubjectLength();
    const std::int32_t textCapacity = document->GetMaxTextLength();
    // Each buffer has one byte more than the capacity handed to the reader, leaving room for the
    // terminating NUL that `fullText += text.get()` depends on.
    std::unique_ptr<char[]> subject(new (std::nothrow) char[static_cast<std::size_t>(subjectCapacity) + 1]);
    std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<std::size_t>(textCapacity) + 1]);
    if (!subject || !text) {
        std::fprintf(stderr, "lvdtool: %s: cannot allocate the entry buffers\n", path.c_str());
        return kExitFailure;
    }
    const std::int32_t count = document->GetEntryCount();
    std::string fullText;
    for (std::int32_t i = 0; i < count; ++i) {
        ImportResult result = document->GetSubject(i, subject.get(), subjectCapacity);
        fullText.clear();
        // `piece` carries the wanted index in and the reader's answer out; the loop stops when the
        // reader returns kLastTextPiece. At wanted == 0xFFFF the result is forced to an error,
        // which ends the loop, so there are at most 65536 calls. If GetSubject already failed, the
        // loop body never runs.
        for (std::uint32_t wanted = 0; result == kImportOk; ++wanted) {
            std::uint32_t piece = wanted;
            result = document->GetText(i, &piece, text.get(), textCapacity);
            if (result == kImportOk) fullText += text.get();
            if (piece == kLastTextPiece) break;
            if (wanted == kMaxTextPieces) result = kImportErrBufferTooSmall;
        }
        if (result != kImportOk) {
            std::fprintf(stderr, "lvdtool: %s: entry %d: %s (%d)\n", path.c_str(), i,
                         ImportResultDescription(result), result);
            // Flushes the entries already printed; the flush result is ignored because the exit
            // code is a failure either way.
            FinishOutput(kExitFailure);
            return kExitFailure;
        }
        PrintEntry(static_cast<std::size_t>(i), subject.get(), fullText, json);
    }
    return FinishOutput(kExitOk);
}

int DumpDatabase(const std::string& path, bool json) {
    DecodedDatabase db;
    if (!LoadDatabase(path, db, nullptr)) return kExitFailure;
    // Walks the decoded entries vector rather than the header's entry count, so only entries that
    // actually decoded are printed.
    for (std::size_t i = 0; i < db.entries.size(); ++i)
        PrintEntry(i, db.entries[i].subject, db.entries[i].text, json);
    return FinishOutput(kExitOk);
}

// ---- verify ----

struct TempFile {
    // Empty means no file was created, so the destructor unlinks only a file that MakeTempFile
    // made. This removes the temporary file on every return path of RunVerify.
    std::string path;
    ~TempFile() {
        if (!path.empty()) ::unlink(path.c_str());
    }
};

bool MakeTempFile(TempFile& temp) {
    // An unset or empty TMPDIR falls back to /tmp.
    const char* folder = std::getenv("TMPDIR");
    std::string pattern =
        std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/lvdtool-verify-XXXXXX";
    // mkstemp replaces the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    ::close(fd);
    temp.path = name.data();
    return true;
}

// Names the byte at `at`, or "the end" when one string is a prefix of the other. For "ab" against
// "abc" at 2, it gives "the end" and "0x63". The 8-byte buffer fits "0xFF" plus the terminator.
std::string ByteText(const std::string& bytes, std::size_t at) {
    if (at >= bytes.size()) return "the end";
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(bytes[at])));
    return text;
}

// The first byte where two strings differ, or npos when they are equal.
std::size_t FirstDifference(const std::string& a, const std::string& b) {
    // "abc" against "abd" gives 2. "ab" against "abc" matches in the first 2 bytes and then
    // returns 2, the shorter length. Equal strings give npos.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) return i;
    }
    return a.size() == b.size() ? std::string::npos : common;
}

// Compares the printed forms; numbers are passed through std::to_string. A difference goes to
// standard output. Callers chain calls with ||, so only the first differing field is reported.
bool ReportField(const char* field, const std::string& inDatabase, const std::string& expected) {
    if (inDatabase == expected) return false;
    std::printf("differs: %s: the database has %s, the source gives %s\n", field, inDatabase.c_str(),
                expected.c_str());
    return true;
}

// Prints the first difference between the database and what converting the
// source gives; true when there is one.
bool CompareDatabases(const DecodedDatabase& actual, const std::vector<std::uint8_t>& actualImage,
                      const DecodedDatabase& expected, const std::vector<std::uint8_t>& expectedImage) {
    // The checks go from header fields, to entry contents, to counts, to raw bytes, to file size.
    // The first difference found is the only one printed.
    if (ReportField("type", actual.type, expected.type) ||
        ReportField("creator", actual.creator, expected.creator) ||
        ReportField("attributes", std::to_string(actual.attributes), std::to_string(expected.attributes)) ||
        ReportField("version", std::to_string(actual.version), std::to_string(expected.version)) ||
        ReportField("entry count", std::to_string(actual.entryCount), std::to_string(expected.entryCount)) ||
        ReportField("sorted flag", std::to_string(actual.sorted), std::to_string(expected.sorted))) {
        return true;
    }
    const std::size_t count = std::min(actual.entries.size(), expected.entries.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The members are references, so the strings are compared in place without copies. Both
        // entries outlive this loop iteration.
        const struct {
            const char* name;
            const std::string& a;
            const std::string& b;
        } fields[] = {{"subject", actual.entries[i].subject, expected.entries[i].subject},
                      {"text", actual.entries[i].text, expected.entries[i].text}};
        for (const auto& field : fields) {
            const std::size_t at = FirstDifference(field.a, field.b);
            if (at == std::string::npos) continue;
            std::printf("differs: entry %zu, %s, byte %zu: the database has %s, the source gives %s\n", i,
                        field.name, at, ByteText(field.a, at).c_str(), ByteText(field.b, at).c_str());
            return true;
        }
    }
    // Only reached when every entry the two have in common is equal. A surplus entry on either
    // side therefore shows up here as a different count.
    if (ReportField("entries decoded", std::to_string(actual.entries.size()),
                    std::to_string(expected.entries.size())) ||
        ReportField("records", std::to_string(actual.recordCount), std::to_string(expected.recordCount)) ||
        ReportField("data records", std::to_string(actual.dataRecordCount),
                    std::to_string(expected.dataRecordCount)) ||
        ReportField("blocks", std::to_string(actual.blockCount), std::to_string(expected.blockCount))) {
        return true;
    }
    // Same entries, same counts: anything left is in the packing. The dates
    // (bytes 36 to 43) record when each file was written.
    const std::size_t common = std::min(actualImage.size(), expectedImage.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (i >= 36 && i < 44) continue;
        if (actualImage[i] != expectedImage[i]) {
            std::printf("differs: file byte %zu: the database has 0x%02X, the source gives 0x%02X\n", i,
                        actualImage[i], expectedImage[i]);
            return true;
        }
    }
    // Every shared byte outside the dates matched, so the only difference left is extra bytes at
    // the end of one file.
    if (actualImage.size() != expectedImage.size()) {
        std::printf("differs: file size: the database has %zu bytes, the source gives %zu\n",
                    actualImage.size(), expectedImage.size());
        return true;
    }
    return false;
}

}  // namespace

int RunInfo(const std::string& path, bool json) {
    // Each Run function prints its own errors on stderr. The kUnknown case has already been
    // reported by KindOrComplain.
    switch (KindOrComplain(path)) {
        case DocumentKind::kSource:
            return InfoSource(path, json);
        case DocumentKind::kDatabase:
            return InfoDatabase(path, json);
        case DocumentKind::kUnknown:
            break;
    }
    return kExitFailure;
}

int RunDump(const std::string& path, bool json) {
    switch (KindOrComplain(path)) {
        case DocumentKind::kSource:
            return DumpSource(path, json);
        case DocumentKind::kDatabase:
            return DumpDatabase(path, json);
        case DocumentKind::kUnknown:
            break;
    }
    return kExitFailure;
}

int RunVerify(const std::string& databasePath, const std::string& sourcePath) {
    DecodedDatabase actual;
    std::vector<std::uint8_t> actualImage;
    // The database is decoded and kept as raw bytes. Its fixed fields are checked before any
    // source is opened, so a structural fault fails the run even without --source.
    if (!LoadDatabase(databasePath, actual, &actualImage)) return kExitFailure;
    std::string fixedFieldError;
    if (!CheckLVDWriterFixedFields(actualImage, fixedFieldError)) {
        std::fprintf(stderr, "lvdtool: %s: %s\n", databasePath.c_str(), fixedFieldError.c_str());
        return kExitFailure;
    }
    if (sourcePath.empty()) {
        std::printf("%s: structure ok, %u entries in %u data records\n", databasePath.c_str(),
                    actual.entryCount, actual.dataRecordCount);
        return FinishOutput(kExitOk);
    }

    ImportResult result = kImportOk;
    std::unique_ptr<CSourceDocument> document = OpenSource(sourcePath, result);
    if (!document) {
        std::fprintf(stderr, "lvdtool: %s: %s\n", sourcePath.c_str(), OpenFailedMessage(result).c_str());
        return kExitFailure;
    }
    // From here on, every return removes the temporary file through the TempFile destructor.
    TempFile temp;
    if (!MakeTempFile(temp)) {
        std::fprintf(stderr, "lvdtool: cannot create a temporary file in $TMPDIR: %s\n",
                     std::strerror(errno));
        return kExitFailure;
    }
    // Converted under the database's own name, so that only a real
    // difference in content shows.
    result = document->Import(temp.path.c_str(), actual.name.c_str(), nullptr);
    // The reader is closed and released before the converted file is loaded, so the source is no
    // longer held open during the comparison.
    document->Close();
    document.reset();
    if (result != kImportOk) {
        std::fprintf(stderr, "lvdtool: %s: converting the source failed: %s (%d)\n", sourcePath.c_str(),
                     ImportResultDescription(result), result);
        return kExitFailure;
    }
    DecodedDatabase expected;
    std::vector<std::uint8_t> expectedImage;
    if (!LoadDatabase(temp.path, expected, &expectedImage)) return kExitFailure;

    if (CompareDatabases(actual, actualImage, expected, expectedImage)) {
        std::fprintf(stderr, "lvdtool: %s does not hold what converting %s gives\n", databasePath.c_str(),
                     sourcePath.c_str());
        // Flushes the "differs:" line CompareDatabases printed; the exit code stays a failure.
        FinishOutput(kExitFailure);
        return kExitFailure;
    }
    std::printf("%s: matches %s (%u entries)\n", databasePath.c_str(), sourcePath.c_str(), actual.entryCount);
    return FinishOutput(kExitOk);
}
