/*
 * Pins two byte-to-text renderings: AppendJsonString treats each byte as a Latin-1 code point, and
 * AppendVisibleText turns tab-led tags and stray control bytes into braced markers while keeping
 * line feeds.
 */
#include "cli/text_render.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Expected JSON follows the rule: each byte is U+00XX in UTF-8; ", \, and
// control characters escaped.
TEST(JsonString, EscapesControlsAndEncodesHighBytesAsLatin1) {
    // 0x7f stays raw because only bytes below 0x20 need JSON escapes; 0xE9 becomes C3 A9, the
    // UTF-8 form of U+00E9.
    const struct {
        std::string bytes;
        std::string json;
    } cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\t\x11name\t\x12", R"("\t\u0011name\t\u0012")"},
        {"line\nbreak\r", R"("line\nbreak\r")"},
        {"\x00\x01\x1f"s, R"("\u0000\u0001\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"caf\xe9", "\"caf\xc3\xa9\""},
        {"\x80\xff", "\"\xc2\x80\xc3\xbf\""},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendJsonString(c.bytes, out);
        EXPECT_EQ(out, c.json);
    }
}

TEST(VisibleText, ShowsTagsAndKeepsLineFeeds) {
    // A tab and the byte after it form one tag: 0x11 and 0x12 bracket a link, other tags show
    // their decimal value, a final lone tab shows as {tab}, and other control bytes and 0x7f show
    // in hex.
    const struct {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"see \t\x11Mango>the fruit\t\x12 end", "see {link:Mango>the fruit} end"},
        {"\t\x11"
         "2>Cinder Pass\t\x12",
         "{link:2>Cinder Pass}"},
        {"a\t\x08 b\nc", "a{8} b\nc"},
        {"\t\x05"
         "bold\t\x06",
         "{5}bold{6}"},
        {"\t\xc8", "{200}"},
        {"ends in tab\t", "ends in tab{tab}"},
        {"bell\x07\x7f", "bell{x07}{x7f}"},
        {"caf\xe9", "caf\xc3\xa9"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendVisibleText(c.bytes, out);
        EXPECT_EQ(out, c.shown) << c.bytes;
    }
}

}  // namespace
