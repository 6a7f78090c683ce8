/*
 * Reads a line-oriented description of a document: each non-blank line holds one strict JSON
 * object, parsed by LineParser into a JsonValue tree. The first object may carry build options,
 * which ApplyOptionValue routes to ApplyUnsigned (numeric keys), ApplyWord (layout, encoding) or
 * its own handling of sections and gap_before. Every later line must be an entry with string
 * subject and text. Strings become one byte per character (Latin-1), and no path lets a NUL byte
 * through. ResolveLayoutAndVersion reads the versionGiven and layoutGiven flags those appliers
 * set, so it only means something after the options are applied.
 */
#include "tools/lv_description.h"

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace lvtools {
namespace {

// A value at depth 17 is refused, where the line's top value is depth 0; this bounds the recursion
// of ParseValue.
constexpr int kMaxDepth = 16;

// One parsed value: only the fields for its kind are filled, and members keep their order on the
// line.
struct JsonValue {
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject };
    Kind kind = kNull;
    std::string text;  // string bytes, or the number as written
    bool boolean = false;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;
    // 1-based, set by ParseValue before the value's first character is consumed.
    std::size_t column = 0;  // where the value starts, for messages
};

// A strict parser of one JSON text held on one line.
class LineParser {
public:
    // Keeps references, so the line and the error string must outlive the parser; each line gets a
    // fresh parser starting at position 0.
    LineParser(const std::string& line, std::string& error) : s_(line), error_(error) {}

    // Succeeds only for exactly one value surrounded by nothing but spaces, tabs and CRs.
    bool ParseDocument(JsonValue& out) {
        SkipSpace();
        if (!ParseValue(out, 0)) return false;
        SkipSpace();
        if (pos_ != s_.size()) return Fail("unexpected text after the object");
        return true;
    }

    std::size_t Column() const { return pos_ + 1; }

private:
    // Reports the 1-based column of pos_, so callers that want to point at an earlier spot (a
    // duplicate key, a leading zero) move pos_ back first.
    bool Fail(const std::string& why) {
        error_ = "column " + std::to_string(pos_ + 1) + ": " + why;
        return false;
    }

    // Newlines never appear because the text was already split on '\n'; CR is skipped so CRLF
    // files parse.
    void SkipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r')) ++pos_;
    }

    // compare() against a shorter tail never matches, so "nul" at the end of a line fails instead
    // of reading past it; "trueX" passes here and fails in the caller at the X.
    bool Literal(const char* word) {
        const std::string w(word);
        if (s_.compare(pos_, w.size(), w) != 0) return Fail("invalid value");
        pos_ += w.size();
        return true;
    }

    // pos_ sits on the first character of the value; whitespace has already been skipped by the
    // caller.
    bool ParseValue(JsonValue& v, int depth) {
        if (depth > kMaxDepth) return Fail("nesting too deep");
        v.column = pos_ + 1;
        if (pos_ >= s_.size()) return Fail("value expected");
        const char c = s_[pos_];
        if (c == '{') return ParseObject(v, depth);
        if (c == '[') return ParseArray(v, depth);
        if (c == '"') {
            v.kind = JsonValue::kString;
            return ParseString(v.text);
        }
        if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber(v);
        if (c == 't') {
            v.kind = JsonValue::kBool;
            v.boolean = true;
            return Literal("true");
        }
        if (c == 'f') {
            v.kind = JsonValue::kBool;
            return Literal("false");
        }
        // The kind stays kNull from JsonValue's default.
        if (c == 'n') return Literal("null");
        return Fail("invalid value");
    }

    bool ParseObject(JsonValue& v, int depth) {
        v.kind = JsonValue::kObject;
        ++pos_;
        SkipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            SkipSpace();
            // Keys are decoded like any string, so escapes in keys are allowed.
            if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("key string expected");
            const std::size_t keyAt = pos_;
            std::string key;
            if (!ParseString(key)) return false;
            for (const auto& m : v.members) {
                if (m.first == key) {
                    // Rewinding to the key's opening quote makes the message point at the second
                    // occurrence, so no object ever holds a key twice.
                    pos_ = keyAt;
                    return Fail("duplicate key \"" + key + "\"");
                }
            }
            SkipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("':' expected");
            ++pos_;
            SkipSpace();
            JsonValue member;
            if (!ParseValue(member, depth + 1)) return false;
            v.members.emplace_back(std::move(key), std::move(member));
            SkipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return Fail("',' or '}' expected");
        }
    }

    bool ParseArray(JsonValue& v, int depth) {
        v.kind = JsonValue::kArray;
        ++pos_;
        SkipSpace();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            SkipSpace();
            JsonValue item;
            if (!ParseValue(item, depth + 1)) return false;
            v.items.push_back(std::move(item));
            SkipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return Fail("',' or ']' expected");
        }
    }

    // Accepts the full JSON number grammar, with sign, fraction and exponent; ValueToUnsigned
    // later refuses anything but plain digits, so "-1" or "1e3" parse here but fail as option
    // values.
    bool ParseNumber(JsonValue& v) {
        v.kind = JsonValue::kNumber;
        const std::size_t start = pos_;
        auto digits = [this]() {
            const std::size_t from = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            return pos_ - from;
        };
        if (s_[pos_] == '-') ++pos_;
        const std::size_t intStart = pos_;
        if (digits() == 0) return Fail("digit expected");
        // "01" is refused with the column of the 0; a lone "0" or "0.5" passes.
        if (s_[intStart] == '0' && pos_ - intStart > 1) {
            pos_ = intStart;
            return Fail("leading zero in number");
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (digits() == 0) return Fail("digit expected");
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (digits() == 0) return Fail("digit expected");
        }
        // Only the spelling is kept; no numeric conversion happens here.
        v.text = s_.substr(start, pos_ - start);
        return true;
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Every character becomes one byte; see the header for what is refused.
    bool ParseString(std::string& out) {
        ++pos_;
        for (;;) {
            if (pos_ >= s_.size()) return Fail("unterminated string");
            const auto c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            // This also catches a raw NUL byte, so a NUL cannot enter a string unescaped.
            if (c < 0x20) return Fail("control character in string (write it as an escape)");
            if (c == '\\') {
                if (!ParseEscape(out)) return false;
                continue;
            }
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
                ++pos_;
                continue;
            }
            if (!ParseUtf8(out)) return false;
        }
    }

    bool ParseEscape(std::string& out) {
        if (pos_ + 1 >= s_.size()) return Fail("unterminated string");
        const char e = s_[pos_ + 1];
        char byte = 0;
        switch (e) {
            case '"':
                byte = '"';
                break;
            case '\\':
                byte = '\\';
                break;
            case '/':
                byte = '/';
                break;
            case 'b':
                byte = '\b';
                break;
            case 'f':
                byte = '\f';
                break;
            case 'n':
                byte = '\n';
                break;
            case 'r':
                byte = '\r';
                break;
            case 't':
                byte = '\t';
                break;
            case 'u': {
                unsigned value = 0;
                for (std::size_t k = 0; k < 4; ++k) {
                    const int d = pos_ + 2 + k < s_.size() ? HexDigit(s_[pos_ + 2 + k]) : -1;
                    if (d < 0) return Fail("\\u needs four hex digits");
                    value = value * 16 + static_cast<unsigned>(d);
                }
                // NUL is refused here because the document builder fails on any NUL in a subject
                // or text.
                if (value == 0) return Fail("\\u0000: NUL is not allowed in subjects and texts");
                if (value > 0xFF) return Fail("\\u" + s_.substr(pos_ + 2, 4) + " is above U+00FF (one byte)");
                out.push_back(static_cast<char>(value));
                pos_ += 6;
                return true;
            }
            default:
                return Fail(std::string("invalid escape \\") + e);
        }
        out.push_back(byte);
        pos_ += 2;
        return true;
    }

    // Decodes one multi-byte sequence to a code point and stores it as one byte. Example: C3 A9
    // gives (0x03 << 6) | 0x29 = 0xE9, stored as the byte 0xE9. Leads C0, C1, F5 and above, and
    // stray continuation bytes are refused.
    bool ParseUtf8(std::string& out) {
        const auto lead = static_cast<unsigned char>(s_[pos_]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            cp = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07u;
        } else {
            return Fail("invalid UTF-8");
        }
        // Needs extra bytes after the lead; fewer left means a truncated sequence.
        if (s_.size() - pos_ <= extra) return Fail("invalid UTF-8");
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(s_[pos_ + k]);
            if ((b & 0xC0) != 0x80) return Fail("invalid UTF-8");
            cp = (cp << 6) | (b & 0x3Fu);
        }
        // Overlong forms fall below the minimum for their length and are refused, as are
        // surrogates and values past U+10FFFF.
        const std::uint32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Fail("invalid UTF-8");
        // Only leads C2 and C3 can pass this test; three- and four-byte forms always give 0x800 or
        // more.
        if (cp > 0xFF) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
            return Fail(std::string("character ") + buf + " has no single-byte (Latin-1) form");
        }
        out.push_back(static_cast<char>(cp));
        pos_ += extra + 1;
        return true;
    }

    const std::string& s_;
    std::string& error_;
    std::size_t pos_ = 0;
};

