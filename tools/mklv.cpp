// mklv: builds a Lorevault source document (.lv) from a JSON Lines description.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/lv_builder.h"
#include "tools/lv_description.h"

namespace {

// Shown by -h or --help. Unlike mkcorpus, every long option here except --help takes a value, e.g.
// --sorted 1, because Run treats each --key as needing one.
constexpr const char* kUsage =
    "Usage: mklv INPUT.jsonl -o OUT.lv [options]\n"
    "\n"
    "Builds a Lorevault source document from a description in JSON Lines: one\n"
    "object per line, {\"subject\": \"...\", \"text\": \"...\"} per entry, in order.\n"
    "Each string character is one byte: \\u0000-\\u00ff escapes and UTF-8 characters\n"
    "below U+0100 give that byte (TAB = \\t, link tag code 17 = \\u0011, 0xE9 = \\u00e9).\n"
    "An optional first line without \"subject\" holds options, with the keys below\n"
    "(underscores for dashes), e.g. {\"layout\": \"legacy\", \"version\": 1992}.\n"
    "Flags override the options line. INPUT may be - for standard input.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE         the document to write (required)\n"
    "  --layout current|legacy   current: compressed blocks (default); legacy: records\n"
    "  --version N               2000/2001 current, below 2000 legacy (mod 10: 1 plain,\n"
    "                            2/3 4-bit code); default 2000, or 1992 for legacy\n"
    "  --kind N                  kind identifier (default 0x10004297; also 0x100016D2)\n"
    "  --sorted N                sorted word (default 0)\n"
    "  --header-word0/1/3 N      uninterpreted header words (default 0)\n"
    "  --block-size N            entry block size (default 4096)\n"
    "  --cont-block-size N       continuation block size (default 4096)\n"
    "  --encoding compressed|literal   block encoding (default compressed)\n"
    "  --cont-threshold N        texts longer than N bytes continue (default 1024)\n"
    "  --text-head N             bytes such a text keeps in its head (default 256)\n"
    "  --prefix-bits N           low 7 bits of every prefix byte (default 0)\n"
    "  --trailing-padding N      filler bytes after the last block (default 0)\n"
    "  --reserved N              legacy reserved word (default 0)\n"
    "  In the options line only: \"sections\": [{\"word\":0,\"format\":1,\"body\":\"\"}],\n"
    "  \"gap_before\": [N, ...] (NUL filler before each entry's head).\n"
    "  -h, --help                this text\n"
    "\n"
    "Exit status: 0 written; 2 bad usage, bad input (with its line number) or\n"
    "a document that cannot be built or written.\n";

int Fail(const std::string& message) {
    std::cerr << "mklv: " << message << "\n";
    return 2;
}

}  // namespace

// Long flags are collected as key/value pairs rather than applied at once. They must be applied
// after the input's options line so that they override it.
static int Run(int argc, char** argv) {
    std::string input;
    std::string output;
    std::vector<std::pair<std::string, std::string>> flags;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        // Accepts both "--key value" and "--key=value". A bare "--" is too short for this branch
        // and is reported as an unknown option below.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            std::string key = arg.substr(2);
            std::string value;
            const std::size_t eq = key.find('=');
            if (eq != std::string::npos) {
                value = key.substr(eq + 1);
                key.resize(eq);
            } else {
                // The next argument is taken as the value whatever it is. So "--kind -o" gives
                // kind the text "-o", and ApplyLvOption is left to reject it.
                if (i + 1 >= argc) return Fail("missing value for " + arg + "\n" + "Try mklv --help");
                value = argv[++i];
            }
            // Dashes become underscores so that --block-size reaches ApplyLvOption as block_size,
            // the spelling used in the options line.
            for (char& c : key)
                if (c == '-') c = '_';
            if (key == "output") {
                output = value;
            } else {
                flags.emplace_back(key, value);
            }
        } else if (arg == "-o") {
            if (i + 1 >= argc) return Fail("missing value for -o");
            output = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Fail("unknown option " + arg + "\nTry mklv --help");
        } else if (input.empty()) {
            input = arg;
        } else {
            return Fail("more than one input file\nTry mklv --help");
        }
    }
    {
        // The flags go to a throwaway description, so a bad flag is reported even when the input
        // is missing or unreadable. The real application happens after parsing.
        lvtools::LvDescription scratch;  // flag errors before the input's
        std::string error;
        for (const auto& flag : flags) {
            if (!lvtools::ApplyLvOption(flag.first, flag.second, scratch, error)) return Fail(error);
        }
    }
    // Checked after the flag pass, so a bad flag is reported ahead of a missing argument.
    if (input.empty() || output.empty())
        return Fail("an input file and -o OUT.lv are required\nTry mklv --help");

    std::string text;
    if (input == "-") {
        std::ostringstream buffer;
        buffer << std::cin.rdbuf();
        text = buffer.str();
    } else {
        // Binary mode hands the parser the bytes exactly as stored, with no newline translation.
        std::ifstream in(input, std::ios::binary);
        if (!in) return Fail("cannot open " + input);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        // Only a bad stream counts as a read error. Reaching end of file is the normal way the
        // copy ends.
        if (in.bad()) return Fail("cannot read " + input);
        text = buffer.str();
    }

    lvtools::LvDescription description;
    std::string error;
    // Parser errors already carry the line and column, so only the input name is added in front.
    if (!lvtools::ParseLvDescription(text, description, error)) return Fail(input + ": " + error);
    // Flags applied here overwrite whatever the options line set, in command-line order, so a
    // repeated flag keeps its last value.
    for (const auto& flag : flags) {
        if (!lvtools::ApplyLvOption(flag.first, flag.second, description, error)) return Fail(error);
    }
    // Runs after the flags, so a --version or --layout given only on the command line still
    // decides the other one.
    lvtools::ResolveLayoutAndVersion(description);
    // WriteLvFile's message is shown without the input name because it concerns the output.
    if (!lvtools::WriteLvFile(description.entries, description.options, output, error)) return Fail(error);
    return 0;
}

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Catch order matters: bad_alloc is also a std::exception, so it must come first to get
        // its own message.
        return Fail("out of memory");
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
