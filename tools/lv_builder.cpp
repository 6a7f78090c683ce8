/*
 * Builds test documents in two byte layouts from a list of subject and text entries, and writes
 * them to a file. The current layout has a header, a sorted word, counts, sections and an index of
 * entry offsets. It then has two block-compressed sections: the entry stream, where BuildStreams
 * places each entry's head, and the continuation stream for text that does not fit there. The
 * legacy layout has a header, an offset table, subject records and then text records, with texts
 * nibble-coded for version codes 2 and 3. EncodeFlagBlock packs each block into groups of eight
 * literal bytes or two-byte back-references found through a hash chain, and DecodeFlagBlock
 * reverses this with bounds checks. BuildLvDocument checks the entries and picks the layout from
 * the version; WriteLvFile writes the result.
 */
#include "tools/lv_builder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace lvtools {
namespace {

// A length is stored as length minus 2 in four bits, so 15 + 2 = 17 is the longest reference.
constexpr std::size_t kMaxRefLength = 17;
constexpr std::size_t kMinRefLength = 3;  // a two-byte match saves nothing worth the search
// Twelve bits of distance: four in the first reference byte and eight in the second.
constexpr std::size_t kMaxDistance = 4095;
// Hash values fall in 0..8191, one chain head each.
constexpr std::size_t kHashBits = 13;
// Bounds the candidates tried per position, trading some compression for speed.
constexpr int kMaxChainSteps = 48;
// Offsets in the index and the block tables are signed 32-bit numbers.
constexpr std::size_t kMaxImageSize = 0x7FFFFFFF;
constexpr std::uint32_t kMaxBlockSize = 1u << 30;

// Appends the value least significant byte first.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 16) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 24) & 0xFF));
}

// Overwrites four bytes already reserved at `at`, in the same byte order as PutU32.
void PatchU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    out[at + 2] = static_cast<std::uint8_t>((v >> 16) & 0xFF);
    out[at + 3] = static_cast<std::uint8_t>((v >> 24) & 0xFF);
}

void Append(std::vector<std::uint8_t>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
}

// Collects items into groups: the flag byte is written when a group opens and
// its bits are set as back-references arrive.
class GroupWriter {
public:
    explicit GroupWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void Literal(std::uint8_t byte) {
        Open(false);
        out_.push_back(byte);
    }

    // Example: length 5 and distance 300 (0x12C) give the byte (3 << 4) | 1 = 0x31, then 0x2C.
    // Callers keep length between 3 and 17 and distance between 1 and 4095.
    void Reference(std::size_t length, std::size_t distance) {
        Open(true);
        out_.push_back(static_cast<std::uint8_t>(((length - 2) << 4) | (distance >> 8)));
        out_.push_back(static_cast<std::uint8_t>(distance & 0xFF));
    }

    // A zero flag byte makes the decoder copy eight bytes whatever the block's
    // length; a short last group needs a set bit among its unused items.
    void Finish() {
        // Bit 0x01 is the eighth item, which a group of fewer than eight never uses, and the
        // decoder stops at the end of the input before reaching it.
        if (items_ > 0 && items_ < 8 && out_[flagAt_] == 0) out_[flagAt_] = 0x01;
    }

private:
    // Opens a group once eight items are full. items_ starts at 8, so the first item writes the
    // first flag byte. Item k sets bit 0x80 >> k, matching the decoder, which reads from bit 7
    // down.
    void Open(bool reference) {
        if (items_ == 8) {
            flagAt_ = out_.size();
            out_.push_back(0);
            items_ = 0;
        }
        if (reference) out_[flagAt_] = static_cast<std::uint8_t>(out_[flagAt_] | (0x80u >> items_));
        ++items_;
    }

    std::vector<std::uint8_t>& out_;
    std::size_t flagAt_ = 0;
    unsigned items_ = 8;
};

