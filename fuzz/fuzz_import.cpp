// Converts arbitrary bytes opened as a source document. Whatever the input,
// Import must answer a result code; when it reports success, the database it
// wrote must decode, hold one entry per source entry and carry each subject
// exactly as the reader delivers it. A damaged source may give damaged texts,
// never a damaged database.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_file.h"
#include "reader/source_document.h"
#include "writer/pdb_decoder.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_import: %s\n", what);
        std::abort();
    }
}

bool KnownResult(ImportResult result) {
    return std::string(ImportResultName(result)) != "unknown result code";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzFile source;
    static FuzzFile destination;
    static std::unique_ptr<char[]> subject(new char[CSourceDocument::kMaxSubjectLength + 1]);
    const char* path = source.Write(data, size);

    CSourceDocument document;
    if (document.Open(path) != kImportOk) return 0;
    const ImportResult result = document.Import(destination.Path(), "Fuzz", nullptr);
    Check(KnownResult(result), "Import answered an unknown result code");
    if (result != kImportOk) return 0;

    DecodedDatabase database;
    std::string error;
    if (!DecodeLVDDatabase(destination.ReadAll(), database, error)) {
        std::fprintf(stderr, "fuzz_import: %s\n", error.c_str());
        Check(false, "a database reported as written does not decode");
    }
    const std::int32_t count = document.GetEntryCount();
    Check(database.entries.size() == static_cast<std::size_t>(count), "entry count differs");
    for (std::int32_t i = 0; i < count; ++i) {
        subject[0] = '\0';
        document.GetSubject(i, subject.get(), document.GetMaxSubjectLength());
        Check(database.entries[static_cast<std::size_t>(i)].subject == subject.get(), "subject differs");
    }
    document.Close();
    return 0;
}
