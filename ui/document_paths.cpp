#include "ui/document_paths.h"

namespace {

// Position of the last separator, or npos. Byte-wise search is safe for
// UTF-8: no byte of a multibyte sequence equals an ASCII separator.
std::size_t FindLastSeparator(const std::string& path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsPathSeparator(path[i - 1])) return i - 1;
    }
    return std::string::npos;
}

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

bool IsPathSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

std::string GetDocumentName(const std::string& path) {
    const std::size_t separator = FindLastSeparator(path);
    std::string title = separator == std::string::npos ? path : path.substr(separator + 1);

    const std::size_t period = title.rfind('.');
    if (period != std::string::npos && period >= 1) title.erase(period);

    if (title.size() > kMaxDatabaseNameLength) {
        std::size_t cut = kMaxDatabaseNameLength;
        // Never leave half a character: the name goes into a text control.
        while (cut > 0 && IsUtf8Continuation(title[cut])) --cut;
        title.erase(cut);
    }
    return title;
}

std::string GetDocumentFolder(const std::string& path) {
    const std::size_t separator = FindLastSeparator(path);
    if (separator == std::string::npos) return std::string();
    return path.substr(0, separator + 1);
}

ProposedDestination ProposeForSource(const std::string& sourcePath, const std::string& destinationPath) {
    ProposedDestination proposal;
    proposal.databaseName = GetDocumentName(sourcePath);
    proposal.destinationPath = GetDocumentFolder(destinationPath) + proposal.databaseName + ".pdb";
    return proposal;
}