// Packs three bytes little-endian, multiplies them and keeps the top kHashBits bits, giving a
// value below 8192.
std::size_t Hash3(const std::uint8_t* p) {
    const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                            (static_cast<std::uint32_t>(p[2]) << 16);
    return static_cast<std::size_t>((v * 2654435761u) >> (32 - kHashBits));
}

// Nibble code tables: frequent characters, then escape tables 13, 14 and 15.
constexpr char kFrequent[12] = {' ', 'e', 'o', 'a', 't', 'n', 'i', 'r', 's', 'l', 'h', '.'};
constexpr char kEscape13[16] = {'b', 'c', 'd', 'f', 'g', 'j', 'k', 'm',
                                'p', 'q', 'u', 'v', 'w', 'x', 'y', 'z'};
constexpr char kEscape14[16] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                                'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
constexpr char kEscape15[16] = {'Q', 'R', 'S', 'T', 'U', 'V',  'W', 'X',
                                'Y', 'Z', ',', ';', '@', '\'', '(', ')'};

// Up to three 4-bit codes for one source byte; count says how many are used.
struct NibbleCodes {
    std::uint8_t count;
    std::uint8_t codes[3];
};

// Every byte starts as three codes: 12, then its high and low halves ('!' = 0x21 gives 12, 2, 1).
// The escape tables then give their 48 characters two codes, table number and position ('b' gives
// 13, 0). Frequent characters, written last, get one code, their position in kFrequent ('e' gives
// 1).
std::array<NibbleCodes, 256> MakeNibbleTable() {
    std::array<NibbleCodes, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        table[b] = {3, {12, static_cast<std::uint8_t>(b >> 4), static_cast<std::uint8_t>(b & 15)}};
    }
    auto escape = [&table](const char* chars, std::uint8_t code) {
        for (std::uint8_t n = 0; n < 16; ++n) table[static_cast<std::uint8_t>(chars[n])] = {2, {code, n, 0}};
    };
    escape(kEscape13, 13);
    escape(kEscape14, 14);
    escape(kEscape15, 15);
    for (std::uint8_t c = 0; c < 12; ++c) table[static_cast<std::uint8_t>(kFrequent[c])] = {1, {c, 0, 0}};
    return table;
}

bool HasNul(const std::string& s) {
    return s.find('\0') != std::string::npos;
}

// The count must fit in a signed 32-bit number. NUL bytes are refused because both layouts are
// read back through NUL-terminated strings.
bool CheckEntries(const std::vector<LvEntry>& entries, std::string& error) {
    if (entries.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        error = "too many entries";
        return false;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (HasNul(entries[i].subject) || HasNul(entries[i].text)) {
            error = "entry " + std::to_string(i) + ": NUL byte inside the subject or text";
            return false;
        }
    }
    return true;
}

// Five little-endian words in this fixed order open both layouts.
void PutHeader(std::vector<std::uint8_t>& image, const LvBuildOptions& o) {
    PutU32(image, o.headerWord0);
    PutU32(image, o.headerWord1);
    PutU32(image, o.kind);
    PutU32(image, o.headerWord3);
    PutU32(image, o.version);
}

