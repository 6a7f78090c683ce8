// The dialog's remembered values and the file that keeps them between runs:
// "<executable>.INI" in the user's configuration folder, INI format,
//   [Preferences]  HotSync=<decimal integer>
//   [Path]         LastOpenFilePath=<text>   LastSavedFilePath=<text>
// Read once when the dialog starts, written once at Exit.
#pragma once

#include <string>

struct LVDSettings {
    int hotSync = 1;
    std::string lastOpenFilePath;
    std::string lastSavedFilePath;
};

// "<config>/<executableName>.INI", where <config> is $XDG_CONFIG_HOME when it
// is set to an absolute path, else "$HOME/.config". Empty when neither can be
// found (no home folder): the settings then live only for this run.
std::string SettingsFilePath(const std::string& executableName);

// The path both path settings default to: the home folder followed by "/*.*",
// so that a first start proposes the name "*". "/*.*" without a home folder.
std::string DefaultSettingsPath();

// Reads the settings. An absent file, section or key gives the default
// (1, defaultPath, defaultPath); an unreadable or damaged file gives the
// defaults for whatever cannot be read, never a failure. Sections and keys
// match without regard to case; lines that are not "key=value", "[section]"
// or comments (";" or "#" first) are skipped. Values are taken whole, up to
// the end of the line: a path may contain ";" and be of any length.
LVDSettings LoadSettings(const std::string& file, const std::string& defaultPath);

// Writes all three settings, replacing the file through a temporary file in
// the same folder, so an interrupted write leaves the old file intact.
// Creates the folder if missing. A path holding a line break cannot be kept
// in this format and is written as the default instead. False when the file
// could not be written.
bool SaveSettings(const std::string& file, const LVDSettings& settings, const std::string& defaultPath);
