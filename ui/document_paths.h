// The dialog's name and folder rules: which database name and destination it
// proposes for a path. Pure text functions; lengths and positions count bytes.
#pragma once

#include <cstddef>
#include <string>

// Longest database name the dialog proposes or accepts, in bytes.
constexpr std::size_t kMaxDatabaseNameLength = 30;

// The database name proposed for a path: the file name behind the last
// folder separator (the whole path when there is none; a separator at
// position 0 counts, so "/Atlas.lv" gives "Atlas"), without its extension
// (a name that begins with its only period keeps it: ".lv"), cut to 30 bytes
// without splitting a UTF-8 character.
std::string GetDocumentName(const std::string& path);

// The folder part of a path, up to and including its last separator. A path
// without a separator has no folder part and answers "", so replacing the
// file name of "old.pdb" gives a name in the same (current) folder rather
// than "old.pdbAtlas.pdb".
std::string GetDocumentFolder(const std::string& path);

// What the dialog shows after the source path changed: the proposed name,
// and the destination rewritten to that name in the destination's folder.
struct ProposedDestination {
    std::string destinationPath;
    std::string databaseName;
};
ProposedDestination ProposeForSource(const std::string& sourcePath, const std::string& destinationPath);

// True for the folder separators of the platform ("/" here; "\" and "/" on Windows).
bool IsPathSeparator(char c);
