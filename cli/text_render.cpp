/*
 * Renders entry bytes in two ways. AppendJsonString escapes the JSON specials and control bytes
 * and widens every other byte from Latin-1 to UTF-8. AppendVisibleText writes TAB-code pairs, a
 * final TAB and stray control bytes in brace notation. Both share the Latin-1 helper and the hex
 * digit table.
 */
#include "cli/text_render.h"

#include <cstdint>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendLatin1AsUtf8(std::uint8_t byte, std::string& out) {
    if (byte < 0x80) {
        out.push_back(static_cast<char>(byte));
        return;
    }
    // Byte 0xE9 becomes 0xC3 0xA9: the top two bits pick the lead byte, 0xC2 or 0xC3, and the low
    // six bits form the continuation byte.
    out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
    out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
}

}  // namespace

void AppendJsonString(const std::string& bytes, std::string& out) {
    out.push_back('"');
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (byte) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\r':
                out += "\\r";
                continue;
            default:
                break;
        }
        if (byte < 0x20) {
            out += "\\u00";
            out.push_back(kHexDigits[byte >> 4]);
            out.push_back(kHexDigits[byte & 0x0F]);
        } else {
            AppendLatin1AsUtf8(byte, out);
        }
    }
    out.push_back('"');
}

const char* const kVisibleTextNotation =
    "Markup in readable output: a link shows as {link:TARGET} or {link:TARGET>DISPLAY} (in a\n"
    "database the target is the entry number); any other tag (TAB and a code byte) as {CODE}\n"
    "in decimal, e.g. {8} for a line break tag, {5} for a formatting tag; a TAB that ends a\n"
    "text as {tab}; other control bytes as {xHH}. Line feeds stay line breaks; bytes from\n"
    "0x80 up are shown as Latin-1. Use --json for the exact bytes.";

void AppendVisibleText(const std::string& bytes, std::string& out) {
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte == '\t') {
            if (i + 1 == size) {
                out += "{tab}";
                continue;
            }
            // The code byte is consumed here, so the loop never shows it as text of its own.
            const auto code = static_cast<std::uint8_t>(bytes[++i]);
            if (code == 17) {
                out += "{link:";
            } else if (code == 18) {
                out += "}";
            } else {
                out += "{" + std::to_string(code) + "}";
            }
        } else if (byte == '\n' || (byte >= 0x20 && byte != 0x7F)) {
            AppendLatin1AsUtf8(byte, out);
        } else {
            out += "{x";
            out.push_back(kHexDigits[byte >> 4]);
            out.push_back(kHexDigits[byte & 0x0F]);
            out.push_back('}');
        }
    }
}
