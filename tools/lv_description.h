// The readable description of a source document that mklv takes: JSON Lines,
// one object per line.
//
//   {"layout": "current", "block_size": 64}          optional first line: options
//   {"subject": "Mango", "text": "see \t\u0011apple\t\u0012"}   one line per entry
//
// Strings are JSON strings whose characters stand for single bytes: a \uXXXX
// escape below U+0100 gives that byte (\u0011 is the link tag code 17, \u00e9
// the byte 0xE9), and a UTF-8 character below U+0100 gives its Latin-1 byte.
// Anything above U+00FF, a NUL, a raw control character, bad UTF-8, a
// duplicate or unknown key, or a missing "subject" or "text" is an error.
// Blank lines are skipped.
//
// Option keys (integers as JSON numbers or as strings, decimal or 0x-hex):
//   layout "current" | "legacy"        version        kind        sorted
//   header_word0, header_word1, header_word3           reserved (legacy)
//   block_size, cont_block_size        encoding "compressed" | "literal"
//   cont_threshold, text_head          prefix_bits    trailing_padding
//   sections: [{"word": 0, "format": 1, "body": "..."}]
//   gap_before: [0, 0, 61, ...]
// Without "version" the legacy layout uses 1992 and the current one 2000;
// without "layout" the version decides (below 2000: legacy).
#pragma once

#include <string>

#include "tools/lv_builder.h"

namespace lvtools {

struct LvDescription {
    std::vector<LvEntry> entries;
    LvBuildOptions options;
    bool layoutGiven = false;
    bool versionGiven = false;
};

// Parses the whole description. On failure returns false with `error` of the
// form "line L, column C: reason" (columns count bytes from 1).
bool ParseLvDescription(const std::string& text, LvDescription& out, std::string& error);

// Sets one option from its key (as in the options line) and a plain string
// value, as command-line flags give it. Returns false with a reason for an
// unknown key or a bad value. Array-valued keys are not accepted here.
bool ApplyLvOption(const std::string& key, const std::string& value, LvDescription& out, std::string& error);

// Fills in the layout or version that was not given, from the one that was.
void ResolveLayoutAndVersion(LvDescription& out);

}  // namespace lvtools
