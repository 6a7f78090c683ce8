// Writes the unpacked stream of a database (every entry's subject, NUL,
// converted text, NUL) to a file, so other tools can compress the very text
// the converter compressed. Usage: unpacked_stream_dump DATABASE.pdb OUT.txt
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "writer/pdb_decoder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: unpacked_stream_dump DATABASE.pdb OUT.txt\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    DecodedDatabase database;
    std::string error;
    if (!DecodeLVDDatabase(image, database, error)) {
        std::fprintf(stderr, "unpacked_stream_dump: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    for (const DecodedEntry& entry : database.entries) {
        out.write(entry.subject.data(), static_cast<std::streamsize>(entry.subject.size()));
        out.put('\0');
        out.write(entry.text.data(), static_cast<std::streamsize>(entry.text.size()));
        out.put('\0');
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "unpacked_stream_dump: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