// Lays the entry heads and continuations into the two streams.
bool BuildStreams(const std::vector<LvEntry>& entries, const LvBuildOptions& o, LvLayoutInfo& info,
                  std::string& error) {
    // n is the entry block size; each head must end before the next block's boundary plus the
    // look-ahead.
    const std::size_t n = o.entryBlockSize;
    const std::size_t lookAhead = std::min<std::size_t>(n, kLookAheadGuaranteed);
    std::vector<std::uint8_t>& es = info.entryStream;
    std::vector<std::uint8_t>& cs = info.contStream;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& subject = entries[i].subject;
        const std::string& text = entries[i].text;
        if (i < o.gapBefore.size()) {
            if (o.gapBefore[i] > kMaxImageSize - es.size()) {
                error = "document of 2 GiB or more";
                return false;
            }
            es.insert(es.end(), o.gapBefore[i], 0);
        }
        // Inline head: prefix byte, subject, NUL, the text, NUL. A head with a pointer adds the
        // 4-byte offset into the continuation stream.
        const std::size_t plainHead = 1 + subject.size() + 1 + 1;  // prefix, subject, NUL, NUL
        const std::size_t pointerHead = plainHead + 4;
        const bool wantsContinuation = text.size() > o.continuationThreshold;
        for (;;) {
            const std::size_t p = es.size();
            // Example: n = 100 and p = 250 give (2 + 1) * 100 = 300, plus the look-ahead, as the
            // first byte the head may not reach.
            const std::size_t limit = (p / n + 1) * n + lookAhead;  // first byte the head may not reach
            // The whole entry fits inline: the prefix's high bit stays clear and the pointer is
            // recorded as -1.
            if (!wantsContinuation && p + plainHead + text.size() <= limit) {
                es.push_back(o.prefixLowBits & 0x7F);
                info.entryOffsets.push_back(static_cast<std::uint32_t>(p));
                info.contPointers.push_back(-1);
                info.textHeadLengths.push_back(text.size());
                Append(es, subject);
                es.push_back(0);
                Append(es, text);
                es.push_back(0);
                break;
            }
            // Splits the text: as much as fits before the limit, or at most textHeadBytes when a
            // continuation is required. The head keeps the high prefix bit, and the rest goes
            // NUL-terminated into the continuation stream.
            if (p + pointerHead <= limit) {
                std::size_t head = std::min(text.size(), limit - p - pointerHead);
                if (wantsContinuation) head = std::min(head, o.textHeadBytes);
                const std::size_t pointer = cs.size();
                es.push_back(static_cast<std::uint8_t>(0x80 | (o.prefixLowBits & 0x7F)));
                PutU32(es, static_cast<std::uint32_t>(pointer));
                info.entryOffsets.push_back(static_cast<std::uint32_t>(p));
                info.contPointers.push_back(static_cast<std::int64_t>(pointer));
                info.textHeadLengths.push_back(head);
                Append(es, subject);
                es.push_back(0);
                es.insert(es.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(head));
                es.push_back(0);
                cs.insert(cs.end(), text.begin() + static_cast<std::ptrdiff_t>(head), text.end());
                cs.push_back(0);
                break;
            }
            // Padding to the next boundary cannot give more room than starting at a boundary
            // already does.
            if (p % n == 0) {
                error = "entry " + std::to_string(i) + ": subject of " + std::to_string(subject.size()) +
                        " bytes cannot end within the look-ahead of the next block (block size " +
                        std::to_string(n) + ")";
                return false;
            }
            // Start the head at the next block boundary, where it has the most room.
            es.insert(es.end(), n - p % n, 0);
        }
        // Checked after each entry so that offsets stored as 32-bit numbers stay below 2^31.
        if (es.size() > kMaxImageSize || cs.size() > kMaxImageSize) {
            error = "document of 2 GiB or more";
            return false;
        }
    }
    return true;
}

// Compresses `stream` in blocks of `blockSize` and appends the section
// (length word, count, size, table, blocks) to `image`.
void PutBlockSection(std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& stream,
                     std::size_t blockSize, LvBlockEncoding encoding,
                     std::vector<std::pair<std::uint32_t, std::uint32_t>>& table) {
    // Compresses each block separately and records its offset within the packed data and its
    // packed length. The length word counts everything after itself: count, size, 8 bytes per
    // table row, and the packed data.
    std::vector<std::uint8_t> packed;
    for (std::size_t at = 0; at < stream.size(); at += blockSize) {
        const std::size_t before = packed.size();
        EncodeFlagBlock(stream.data() + at, std::min(blockSize, stream.size() - at), encoding, packed);
        table.emplace_back(static_cast<std::uint32_t>(before),
                           static_cast<std::uint32_t>(packed.size() - before));
    }
    PutU32(image, static_cast<std::uint32_t>(8 + 8 * table.size() + packed.size()));
    PutU32(image, static_cast<std::uint32_t>(table.size()));
    PutU32(image, static_cast<std::uint32_t>(blockSize));
    for (const auto& row : table) {
        PutU32(image, row.first);
        PutU32(image, row.second);
    }
    image.insert(image.end(), packed.begin(), packed.end());
}

