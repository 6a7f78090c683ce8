// The subcommands of lvdtool, each a function from its options to an exit
// code. They print their results on standard output and every problem on
// standard error, and never throw: allocation failure and anything
// unexpected is caught in main.
#pragma once

#include <string>
#include <vector>

// Exit codes, as documented in --help and lvdtool(1).
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // conversion, verification or any other failure
constexpr int kExitUsage = 2;    // bad arguments
constexpr int kExitRefused = 3;  // an existing destination and no --force

struct ConvertOptions {
    std::vector<std::string> sources;
    std::string output;  // file, or folder for several sources; "" for the default
    std::string name;
    bool nameGiven = false;  // else the name is proposed from each source
    bool force = false;
    bool quiet = false;
    bool progress = false;  // draw the bar even when standard error is no terminal
    std::string installUser;
    bool installGiven = false;  // --install was given, even as ""
};

int RunConvert(const ConvertOptions& options);
int RunInfo(const std::string& path, bool json);
int RunDump(const std::string& path, bool json);
int RunVerify(const std::string& databasePath, const std::string& sourcePath);
int RunUsers();
int RunInstall(const std::string& databasePath, const std::string& user);

// The destination proposed for a source: its path with ".pdb" in place of
// the file name's extension (or appended when the name has none).
std::string DefaultDestination(const std::string& sourcePath);
