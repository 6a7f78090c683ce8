// The JSON Lines description that mklv reads, and the mklv command itself.
#include "tools/lv_description.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/lv_builder.h"

namespace {

using lvtools::LvDescription;

// One well-formed description with the subject and text expected from its last entry. Checking
// only the last entry lets inputs that begin with blank lines or an options line still name a
// single expected result.
struct GoodCase {
    const char* input;
    const char* subject;  // of the last entry
    std::string text;
};

TEST(LvDescription, StringsBecomeBytes) {
    const GoodCase cases[] = {
        {R"({"subject": "a", "text": "b"})", "a", "b"},
        {R"({"text": "x\ty", "subject": "tab"})", "tab", "x\ty"},
        {R"({"subject": "link", "text": "\t\u0011Mango>the fruit\t\u0012"})", "link",
         "\t\x11Mango>the fruit\t\x12"},
        {R"({"subject": "esc", "text": "\"\\\/\b\f\n\r\u00e9\u00FF\u0001"})", "esc",
         "\"\\/\b\f\n\r\xE9\xFF\x01"},
        {"{\"subject\": \"utf8\", \"text\": \"Caf\xC3\xA9 \xC2\xA0\"}", "utf8", "Caf\xE9 \xA0"},
        {R"({"subject": "", "text": ""})", "", ""},
        {"\n  \n{\"subject\": \"blank lines\", \"text\": \"t\"}\r\n\n", "blank lines", "t"},
        {"\xEF\xBB\xBF{\"subject\": \"after a BOM\", \"text\": \"t\"}", "after a BOM", "t"},
        {R"({"layout": "legacy"}
{"subject": "after options", "text": "t"})",
         "after options", "t"},
    };
    // Each case parses into a fresh description, so no entries or options carry over from the
    // previous case.
    for (const GoodCase& c : cases) {
        LvDescription d;
        std::string error;
        ASSERT_TRUE(lvtools::ParseLvDescription(c.input, d, error)) << c.input << ": " << error;
        // This must stop the case, because calling back() on an empty vector would be undefined.
        ASSERT_FALSE(d.entries.empty()) << c.input;
        EXPECT_EQ(d.entries.back().subject, c.subject);
        EXPECT_EQ(d.entries.back().text, c.text) << c.input;
    }
}

TEST(LvDescription, ErrorsNameLineAndColumn) {
    struct BadCase {
        std::string input;
        const char* where;   // expected prefix of the message
        const char* reason;  // a part of the message
    } cases[] = {
        {R"({"subject": "a", "text": "\u0100"})", "line 1, column 27", "above U+00FF"},
        {R"({"subject": "a", "text": "\u0000"})", "line 1, column 27", "NUL"},
        {"{\"subject\": \"a\", \"text\": \"\xE2\x82\xAC\"}", "line 1, column 27", "U+20AC"},
        {"{\"subject\": \"a\", \"text\": \"\xE9\"}", "line 1, column 27", "invalid UTF-8"},
        {"{\"subject\": \"a\", \"text\": \"\xC3\xA9\xC3\"}", "line 1, column 29", "invalid UTF-8"},
        {"{\"subject\": \"a\", \"text\": \"a\tb\"}", "line 1, column 28", "control character"},
        {R"({"subject": "a", "text": "\q"})", "line 1, column 27", "invalid escape"},
        {R"({"subject": "a", "text": "\u12"})", "line 1, column 27", "four hex digits"},
        {R"({"subject": "a", "text": "abc)", "line 1, column 30", "unterminated"},
        {R"({"subject": "a", "text": 5})", "line 1, column 26", "must be a string"},
        {R"({"subject": "a"})", "line 1", "without \"text\""},
        {R"({"subject": "a", "text": "b", "extra": "c"})", "line 1, column 40", "unknown key"},
        {R"({"subject": "a", "subject": "b", "text": ""})", "line 1, column 18", "duplicate key"},
        {R"({"subject": "a", "text": "b"} x)", "line 1, column 31", "after the object"},
        {R"(["subject"])", "line 1, column 1", "object expected"},
        {"{\"subject\": \"a\", \"text\": \"b\"}\n{\"subject\": \"c\", \"text\": \"d\"\n", "line 2, column 29",
         "expected"},
        {"{\"subject\": \"a\", \"text\": \"b\"}\n{\"layout\": \"legacy\"}", "line 2",
         "options belong on the first line"},
        {R"({"layout": "modern"})", "line 1, column 12", "layout must be"},
        {R"({"block_size": -1})", "line 1, column 16", "integer"},
        {R"({"block_size": 1.5})", "line 1, column 16", "integer"},
        {R"({"kind": "0x1FFFFFFFF"})", "line 1, column 10", "integer"},
        {R"({"prefix_bits": 128})", "line 1, column 17", "out of range"},
        {R"({"colour": 1})", "line 1, column 12", "unknown option"},
        {R"({"sections": [{"format": 1, "size": 3}]})", "line 1, column 37", "bad section member"},
    };
    // A fresh description each time keeps a previous case's partial parse out of the next one.
    for (const BadCase& c : cases) {
        LvDescription d;
        std::string error;
        EXPECT_FALSE(lvtools::ParseLvDescription(c.input, d, error)) << c.input;
        // rfind(where, 0) can only match at position 0, so it equals 0 exactly when the message
        // starts with the expected line and column.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.input << " -> " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.input << " -> " << error;
    }
}