// Writes, in order: header, sorted word, entry count, sections, index and the two block sections,
// with info recording where each part starts.
bool BuildCurrent(const std::vector<LvEntry>& entries, const LvBuildOptions& o,
                  std::vector<std::uint8_t>& image, std::string& error, LvLayoutInfo& info) {
    if (o.entryBlockSize == 0 || o.contBlockSize == 0 || o.entryBlockSize > kMaxBlockSize ||
        o.contBlockSize > kMaxBlockSize) {
        error = "block sizes must be between 1 and 2^30";
        return false;
    }
    if (o.sections.size() > 0xFFFF) {
        error = "more than 65,535 sections";
        return false;
    }
    if (!BuildStreams(entries, o, info, error)) return false;

    PutHeader(image, o);
    PutU32(image, o.sorted);
    PutU32(image, static_cast<std::uint32_t>(entries.size()));
    std::size_t sectionBytes = 0;
    // Each section takes 12 header bytes (word, format, body size) plus its body.
    for (const LvSection& s : o.sections) sectionBytes += 12 + s.body.size();
    if (sectionBytes > kMaxImageSize) {
        error = "sections of 2 GiB or more";
        return false;
    }
    PutU32(image, static_cast<std::uint32_t>(o.sections.size()));
    PutU32(image, static_cast<std::uint32_t>(sectionBytes));
    for (const LvSection& s : o.sections) {
        PutU32(image, s.word);
        PutU32(image, s.format);
        PutU32(image, static_cast<std::uint32_t>(s.body.size()));
        Append(image, s.body);
    }
    info.indexOffset = static_cast<std::uint32_t>(image.size());
    for (std::uint32_t offset : info.entryOffsets) PutU32(image, offset);
    info.entrySectionOffset = static_cast<std::uint32_t>(image.size());
    PutBlockSection(image, info.entryStream, o.entryBlockSize, o.encoding, info.entryBlocks);
    info.contSectionOffset = static_cast<std::uint32_t>(image.size());
    PutBlockSection(image, info.contStream, o.contBlockSize, o.encoding, info.contBlocks);
    // The padding is checked by subtraction, so adding it to the image size cannot overflow.
    if (image.size() > kMaxImageSize || o.trailingPadding > kMaxImageSize - image.size()) {
        error = "document of 2 GiB or more";
        return false;
    }
    image.insert(image.end(), o.trailingPadding, 0xEE);
    if (image.size() > kMaxImageSize) {
        error = "document of 2 GiB or more";
        return false;
    }
    return true;
}