// Accepts decimal digits or "0x"/"0X" followed by hex digits, with no sign or spaces; "0x1F" gives
// 31 and "0x" alone fails on the 'x'. Leading zeros are accepted here.
bool ParseUnsigned(const std::string& text, std::uint32_t& out) {
    if (text.empty()) return false;
    std::uint64_t value = 0;
    std::size_t i = 0;
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned d = 0;
        if (c >= '0' && c <= '9') {
            d = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            d = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            d = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        value = value * base + d;
        // Checked after each digit; the 64-bit accumulator cannot wrap before this catches it.
        if (value > 0xFFFFFFFFu) return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

// Numbers and strings are both accepted, so hex values must be written as strings such as
// "0x10004297".
bool ValueToUnsigned(const JsonValue& v, std::uint32_t& out, std::string& error) {
    if ((v.kind == JsonValue::kNumber || v.kind == JsonValue::kString) && ParseUnsigned(v.text, out))
        return true;
    error = "column " + std::to_string(v.column) + ": expected an integer from 0 to 0xFFFFFFFF";
    return false;
}

// Returns false for an unknown key and for an out-of-range prefix_bits; IsUnsignedKey relies on 0
// being in range for every known key. Setting "version" also records that it was given.
bool ApplyUnsigned(const std::string& key, std::uint32_t value, LvDescription& d) {
    LvBuildOptions& o = d.options;
    if (key == "version") {
        o.version = value;
        d.versionGiven = true;
    } else if (key == "kind") {
        o.kind = value;
    } else if (key == "sorted") {
        o.sorted = value;
    } else if (key == "header_word0") {
        o.headerWord0 = value;
    } else if (key == "header_word1") {
        o.headerWord1 = value;
    } else if (key == "header_word3") {
        o.headerWord3 = value;
    } else if (key == "reserved") {
        o.legacyReserved = value;
    } else if (key == "block_size") {
        o.entryBlockSize = value;
    } else if (key == "cont_block_size") {
        o.contBlockSize = value;
    } else if (key == "cont_threshold") {
        o.continuationThreshold = value;
    } else if (key == "text_head") {
        o.textHeadBytes = value;
    } else if (key == "prefix_bits") {
        // Only the low seven bits exist in the prefix byte's option field, so 0x80 and above are
        // refused rather than masked.
        if (value > 0x7F) return false;
        o.prefixLowBits = static_cast<std::uint8_t>(value);
    } else if (key == "trailing_padding") {
        o.trailingPadding = value;
    } else {
        return false;
    }
    return true;
}

// Applies 0 to a discarded description; 0 is valid for every numeric key, so the result is true
// exactly for the keys ApplyUnsigned knows.
bool IsUnsignedKey(const std::string& key) {
    LvDescription scratch;
    return ApplyUnsigned(key, 0, scratch);
}

// Handles the two string-valued options; any other key reaches the final error, which is how
// unknown option names are reported.
bool ApplyWord(const std::string& key, const std::string& value, LvDescription& d, std::string& error) {
    if (key == "layout") {
        if (value == "current") {
            d.options.layout = LvLayout::kCurrent;
        } else if (value == "legacy") {
            d.options.layout = LvLayout::kLegacy;
        } else {
            error = "layout must be \"current\" or \"legacy\"";
            return false;
        }
        d.layoutGiven = true;
        return true;
    }
    if (key == "encoding") {
        if (value == "compressed") {
            d.options.encoding = LvBlockEncoding::kCompressed;
        } else if (value == "literal") {
            d.options.encoding = LvBlockEncoding::kLiteral;
        } else {
            error = "encoding must be \"compressed\" or \"literal\"";
            return false;
        }
        return true;
    }
    error = "unknown option \"" + key + "\"";
    return false;
}

// Reports positions by the column of the value, since the key's column is not kept.
bool ApplyOptionValue(const std::string& key, const JsonValue& v, LvDescription& d, std::string& error) {
    const std::string at = "column " + std::to_string(v.column) + ": ";
    if (key == "sections") {
        if (v.kind != JsonValue::kArray) {
            error = at + "\"sections\" must be an array";
            return false;
        }
        for (const JsonValue& item : v.items) {
            if (item.kind != JsonValue::kObject) {
                error = "column " + std::to_string(item.column) + ": a section must be an object";
                return false;
            }
            LvSection section;
            for (const auto& m : item.members) {
                // Absent members keep their defaults (word 0, format 1); a body of any kind but
                // string, or any other member name, is refused.
                if (m.first == "word" || m.first == "format") {
                    if (!ValueToUnsigned(m.second, m.first == "word" ? section.word : section.format, error))
                        return false;
                } else if (m.first == "body" && m.second.kind == JsonValue::kString) {
                    section.body = m.second.text;
                } else {
                    error = "column " + std::to_string(m.second.column) + ": bad section member \"" +
                            m.first + "\"";
                    return false;
                }
            }
            // Sections and gap values are appended to what the description already holds.
            d.options.sections.push_back(std::move(section));
        }
        return true;
    }
    if (key == "gap_before") {
        if (v.kind != JsonValue::kArray) {
            error = at + "\"gap_before\" must be an array";
            return false;
        }
        for (const JsonValue& item : v.items) {
            std::uint32_t gap = 0;
            if (!ValueToUnsigned(item, gap, error)) return false;
            d.options.gapBefore.push_back(gap);
        }
        return true;
    }
    // A value that parses can still fail here; only prefix_bits above 0x7F does so.
    if (IsUnsignedKey(key)) {
        std::uint32_t value = 0;
        if (!ValueToUnsigned(v, value, error)) return false;
        if (!ApplyUnsigned(key, value, d)) {
            error = at + "value out of range for \"" + key + "\"";
            return false;
        }
        return true;
    }
    // Other non-string values fall through to ApplyWord, which rejects their key as unknown.
    if (v.kind != JsonValue::kString && (key == "layout" || key == "encoding")) {
        error = at + "\"" + key + "\" must be a string";
        return false;
    }
    if (!ApplyWord(key, v.text, d, error)) {
        error = at + error;
        return false;
    }
    return true;
}

bool HasMember(const JsonValue& object, const char* key) {
    for (const auto& m : object.members)
        if (m.first == key) return true;
    return false;
}

}  // namespace

// The same numeric and word keys as the first description line, from a key and a string value;
// sections and gap_before cannot be set this way and come back as unknown options.
bool ApplyLvOption(const std::string& key, const std::string& value, LvDescription& out, std::string& error) {
    if (IsUnsignedKey(key)) {
        std::uint32_t number = 0;
        if (!ParseUnsigned(value, number) || !ApplyUnsigned(key, number, out)) {
            error = "bad value \"" + value + "\" for " + key;
            return false;
        }
        return true;
    }
    return ApplyWord(key, value, out, error);
}

// Only a version: the layout follows it (1992 gives legacy, 2001 current). Only a layout, or
// neither: the version is set to 1992 for legacy (remainder 2, the 4-bit text code) or 2000 for
// current. Both given: left as they are, so a mismatch is left for the builder to report.
void ResolveLayoutAndVersion(LvDescription& out) {
    if (out.versionGiven && !out.layoutGiven) {
        out.options.layout = out.options.version < 2000 ? LvLayout::kLegacy : LvLayout::kCurrent;
    } else if (!out.versionGiven) {
        out.options.version = out.options.layout == LvLayout::kLegacy ? 1992 : 2000;
    }
}

// Fills `out` without clearing it first; on failure it may already hold options or entries from
// earlier lines. Empty or all-blank text succeeds with no entries.
bool ParseLvDescription(const std::string& text, LvDescription& out, std::string& error) {
    std::size_t lineNumber = 0;
    // A byte order mark, as some editors write, is not part of the first line.
    std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    bool sawObject = false;
    // A final '\n' ends the loop instead of producing an empty last line; text after the last '\n'
    // is still read as a line.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        const std::string where = "line " + std::to_string(lineNumber) + ", ";
        // Blank lines are skipped but still counted, so messages match an editor's line numbers.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;

        JsonValue value;
        std::string why;
        LineParser parser(line, why);
        if (!parser.ParseDocument(value)) {
            error = where + why;
            return false;
        }
        if (value.kind != JsonValue::kObject) {
            error = where + "column " + std::to_string(value.column) + ": an object expected";
            return false;
        }
        // Having either key makes the object an entry, so a line with only "subject" is reported
        // as an incomplete entry, not as options.
        const bool isEntry = HasMember(value, "subject") || HasMember(value, "text");
        // Options are accepted only on the first non-blank line; any object, even an entry, closes
        // that chance.
        if (!isEntry && !sawObject) {
            sawObject = true;
            for (const auto& m : value.members) {
                if (!ApplyOptionValue(m.first, m.second, out, why)) {
                    error = where + why;
                    return false;
                }
            }
            continue;
        }
        sawObject = true;
        if (!isEntry) {
            error = where + "an entry needs \"subject\" and \"text\" (options belong on the first line)";
            return false;
        }
        LvEntry entry;
        bool haveSubject = false;
        bool haveText = false;
        for (const auto& m : value.members) {
            const bool subject = m.first == "subject";
            if (!subject && m.first != "text") {
                error = where + "column " + std::to_string(m.second.column) + ": unknown key \"" + m.first +
                        "\" in an entry";
                return false;
            }
            if (m.second.kind != JsonValue::kString) {
                error = where + "column " + std::to_string(m.second.column) + ": \"" + m.first +
                        "\" must be a string";
                return false;
            }
            (subject ? entry.subject : entry.text) = m.second.text;
            (subject ? haveSubject : haveText) = true;
        }
        // Both keys are required; an empty string is a valid subject or text.
        if (!haveSubject || !haveText) {
            error = where + "entry without \"" + (haveSubject ? "text" : "subject") + "\"";
            return false;
        }
        out.entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace lvtools