// Numbers may be JSON integers or strings, in decimal or 0x hex: "128" gives 128 and "0x7f" gives
// 0x7F. A file holding only the options line yields no entries.
TEST(LvDescription, OptionsLineSetsBuildOptions) {
    const std::string input =
        R"({"version": 1993, "kind": "0x100016D2", "sorted": 7, "header_word0": 1, "header_word1": 2, )"
        R"("header_word3": 3, "reserved": 9, "block_size": 64, "cont_block_size": "128", "encoding": "literal", )"
        R"("cont_threshold": 10, "text_head": 4, "prefix_bits": "0x7f", "trailing_padding": 5000, )"
        R"("sections": [{"word": 4, "format": 2, "body": "\u00ff"}], "gap_before": [60, 0]})"
        "\n";
    LvDescription d;
    std::string error;
    ASSERT_TRUE(lvtools::ParseLvDescription(input, d, error)) << error;
    // Layout is not given here, so it is derived from version 1993 only after this call. Reading
    // o.layout before it would see the unresolved value.
    lvtools::ResolveLayoutAndVersion(d);
    const lvtools::LvBuildOptions& o = d.options;
    EXPECT_EQ(o.layout, lvtools::LvLayout::kLegacy);  // from the version
    EXPECT_EQ(o.version, 1993u);
    EXPECT_EQ(o.kind, 0x100016D2u);
    EXPECT_EQ(o.sorted, 7u);
    // The three header words are checked at once as 1 + 2×10 + 3×100 = 321. This only pins each
    // one because every value is a single digit.
    EXPECT_EQ(o.headerWord0 + o.headerWord1 * 10 + o.headerWord3 * 100, 321u);
    EXPECT_EQ(o.legacyReserved, 9u);
    EXPECT_EQ(o.entryBlockSize, 64u);
    EXPECT_EQ(o.contBlockSize, 128u);
    EXPECT_EQ(o.encoding, lvtools::LvBlockEncoding::kLiteral);
    EXPECT_EQ(o.continuationThreshold, 10u);
    EXPECT_EQ(o.textHeadBytes, 4u);
    EXPECT_EQ(o.prefixLowBits, 0x7F);
    EXPECT_EQ(o.trailingPadding, 5000u);
    ASSERT_EQ(o.sections.size(), 1u);
    EXPECT_EQ(o.sections[0].word, 4u);
    EXPECT_EQ(o.sections[0].format, 2u);
    EXPECT_EQ(o.sections[0].body, "\xFF");
    EXPECT_EQ(o.gapBefore, (std::vector<std::uint32_t>{60, 0}));
    EXPECT_TRUE(d.entries.empty());
}

// When only one of layout and version is set, the other is filled in. Neither gives current and
// 2000, legacy alone gives 1992, version 1991 gives legacy and 2001 gives current. When both are
// set, each is kept as given, even a mismatched pair.
TEST(LvDescription, LayoutAndVersionFillEachOther) {
    struct Case {
        const char* layout;   // or null
        const char* version;  // or null
        lvtools::LvLayout expectLayout;
        std::uint32_t expectVersion;
    } cases[] = {
        {nullptr, nullptr, lvtools::LvLayout::kCurrent, 2000},
        {"legacy", nullptr, lvtools::LvLayout::kLegacy, 1992},
        {"current", nullptr, lvtools::LvLayout::kCurrent, 2000},
        {nullptr, "1991", lvtools::LvLayout::kLegacy, 1991},
        {nullptr, "2001", lvtools::LvLayout::kCurrent, 2001},
        {"current", "1991", lvtools::LvLayout::kCurrent, 1991},  // the builder refuses the mix
    };
    for (const Case& c : cases) {
        LvDescription d;
        std::string error;
        if (c.layout) {
            ASSERT_TRUE(lvtools::ApplyLvOption("layout", c.layout, d, error)) << error;
        }
        if (c.version) {
            ASSERT_TRUE(lvtools::ApplyLvOption("version", c.version, d, error)) << error;
        }
        lvtools::ResolveLayoutAndVersion(d);
        EXPECT_EQ(d.options.layout, c.expectLayout);
        EXPECT_EQ(d.options.version, c.expectVersion);
    }
    LvDescription d;
    std::string error;
    // Numeric option values must be whole numbers, so trailing characters such as "12x" are
    // rejected.
    EXPECT_FALSE(lvtools::ApplyLvOption("block_size", "12x", d, error));
    // "sections" cannot be set through ApplyLvOption, even with a well-formed value.
    EXPECT_FALSE(lvtools::ApplyLvOption("sections", "[]", d, error));
}

