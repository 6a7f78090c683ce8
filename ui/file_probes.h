// The Import command's file probes on a POSIX system, for front ends that
// work on real files (the dialog, lvdtool). POSIX has no exclusive open, so
// each probe answers only the question behind it: can the source be read,
// does the destination exist and can it be written, can it be created.
#pragma once

#include <string>

// Opens an existing regular file for reading and closes it. False for a
// missing or unreadable file and for anything that is not a regular file
// (a folder, a device, a pipe), which the engine could not read as a document.
bool ProbeReadFile(const std::string& path);

// Opens an existing file for writing without creating or truncating it, and
// closes it. False when the file is missing, read-only or not a regular file.
bool ProbeWriteFile(const std::string& path);

// Creates the file empty (truncating an existing one) and closes it.
bool ProbeCreateFile(const std::string& path);

// A key two paths share exactly when they name the same file: the device and
// inode of an existing file, else the absolute path with its links and dot
// segments resolved as far as it exists. Empty when neither can be had.
std::string FileIdentity(const std::string& path);

// True when both paths name the same file (equal, non-empty FileIdentity).
bool IsSameFile(const std::string& first, const std::string& second);
