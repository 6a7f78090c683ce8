/*
 * Checks how entry text markup is converted for the handheld database. LinkEngine takes the entry
 * subjects in source order and runs WriteLVDTextV2ClearTags on a text at a given output capacity.
 * The tests compare that output with the expected bytes: links become entry numbers, break codes
 * become newlines, some codes are kept, others dropped, and output is cut at the capacity.
 * ClearTags is also called directly, with a lookup callback, on a buffer that has guard bytes past
 * the capacity to show it never writes there. Separate tests cover a refused working allocation
 * and a working buffer that must grow with capacity.
 */
#include "writer/tag_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/writer/link_engine.h"

namespace {

// Markup bytes, spelled out so the cases read like the texts they stand for.
const std::string kLink = "\t\x11";
// Closes a link; outside an open link it is dropped ("link end outside a link" gives "xy").
const std::string kEnd = "\t\x12";
// Large enough that no case is cut unless it sets its own capacity.
constexpr std::int32_t kCapacity = 1920000;

std::string Repeat(char c, std::size_t n) {
    return std::string(n, c);
}

// A name of distinct-looking bytes, so a cut in the wrong place shows.
std::string LongName(std::size_t n) {
    std::string s;
    // Cycles a..z, so each byte shows its position modulo 26 and a cut at any other length would
    // give a different string.
    for (std::size_t i = 0; s.size() < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
    return s;
}

// One conversion case: subjects give the entry numbers the links resolve against, and capacity
// defaults to kCapacity.
struct TagCase {
    const char* what;
    std::vector<std::string> subjects;  // entries 0..n-1 in source order
    std::string text;
    std::string expected;
    std::int32_t capacity = kCapacity;
};

TEST(WriteLVDTextV2ClearTags, ConvertsMarkupAndResolvesLinks) {
    const std::string name300 = LongName(300);
    const std::string name1100 = LongName(1100);
    // The 1,100-byte case keeps 253 display bytes, drops bytes 253 to 1021 of the name and keeps
    // bytes 1022 on as text. In the equal-subjects case, "A" resolves to entry 3, the entry at the
    // sorted position the search meets first. Both capacity-60 cases end the output at 40 bytes.
    const std::vector<TagCase> cases = {
        {"link with display text",
         {"x", "y", "Mango"},
         "see " + kLink + "mango>the fruit" + kEnd + " end",
         "see " + kLink + "2>the fruit" + kEnd + " end"},
        {"display text keeps the text's letters",
         {"z", "apple"},
         kLink + "APPLE" + kEnd,
         kLink + "1>APPLE" + kEnd},
        {"unresolved link becomes plain text",
         {"apple"},
         "see " + kLink + "cherry>red" + kEnd + " end",
         "see cherry>red end"},
        {"unresolved link inside an open one keeps its tag",
         {"zebra"},
         kLink + "zebra>a" + kLink + "cherry>b" + kEnd + kEnd,
         kLink + "0>a" + kLink + "cherry>b" + kEnd},
        {"line break drops one space", {}, "a\t\x08 b", "a\nb"},
        {"paragraph drops only one of two spaces", {}, "\t\x09  c", "\n\n c"},
        {"new line drops one space", {}, "x\t\x0A y\t\x0Az", "x\ny\nz"},
        {"a break at the very end", {}, "x\t\x08", "x\n"},
        {"kept codes",
         {},
         "\t\x05"
         "a\t\x06"
         "b\t\x07"
         "c\t\x0F"
         "d\t\x10"
         "e",
         "\t\x05"
         "a\t\x06"
         "b\t\x07"
         "c\t\x0F"
         "d\t\x10"
         "e"},
        {"dropped codes",
         {},
         "a\t\x01\t\x04\t\x0B\t\x0E\t\x13\t\x80\t\xFF"
         "b",
         "ab"},
        {"link end outside a link", {"a"}, "x" + kEnd + "y", "xy"},
        {"trailing TAB 15 stays", {}, "abc\t\x0F", "abc\t\x0F"},
        {"TAB as the last byte is dropped", {}, "abc\t", "abc"},
        {"300-byte name resolves whole, display cut to 253",
         {"q", name300},
         kLink + name300 + kEnd,
         kLink + "1>" + name300.substr(0, 253) + kEnd},
        {"1,100-byte name resolves on its first 1,022 bytes",
         {name1100.substr(0, 1022)},
         kLink + name1100 + kEnd,
         kLink + "0>" + name1100.substr(0, 253) + name1100.substr(1022) + kEnd},
        {"empty name finds the empty subject, no '>'", {"a", "b", ""}, kLink + kEnd, kLink + "2" + kEnd},
        {"empty name closed by '>'", {""}, kLink + ">x" + kEnd, kLink + "0>x" + kEnd},
        {"link at the end of the text", {"end"}, "see " + kLink + "end", "see " + kLink + "0>end"},
        {"underscore sorts before letters, links still resolve",
         {"Zoo", "_note", "apple"},
         kLink + "_NOTE" + kEnd + kLink + "zoo" + kEnd,
         kLink + "1>_NOTE" + kEnd + kLink + "0>zoo" + kEnd},
        {"equal subjects: the search takes the one it meets",
         {"b", "a", "A", "a", "B"},
         kLink + "A" + kEnd,
         kLink + "3>A" + kEnd},
        {"capacity 60 keeps the first 40 bytes", {}, Repeat('x', 60), Repeat('x', 40), 60},
        {"capacity 60 with tags",
         {},
         Repeat('x', 38) + "\t\x09" + Repeat('y', 20),
         Repeat('x', 38) + "\n\n",
         60},
    };
    for (const TagCase& c : cases) {
        // A fresh engine per case, so subjects and working buffers never carry over from one case
        // to the next.
        LinkEngine engine;
        engine.SetSubjects(c.subjects);
        EXPECT_EQ(engine.Convert(c.text, c.capacity), c.expected) << c.what;
    }
}

// The margin alone lets a link that starts just below it write past the
// capacity; the conversion instead ends the text before such a link.
TEST(ClearTags, LinkNeverPushesOutputPastCapacity) {
    const std::string name = LongName(300);
    // The output expected for the link: the number returned by lookup, '>', then the name cut to
    // 253 display bytes.
    const std::string link = kLink + "1234567>" + name.substr(0, 253);
    // Only the exact 300-byte name resolves, to a seven-digit number that makes the link's output
    // long.
    auto lookup = [&](const char* n) { return n == name ? 1234567 : -1; };
    for (std::int32_t capacity : {60, 100, 275, 280, 300, 400}) {
        for (std::size_t lead = 0; lead < 300; lead += 13) {
            const std::string text = Repeat('x', lead) + kLink + name + kEnd + "tail";
            // Capacity plus eight guard bytes of 0x7E. Every byte from out[capacity] on must still
            // be 0x7E afterwards.
            std::vector<char> out(static_cast<std::size_t>(capacity) + 8, '\x7E');
            const std::int32_t length =
                ClearTags(text.data(), static_cast<std::int32_t>(text.size()), out.data(), capacity, lookup);
            for (std::size_t k = static_cast<std::size_t>(capacity); k < out.size(); ++k)
                ASSERT_EQ(out[k], '\x7E');
            // The length stays below capacity, so the terminating NUL at out[length] is inside the
            // buffer too.
            ASSERT_LT(length, capacity);
            const std::string result(out.data(), static_cast<std::size_t>(length));
            ASSERT_EQ(out[result.size()], '\0');
            // The plain text allowed before the margin, clamped to 0. For capacity 60 and lead 60,
            // only the first kept x's survive.
            const auto kept = static_cast<std::size_t>(std::max(0, capacity - kTagOutputMargin));
            if (lead >= kept) {
                EXPECT_EQ(result, Repeat('x', kept)) << capacity << " " << lead;
            } else if (lead + link.size() < static_cast<std::size_t>(capacity)) {
                EXPECT_EQ(result.substr(0, lead + link.size()), Repeat('x', lead) + link)
                    << capacity << " " << lead;
            } else {
                // The text ends where the link would have begun.
                EXPECT_EQ(result, Repeat('x', lead)) << capacity << " " << lead;
            }
        }
    }
}

TEST(ClearTags, TinyCapacitiesStayInside) {
    const std::string text = "ab\t\x09 cd" + kLink + "x" + kEnd;
    // Every name resolves to a nine-digit number, so even a short link needs far more room than
    // the smallest capacities give.
    auto lookup = [](const char*) { return 123456789; };
    for (std::int32_t capacity = 0; capacity <= 40; ++capacity) {
        std::vector<char> out(static_cast<std::size_t>(capacity) + 8, '\x7E');
        const std::int32_t length =
            ClearTags(text.data(), static_cast<std::int32_t>(text.size()), out.data(), capacity, lookup);
        for (std::size_t k = static_cast<std::size_t>(capacity); k < out.size(); ++k)
            ASSERT_EQ(out[k], '\x7E');
        // With no room even for a NUL, nothing is written; the guard check above starts at out[0].
        if (capacity == 0) {
            EXPECT_EQ(length, 0);
            continue;
        }
        ASSERT_LT(length, capacity);
        EXPECT_EQ(out[static_cast<std::size_t>(length)], '\0');
    }
}

// Length 3 makes the TAB the last byte read, and a TAB at the end is dropped. The function must
// return 2 and leave "ab".
TEST(ClearTags, ReadsOnlyTheGivenLength) {
    // The bytes after `length` hold a link end that must not be read as the
    // code of the final TAB.
    const char text[] = "ab\t\x12";
    char out[64];
    EXPECT_EQ(ClearTags(text, 3, out, sizeof out, [](const char*) { return -1; }), 2);
    EXPECT_STREQ(out, "ab");
}

// Keeps every message shown, in order, and answers every yes/no question with no.
class RecordingMessages : public IUserMessages {
public:
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
    bool AskYesNo(const std::string&) override { return false; }
    std::vector<std::string> shown;
};

TEST(WriteLVDTextV2ClearTags, FailedWorkingOutputLeavesTextAsRead) {
    LinkEngine engine;
    RecordingMessages messages;
    engine.SetServices(nullptr, &messages);
    engine.SetSubjects({"a"});
    // Refuses the next allocation only. The conversion must then report the failure once and
    // return the text as read.
    engine.FailAllocationForTesting(1);
    const std::string text = "x" + kLink + "a" + kEnd;
    EXPECT_EQ(engine.Convert(text, 100), text);
    ASSERT_EQ(messages.shown.size(), 1u);
    // The message names the function and the buffer it could not allocate.
    EXPECT_EQ(messages.shown[0], "WriteLVDTextV2ClearTags: Cannot Allocate memory - 'text'");
    // Only that one allocation was refused: the next entry converts.
    EXPECT_EQ(engine.Convert(text, 100), "x" + kLink + "0>a" + kEnd);
    // After the scratch buffers are freed, the next conversion allocates them again and succeeds
    // without another message.
    engine.ReleaseWriterScratch();
    EXPECT_EQ(engine.Convert(text, 100), "x" + kLink + "0>a" + kEnd);
    EXPECT_EQ(messages.shown.size(), 1u);
}

// The first call sizes the working output for capacity 40. The second needs far more room for a
// 200-byte name, which is under the 253-byte display cut, so the name comes back whole.
TEST(WriteLVDTextV2ClearTags, WorkingOutputGrowsWithCapacity) {
    LinkEngine engine;
    const std::string name = LongName(200);
    engine.SetSubjects({"a", name});
    EXPECT_EQ(engine.Convert(kLink + "a" + kEnd, 40), kLink + "0>a" + kEnd);
    EXPECT_EQ(engine.Convert(kLink + name + kEnd, 4000), kLink + "1>" + name + kEnd);
}

}  // namespace
