/*
 * Converts an entry's text from source tag markup to the handheld's in one pass over the bytes.
 * Plain bytes are copied as they are. Each TAB plus code byte is kept, turned into line feeds,
 * dropped, or, for a link, resolved through the caller's lookup into an entry number. The linkOpen
 * flag lasts for the whole scan, so a link-close tag, or an unresolved link-open tag, is written
 * only while a resolved link is open.
 */
#include "writer/tag_conversion.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kTab = 9;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kSpace = 32;
constexpr unsigned char kDisplaySeparator = '>';

enum TagCode : unsigned char {
    kLineBreak = 8,
    kParagraph = 9,
    kNewLine = 10,
    kLinkOpen = 17,
    kLinkClose = 18,
};

// Decimal digits of a non-negative entry number, most significant first.
int FormatEntryNumber(std::int32_t number, char* digits) {
    // Ten places suffice because the value is read as uint32, whose largest value 4294967295 has
    // ten digits. For 407 the loop fills "704", the copy reverses it to "407", and the function
    // returns 3.
    char reversed[10];
    int count = 0;
    auto value = static_cast<std::uint32_t>(number);
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int k = 0; k < count; ++k) digits[k] = reversed[count - 1 - k];
    return count;
}

}  // namespace

std::int32_t ClearTags(const char* input, std::int32_t length, char* output, std::int32_t capacity,
                       SubjectLookup lookup) {
    if (output == nullptr || capacity <= 0) return 0;
    if (input == nullptr || length < 0) length = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(input);
    const std::int64_t end = length;
    // This is checked only at the top of the loop. Every step except a link writes at most 2
    // bytes, so the margin of 20 leaves room for that step and the NUL. With capacity 20 or less
    // nothing is copied and the result is an empty string.
    const std::int32_t stopAt = capacity - kTagOutputMargin;
    std::int32_t r = 0;
    bool linkOpen = false;
    // Holds up to kLinkNameLimit name bytes plus the NUL that the lookup needs.
    char name[kLinkNameLimit + 1];

    std::int64_t i = 0;
    while (i < end) {
        if (r >= stopAt) break;
        const unsigned char byte = in[i];
        if (byte != kTab) {
            output[r++] = static_cast<char>(byte);
            ++i;
            continue;
        }
        // A TAB at the end takes the terminating NUL as its code.
        const unsigned char code = i + 1 < end ? in[i + 1] : 0;
        // Codes 8, 9 and 10 swallow the one space that follows them.
        const std::int64_t afterBreak = (i + 2 < end && in[i + 2] == kSpace) ? i + 3 : i + 2;
        // For TAB 8 ' ' 'a' starting at i = 0, afterBreak is 3, so reading resumes on 'a'.
        switch (code) {
            case 5:
            case 6:
            case 7:
            case 15:
            case 16:
                output[r++] = static_cast<char>(kTab);
                output[r++] = static_cast<char>(code);
                i += 2;
                break;
            case kLineBreak:
            case kNewLine:
                output[r++] = static_cast<char>(kLineFeed);
                i = afterBreak;
                break;
            case kParagraph:
                output[r++] = static_cast<char>(kLineFeed);
                output[r++] = static_cast<char>(kLineFeed);
                i = afterBreak;
                break;
            case kLinkClose:
                if (linkOpen) {
                    output[r++] = static_cast<char>(kTab);
                    output[r++] = static_cast<char>(kLinkClose);
                }
                linkOpen = false;
                i += 2;
                break;
            case kLinkOpen: {
                std::int64_t j = i + 2;
                std::int32_t nameLength = 0;
                // The scan stops at '>', at a TAB (normally the closing TAB 18), at the limit, or
                // at the end. Since reading later resumes at j, a '>' and its display text, or the
                // rest of a cut name, are copied afterwards as plain bytes.
                while (j < end && nameLength < kLinkNameLimit && in[j] != kDisplaySeparator &&
                       in[j] != kTab) {
                    name[nameLength++] = static_cast<char>(in[j++]);
                }
                name[nameLength] = '\0';
                const bool closedBySeparator = j < end && in[j] == kDisplaySeparator;
                const std::int32_t entry = lookup(name);
                if (entry < 0) {
                    // Inside a resolved link the tag stays, so the handheld
                    // still sees the nesting the text had.
                    if (linkOpen) {
                        output[r++] = static_cast<char>(kTab);
                        output[r++] = static_cast<char>(kLinkOpen);
                    }
                    // Skipping only the TAB and code lets the name bytes pass through as plain
                    // text on the following iterations.
                    i += 2;
                    break;
                }
                char digits[10];
                const int digitCount = FormatEntryNumber(entry, digits);
                const std::int32_t displayLength =
                    closedBySeparator ? 0 : std::min(nameLength, kLinkDisplayLimit);
                // For entry 42 and name "cat" not closed by '>', needed is 2 + 2 + 1 + 3 = 8, so r
                // + 9 must not exceed capacity.
                const std::int64_t needed = 2 + digitCount + (displayLength > 0 ? 1 + displayLength : 0);
                // The margin covers every other step, not a link with its
                // display text: one that cannot fit with the NUL ends the text.
                if (r + needed + 1 > capacity) {
                    i = end;
                    break;
                }
                output[r++] = static_cast<char>(kTab);
                output[r++] = static_cast<char>(kLinkOpen);
                std::memcpy(output + r, digits, static_cast<std::size_t>(digitCount));
                r += digitCount;
                if (displayLength > 0) {
                    output[r++] = static_cast<char>(kDisplaySeparator);
                    std::memcpy(output + r, name, static_cast<std::size_t>(displayLength));
                    r += displayLength;
                }
                linkOpen = true;
                i = j;
                break;
            }
            default:
                i += 2;
                break;
        }
    }
    // Both stopping paths leave r below capacity, so the NUL fits.
    output[r] = '\0';
    return r;
}
