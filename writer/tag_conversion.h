// Rewrites an entry's text from the source document's markup into the
// handheld's: TAB (9) followed by a code byte opens a tag.
//
//   code 5, 6, 7, 15, 16   kept as TAB + code
//   code 8, 10             one line feed; one space right after the code dropped
//   code 9                 two line feeds; one space right after the code dropped
//   code 17                link: TAB 17 name [">" display] TAB 18 in the source,
//                          TAB 17 entry-number [">" display] TAB 18 on the handheld
//   code 18                link end: kept only inside a resolved link
//   anything else          dropped, TAB and code alike
#pragma once

#include <cstdint>
#include <type_traits>

// A target name longer than this is cut; its rest follows as plain text.
constexpr std::int32_t kLinkNameLimit = 1022;
// Bytes of a link's display text that the handheld shows at most.
constexpr std::int32_t kLinkDisplayLimit = 253;
// Conversion stops once the output holds capacity - kTagOutputMargin bytes.
constexpr std::int32_t kTagOutputMargin = 20;

// Maps a NUL-terminated target name to the number of the entry bearing that
// subject, or to a negative value when no subject matches. A non-owning
// reference to any callable of that shape: nothing is copied or allocated,
// so the callable must outlive the call it is passed to.
class SubjectLookup {
public:
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, SubjectLookup>>>
    SubjectLookup(const F& lookup)  // NOLINT: converts implicitly, like a function reference
        : object_(&lookup), call_([](const void* object, const char* name) -> std::int32_t {
              return (*static_cast<const F*>(object))(name);
          }) {}

    std::int32_t operator()(const char* name) const { return call_(object_, name); }

private:
    const void* object_;
    std::int32_t (*call_)(const void*, const char*);
};

// Converts the `length` bytes at `input` into `output`, a separate area of
// `capacity` bytes, and NUL-terminates it. Returns the output length without
// its NUL.
//
// A link whose target the lookup finds becomes TAB 17, the entry number in
// decimal, and, unless the name was closed by ">", ">" and the name's first
// 253 bytes; reading goes on right after the name. A link that is not found
// keeps its name, ">" and display text as plain text and loses its tags, but
// keeps TAB 17 when an earlier link of the text is still open.
//
// Once the output holds capacity - 20 bytes, or a resolved link would not fit
// with the NUL, the rest of the input is dropped: output and NUL never pass
// `capacity` bytes. With capacity 0 nothing is written and 0 is returned.
// Reads only input[0..length) and writes only output[0..capacity).
std::int32_t ClearTags(const char* input, std::int32_t length, char* output, std::int32_t capacity,
                       SubjectLookup lookup);
