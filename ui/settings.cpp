/*
 * Reads and writes the dialog's remembered values as a small INI text. Loading starts from the
 * defaults and overrides only the three recognised keys, line by line. Saving builds the whole
 * text in memory and then replaces the file through a per-process temporary file. Local helpers
 * trim, lowercase ASCII letters, parse integers and find the home folder from HOME.
 */
#include "ui/settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <vector>

namespace {

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Leading optional sign and decimal digits, like the profile API reads an
// integer. False when there are no digits or the number does not fit.
bool ParseInteger(const std::string& text, int& value) {
    std::size_t i = 0;
    bool negative = false;
    // A sign is taken only as the first character; both "+" and "-" are accepted.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long number = 0;
    const std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        number = number * 10 + (text[i] - '0');
        // Checked after every digit, so the running value stays small enough for long long;
        // "99999999999" is refused at its tenth digit.
        if (number > std::numeric_limits<int>::max()) return false;
        ++i;
    }
    if (i == digitsStart) return false;
    // Text after the digits is ignored: "12abc" gives 12.
    value = static_cast<int>(negative ? -number : number);
    return true;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // Only an absolute HOME counts; a relative or empty one is treated as no home folder.
    if (home != nullptr && home[0] == '/') return home;
    return std::string();
}

bool Storable(const std::string& value) {
    return value.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

std::string SettingsFilePath(const std::string& executableName) {
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The same absolute-path rule applies. With it unset and HOME=/home/u, the name "lvdimport"
    // gives /home/u/.config/lvdimport.INI.
    if (config != nullptr && config[0] == '/') {
        folder = config;
    } else {
        const std::string home = HomeFolder();
        if (home.empty()) return std::string();
        folder = home + "/.config";
    }
    return folder + "/" + executableName + ".INI";
}

std::string DefaultSettingsPath() {
    return HomeFolder() + "/*.*";
}

LVDSettings LoadSettings(const std::string& file, const std::string& defaultPath) {
    LVDSettings settings;
    // The defaults are set first, so any key that is missing or unreadable keeps them.
    settings.hotSync = 1;
    settings.lastOpenFilePath = defaultPath;
    settings.lastSavedFilePath = defaultPath;
    if (file.empty()) return settings;

    std::ifstream in(file, std::ios::binary);
    if (!in) return settings;

    std::string section;
    std::string line;
    // A settings file is a few lines; anything far larger is not ours and
    // is not worth reading whole into memory.
    constexpr std::size_t kMaxLine = 64 * 1024;
    // One byte more than the limit, because getline stores at most size-1 characters plus the
    // terminator.
    std::vector<char> buffer(kMaxLine + 1);
    while (in) {
        in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // getline sets failbit when it fills the buffer without meeting a newline, and gcount is
        // then size-1.
        if (in.fail() && !in.eof() && in.gcount() == static_cast<std::streamsize>(buffer.size()) - 1) {
            // A longer line: skipped, the rest of it never held in memory.
            in.clear();
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            continue;
        }
        // A blank line still extracts its newline (gcount 1), so only a failed read that took
        // nothing ends the loop.
        if (in.gcount() == 0 && !in) break;
        line.assign(buffer.data());
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
        if (trimmed[0] == '[') {
            const std::size_t close = trimmed.find(']');
            // "[ Path ]" becomes "path"; a "[" with no "]" clears the section, so keys after it
            // match nothing.
            section = close == std::string::npos ? std::string() : Lower(Trim(trimmed.substr(1, close - 1)));
            continue;
        }
        const std::size_t equals = trimmed.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = Lower(Trim(trimmed.substr(0, equals)));
        // The split is at the first "=", so any later "=" stays part of the value.
        const std::string value = Trim(trimmed.substr(equals + 1));
        if (section == "preferences" && key == "hotsync") {
            int number = 0;
            // An unparsable number keeps the previous value.
            if (ParseInteger(value, number)) settings.hotSync = number;
        } else if (section == "path" && key == "lastopenfilepath") {
            settings.lastOpenFilePath = value;
        } else if (section == "path" && key == "lastsavedfilepath") {
            settings.lastSavedFilePath = value;
        }
    }
    return settings;
}

bool SaveSettings(const std::string& file, const LVDSettings& settings, const std::string& defaultPath) {
    if (file.empty()) return false;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(file);
    // The error is not checked here; if the folder is missing, fopen below fails and false is
    // returned.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);

    std::ostringstream text;
    text << "[Preferences]\n"
         << "HotSync=" << settings.hotSync << "\n"
         << "\n[Path]\n"
         << "LastOpenFilePath="
         << (Storable(settings.lastOpenFilePath) ? settings.lastOpenFilePath : defaultPath) << "\n"
         << "LastSavedFilePath="
         << (Storable(settings.lastSavedFilePath) ? settings.lastSavedFilePath : defaultPath) << "\n";
    const std::string content = text.str();

    // The pid suffix keeps two running copies off one temporary. Keeping it in the target's folder
    // lets rename replace the file in one step on the same file system.
    const std::string temporary = file + ".tmp" + std::to_string(static_cast<long>(getpid()));
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    // fsync comes before rename, so the new content is on disk before it takes the old file's
    // place.
    const bool flushed = std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    const bool closed = std::fclose(out) == 0;
    // If any step fails, the temporary is removed and the old file is left as it was.
    if (!written || !flushed || !closed || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