bool BuildLegacy(const std::vector<LvEntry>& entries, const LvBuildOptions& o,
                 std::vector<std::uint8_t>& image, std::string& error, LvLayoutInfo& info) {
    // The last decimal digit of the version selects the text coding; 2 and 3 mean nibble coding.
    const unsigned code = o.version % 10;
    const bool nibble = code == 2 || code == 3;
    std::vector<std::vector<std::uint8_t>> texts;
    texts.reserve(entries.size());
    // 20 header bytes, count and reserved word, then 4 table bytes per entry; each entry adds 12
    // bytes of fields plus its subject and text.
    std::size_t total = 28 + 4 * entries.size();
    for (const LvEntry& e : entries) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(e.text.data());
        texts.push_back(nibble ? EncodeNibbleText(bytes, e.text.size())
                               : std::vector<std::uint8_t>(bytes, bytes + e.text.size()));
        total += 8 + e.subject.size() + 4 + texts.back().size();
        if (total > kMaxImageSize) {
            error = "document of 2 GiB or more";
            return false;
        }
    }
    PutHeader(image, o);
    PutU32(image, static_cast<std::uint32_t>(entries.size()));
    PutU32(image, o.legacyReserved);
    // The offset table and each record's text-offset word are reserved as zeros, then patched once
    // the records they point to are placed.
    const std::size_t tableAt = image.size();
    image.resize(image.size() + 4 * entries.size());
    std::vector<std::size_t> textOffsetFields;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        info.legacyEntryRecords.push_back(static_cast<std::uint32_t>(image.size()));
        PatchU32(image, tableAt + 4 * i, static_cast<std::uint32_t>(image.size()));
        PutU32(image, static_cast<std::uint32_t>(entries[i].subject.size()));
        Append(image, entries[i].subject);
        textOffsetFields.push_back(image.size());
        PutU32(image, 0);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        info.legacyTextRecords.push_back(static_cast<std::uint32_t>(image.size()));
        PatchU32(image, textOffsetFields[i], static_cast<std::uint32_t>(image.size()));
        PutU32(image, static_cast<std::uint32_t>(texts[i].size()));
        image.insert(image.end(), texts[i].begin(), texts[i].end());
    }
    (void)error;
    return true;
}

}  // namespace

// Each call starts with empty hash chains, so back-references never reach outside the block being
// encoded.
void EncodeFlagBlock(const std::uint8_t* source, std::size_t size, LvBlockEncoding encoding,
                     std::vector<std::uint8_t>& out) {
    GroupWriter groups(out);
    if (encoding == LvBlockEncoding::kLiteral) {
        for (std::size_t i = 0; i < size; ++i) groups.Literal(source[i]);
        groups.Finish();
        return;
    }
    // head holds the newest position for each hash value; previous links each position to the
    // older one with the same hash.
    std::vector<std::int32_t> head(std::size_t{1} << kHashBits, -1);
    std::vector<std::int32_t> previous(size, -1);
    auto insert = [&](std::size_t at) {
        // Positions with fewer than three bytes left cannot start a match and are never hashed.
        if (at + kMinRefLength > size) return;
        const std::size_t h = Hash3(source + at);
        previous[at] = head[h];
        head[h] = static_cast<std::int32_t>(at);
    };
    std::size_t i = 0;
    while (i < size) {
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        if (i + kMinRefLength <= size) {
            const std::size_t maxLength = std::min(kMaxRefLength, size - i);
            std::int32_t candidate = head[Hash3(source + i)];
            for (int steps = 0; candidate >= 0 && steps < kMaxChainSteps; ++steps) {
                const std::size_t c = static_cast<std::size_t>(candidate);
                // Candidates come newest first, so the first one beyond the distance limit ends
                // the search.
                if (i - c > kMaxDistance) break;
                std::size_t length = 0;
                while (length < maxLength && source[c + length] == source[i + length]) ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = i - c;
                    if (length == maxLength) break;
                }
                candidate = previous[c];
            }
        }
        // Greedy choice of the longest match. Every covered position is hashed so that later
        // matches can start inside it.
        if (bestLength >= kMinRefLength) {
            groups.Reference(bestLength, bestDistance);
            for (std::size_t k = 0; k < bestLength; ++k) insert(i + k);
            i += bestLength;
        } else {
            groups.Literal(source[i]);
            insert(i);
            ++i;
        }
    }
    groups.Finish();
}

