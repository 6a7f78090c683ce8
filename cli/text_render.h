// How lvdtool shows entry bytes: as JSON strings that keep every byte, and as
// readable text with the markup made visible. Pure functions over byte strings.
#pragma once

#include <string>

// Appends `bytes` to `out` as a JSON string literal, quotes included. Each
// byte b stands for the character U+00bb, written in UTF-8; control
// characters, the quote and the backslash are escaped. So a JSON reader that
// maps each character back to one byte gets the original bytes, NULs and
// bytes 0x80-0xFF included.
void AppendJsonString(const std::string& bytes, std::string& out);

// Appends `bytes` for reading on a terminal. Markup: TAB followed by code
// 17 opens "{link:" and code 18 closes it with "}"; any other code c shows
// as "{c}" in decimal, a TAB at the very end as "{tab}". Line feeds stay line
// breaks; other control bytes show as "{xHH}". Bytes 0x80-0xFF are taken as
// Latin-1 and written in UTF-8.
void AppendVisibleText(const std::string& bytes, std::string& out);

// The notation of AppendVisibleText in words, for --help.
extern const char* const kVisibleTextNotation;
