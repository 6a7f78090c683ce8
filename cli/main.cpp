// lvdtool: the command line over the LVDImport engine.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <new>

#include "cli/commands.h"
#include "cli/text_render.h"

#ifndef LVD_VERSION
// Build-time defines; without them, --version reports "unknown".
#define LVD_VERSION "unknown"
#endif
#ifndef LVD_BUILD_ID
#define LVD_BUILD_ID "unknown"
#endif

namespace {

const char* const kExitCodes =
    "Exit codes: 0 success; 1 conversion, verification or other failure; 2 usage error;\n"
    "3 an existing destination was not overwritten (no --force).";

// The version flag and the subcommands are set up before parsing. Afterwards, exactly one
// subcommand has been parsed, and the one that did decides which Run function gets the parsed
// values.
int Run(int argc, char** argv) {
    CLI::App app{"lvdtool converts Lorevault documents (.lv) into Palm databases (.pdb) and inspects both.",
                 "lvdtool"};
    app.set_version_flag("--version",
                         std::string("LVDImport Version ") + LVD_VERSION + "\nbuild " + LVD_BUILD_ID,
                         "Show the version and build, then exit");
    // CLI11 requires exactly one subcommand; none, or more than one, is a parse error and exits
    // with the usage code.
    app.require_subcommand(1);
    app.footer(kExitCodes);

    ConvertOptions convert;
    CLI::App* convertCommand = app.add_subcommand(
        "convert",
        "Convert source documents into databases, with the same checks and messages as the dialog's Import.");
    convertCommand->add_option("SRC", convert.sources, "Source document(s) (.lv)")->required();
    convertCommand->add_option(
        "-o,--output", convert.output,
        "Destination file; with several sources (or when it names a folder) the folder "
        "for them. Default: each source's path with .pdb for its extension");
    convertCommand->add_option(
        "-n,--name", convert.name,
        "Database name, at most 30 characters (one source only). Default: the file name "
        "of -o when it names a file, else of the source, without extension");
    convertCommand->add_flag("-f,--force", convert.force, "Overwrite an existing destination");
    convertCommand->add_option(
        "--install", convert.installUser,
        "Queue the database for this HotSync user after converting (see 'lvdtool users')");
    convertCommand->add_flag("-q,--quiet", convert.quiet, "No progress bar and no result line");
    convertCommand->add_flag("--progress", convert.progress,
                             "Draw the progress bar even when standard error is not a terminal");
    convertCommand->footer(
        std::string("Messages go to standard error; the result line (\"12 Sorted Records Imported\") to "
                    "standard output. A destination that is the source itself is refused.\n") +
        kExitCodes);

    // `path` and `json` are shared by several subcommands. This works only because exactly one
    // subcommand is ever parsed.
    std::string path;
    bool json = false;
    CLI::App* infoCommand = app.add_subcommand("info", "Show the header of a source document or database.");
    infoCommand->add_option("FILE", path, "A .lv or .pdb file (told apart by content)")->required();
    infoCommand->add_flag("--json", json, "One JSON object instead of text");
    infoCommand->footer(kExitCodes);

    CLI::App* dumpCommand = app.add_subcommand("dump", "Print every entry of a source document or database.");
    dumpCommand->add_option("FILE", path, "A .lv or .pdb file (told apart by content)")->required();
    dumpCommand->add_flag(
        "--json", json,
        "JSON Lines {\"index\": i, \"subject\": ..., \"text\": ...}; each byte is written as "
        "the character U+0000-U+00FF of the same value, so every byte survives");
    dumpCommand->footer(std::string(kVisibleTextNotation) + "\n" + kExitCodes);

    std::string source;
    CLI::App* verifyCommand = app.add_subcommand(
        "verify",
        "Check a database's structure and, with --source, that it holds what converting the source gives.");
    verifyCommand->add_option("DB", path, "The database (.pdb)")->required();
    verifyCommand->add_option("-s,--source", source,
                              "The source document to compare with (dates are not compared)");
    verifyCommand->footer(kExitCodes);

    CLI::App* usersCommand = app.add_subcommand("users", "List the HotSync users.");
    usersCommand->footer(kExitCodes);

    std::string user;
    CLI::App* installCommand =
        app.add_subcommand("install", "Queue a database for a HotSync user's next HotSync operation.");
    installCommand->add_option("DB", path, "The database (.pdb)")->required();
    installCommand->add_option("USER", user, "The HotSync user")->required();
    installCommand->footer(kExitCodes);

    try {
        // Parse errors, --help and --version all arrive as CLI::ParseError.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help, version or error message and returns its code. A code of 0
        // (help or version) maps to kExitOk; any other code becomes kExitUsage.
        const int code = app.exit(error);
        return code == 0 ? kExitOk : kExitUsage;
    }

    if (*convertCommand) {
        // These counts tell whether an option was given at all, which the option's string value
        // alone can't show (for example an explicitly empty name).
        convert.nameGiven = convertCommand->count("-n") > 0;
        convert.installGiven = convertCommand->count("--install") > 0;
        return RunConvert(convert);
    }
    if (*infoCommand) return RunInfo(path, json);
    if (*dumpCommand) return RunDump(path, json);
    if (*verifyCommand) return RunVerify(path, source);
    if (*usersCommand) return RunUsers();
    if (*installCommand) return RunInstall(path, user);
    return kExitUsage;
}

}  // namespace

// Anything thrown out of Run, including std::bad_alloc from building output strings, is reported
// on stderr and ends the run with kExitFailure rather than terminating the process.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("lvdtool: out of memory\n", stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lvdtool: %s\n", error.what());
    } catch (...) {
        std::fputs("lvdtool: unexpected failure\n", stderr);
    }
    return kExitFailure;
}