// Returns false on truncated input, a distance of 0 or one reaching before the output's start, or
// output that would pass maxOutput.
bool DecodeFlagBlock(const std::uint8_t* input, std::size_t size, std::size_t maxOutput,
                     std::vector<std::uint8_t>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t flag = input[i++];
        // A zero flag means eight literal bytes in a row, which must all be present.
        if (flag == 0) {
            if (size - i < 8 || maxOutput - out.size() < 8) return false;
            out.insert(out.end(), input + i, input + i + 8);
            i += 8;
            continue;
        }
        // The loop also stops when the input ends mid-group; this is how a short last group ends.
        for (int bit = 7; bit >= 0 && i < size; --bit) {
            if (flag & (1u << bit)) {
                if (size - i < 2) return false;
                const std::size_t length = static_cast<std::size_t>(input[i] >> 4) + 2;
                const std::size_t distance = (static_cast<std::size_t>(input[i] & 15) << 8) | input[i + 1];
                i += 2;
                if (distance == 0 || distance > out.size() || maxOutput - out.size() < length) return false;
                for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
            } else {
                if (out.size() >= maxOutput) return false;
                out.push_back(input[i++]);
            }
        }
    }
    return true;
}

// Packs the codes two to a byte, high half first. For example, "ea" gives codes 1 and 3, which
// pack into 0x13.
std::vector<std::uint8_t> EncodeNibbleText(const std::uint8_t* source, std::size_t size) {
    static const std::array<NibbleCodes, 256> table = MakeNibbleTable();
    auto literalOf = [](std::uint8_t byte) {
        return NibbleCodes{3,
                           {12, static_cast<std::uint8_t>(byte >> 4), static_cast<std::uint8_t>(byte & 15)}};
    };
    std::vector<std::uint8_t> out;
    out.reserve(size);
    bool pendingLow = false;
    for (std::size_t i = 0; i < size; ++i) {
        NibbleCodes codes = table[source[i]];
        // The decoder stops once it has taken the last byte and finished the
        // current code, so a one-code character starting in the last byte's
        // low half would be lost; the literal form ends on a byte boundary.
        if (i + 1 == size && pendingLow && codes.count == 1) codes = literalOf(source[i]);
        for (std::uint8_t k = 0; k < codes.count; ++k) {
            if (pendingLow) {
                out.back() = static_cast<std::uint8_t>(out.back() | codes.codes[k]);
            } else {
                out.push_back(static_cast<std::uint8_t>(codes.codes[k] << 4));
            }
            pendingLow = !pendingLow;
        }
    }
    return out;
}

// info is optional; a local record is used when it is null. Either way it is reset first, and the
// image is cleared on any failure.
bool BuildLvDocument(const std::vector<LvEntry>& entries, const LvBuildOptions& options,
                     std::vector<std::uint8_t>& image, std::string& error, LvLayoutInfo* info) {
    image.clear();
    LvLayoutInfo local;
    LvLayoutInfo& layout = info ? *info : local;
    layout = LvLayoutInfo{};
    if (!CheckEntries(entries, error)) return false;
    bool ok = false;
    if (options.layout == LvLayout::kCurrent) {
        // Versions 2000 and up select the current layout only, and those below 2000 the legacy
        // layout only.
        if (options.version < 2000) {
            error = "the current layout needs a version of 2000 or more";
            return false;
        }
        ok = BuildCurrent(entries, options, image, error, layout);
    } else {
        if (options.version >= 2000) {
            error = "the legacy layout needs a version below 2000";
            return false;
        }
        ok = BuildLegacy(entries, options, image, error, layout);
    }
    if (!ok) image.clear();
    return ok;
}

bool WriteImageToFile(const std::vector<std::uint8_t>& image, const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // fwrite is skipped for an empty image, which then counts as fully written.
    const std::size_t written = image.empty() ? 0 : std::fwrite(image.data(), 1, image.size(), f);
    // The close result is checked too, because buffered data may fail to reach the file only at
    // close.
    const bool closed = std::fclose(f) == 0;
    if (written != image.size() || !closed) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool WriteLvFile(const std::vector<LvEntry>& entries, const LvBuildOptions& options, const std::string& path,
                 std::string& error) {
    std::vector<std::uint8_t> image;
    // The file is created only after the whole image has been built.
    return BuildLvDocument(entries, options, image, error) && WriteImageToFile(image, path, error);
}

}  // namespace lvtools