// --- The command -----------------------------------------------------------

struct CommandResult {
    // The exit code of mklv, or -1 when it did not exit normally, for example when it was killed
    // by a signal.
    int status;
    std::string err;
};

// Every test uses fixed names under the one temp directory, so reruns overwrite the same files.
std::string TempPath(const std::string& name) {
    return testing::TempDir() + "mklv_test_" + name;
}

void WriteText(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before mklv reads it.
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs through the shell with stdout discarded and stderr captured in a file. Arguments are pasted
// in unquoted. WIFEXITED and WEXITSTATUS decode the wait status that std::system returns.
CommandResult RunMklv(const std::string& args) {
    const std::string errPath = TempPath("stderr.txt");
    const std::string command = std::string(MKLV_PATH) + " " + args + " 2>" + errPath + " >/dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(errPath)};
}

// The file must be byte-identical to BuildLvDocument's output for the same parse with the flags
// applied. --block-size 64 replaces the options line's 4096, while its sorted value is kept.
TEST(MklvCommand, WritesWhatTheLibraryBuildsWithFlagsOverTheOptionsLine) {
    const std::string input =
        "{\"block_size\": 4096, \"sorted\": 1}\n"
        "{\"subject\": \"Mango\", \"text\": \"see \\t\\u0011apple\\t\\u0012\"}\n"
        "{\"subject\": \"apple\", \"text\": \"" +
        std::string(300, 'x') + "\"}\n";
    const std::string in = TempPath("in.jsonl");
    const std::string out = TempPath("out.lv");
    WriteText(in, input);
    // Removing the old output means a stale file from an earlier run cannot make the comparison
    // pass.
    std::remove(out.c_str());
    const CommandResult run =
        RunMklv(in + " -o " + out + " --block-size 64 --encoding=literal --cont-threshold 100");
    ASSERT_EQ(run.status, 0) << run.err;

    LvDescription d;
    std::string error;
    ASSERT_TRUE(lvtools::ParseLvDescription(input, d, error));
    d.options.entryBlockSize = 64;
    d.options.encoding = lvtools::LvBlockEncoding::kLiteral;
    d.options.continuationThreshold = 100;
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(lvtools::BuildLvDocument(d.entries, d.options, image, error)) << error;
    EXPECT_EQ(ReadAll(out), std::string(image.begin(), image.end()));

    // --version is the document's version word, and picks the layout.
    ASSERT_EQ(RunMklv(in + " -o " + out + " --version 1991").status, 0);
    // The expected image for the --version run is built from default options with the layout set
    // to legacy and the version set to 1991.
    d.options = lvtools::LvBuildOptions{};
    d.options.layout = lvtools::LvLayout::kLegacy;
    d.options.version = 1991;
    ASSERT_TRUE(lvtools::BuildLvDocument(d.entries, d.options, image, error)) << error;
    EXPECT_EQ(ReadAll(out), std::string(image.begin(), image.end()));
}

TEST(MklvCommand, FailsWithStatus2AndALineNumber) {
    const std::string in = TempPath("bad.jsonl");
    WriteText(in, "{\"subject\": \"a\", \"text\": \"b\"}\n{\"subject\": \"c\", \"text\": \"\\u0100\"}\n");
    const std::string out = TempPath("bad.lv");
    struct Case {
        std::string args;
        const char* message;
    } cases[] = {
        {in + " -o " + out, "line 2, column 27"},
        {in, "-o OUT.lv"},
        {TempPath("missing.jsonl") + " -o " + out, "cannot open"},
        {in + " -o " + out + " --colour 3", "unknown option"},
        {in + " -o " + out + " --block-size x", "bad value"},
        {in + " -o " + out + " --block-size", "missing value"},
    };
    for (const Case& c : cases) {
        const CommandResult run = RunMklv(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << " -> " << run.err;
    }
    // A 200-byte subject with 64-byte blocks parses, but the builder then refuses it, and the
    // message names the entry by its index 0.
    WriteText(in, "{\"subject\": \"" + std::string(200, 's') + "\", \"text\": \"\"}\n");
    const CommandResult refused = RunMklv(in + " -o " + out + " --block-size 64");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("entry 0"), std::string::npos) << refused.err;
    // --help exits with status 0 even without an input or -o.
    EXPECT_EQ(RunMklv("--help").status, 0);
}

}  // namespace
