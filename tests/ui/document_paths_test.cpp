/*
 * Checks the helpers that split a document path into a proposed name and folder, and the proposal
 * made when the source path changes. Tables fix the name rule, including the 30-byte cut that
 * backs off rather than split a UTF-8 character. A typing loop shows that repeated proposals keep
 * the destination's folder.
 */
#include "ui/document_paths.h"

#include <gtest/gtest.h>

namespace {

// Expected values: the dialog's name rule (file name behind the last "/",
// extension cut unless the period is the first character, 30 bytes at most),
// with the Linux answers for paths without a folder part.
TEST(DocumentPaths, NameAndFolderOfAPath) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    };
    // The two 40-digit rows both keep the first 30 digits, the second only after its extension is
    // cut. The dotted-folder row shows the extension is looked for only in the file-name part.
    const Case cases[] = {
        {"/books/Atlas.lv", "Atlas", "/books/"},
        {"/books/a.b.lv", "a.b", "/books/"},
        {"/books/.lv", ".lv", "/books/"},
        {"/books/", "", "/books/"},
        {"Atlas.lv", "Atlas", ""},
        {"/Atlas.lv", "Atlas", "/"},
        {"", "", ""},
        {"/home/ann/*.*", "*", "/home/ann/"},
        {"/dotted.dir/noext", "noext", "/dotted.dir/"},
        {"/books/0123456789012345678901234567890123456789", "012345678901234567890123456789", "/books/"},
        {"/books/0123456789012345678901234567890123456789.lv", "012345678901234567890123456789", "/books/"},
        {"C:\\books\\Atlas.lv", "C:\\books\\Atlas", ""},  // a backslash is an ordinary character here
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetDocumentName(c.path), c.name) << c.path;
        EXPECT_EQ(GetDocumentFolder(c.path), c.folder) << c.path;
    }
}

// With 29 leading bytes the two-byte character would take bytes 30 and 31, so the whole character
// is dropped. With 28 leading bytes it ends exactly at byte 30 and stays.
TEST(DocumentPaths, CutNeverSplitsAUtf8Character) {
    // 29 ASCII bytes, then a two-byte character that would straddle byte 30.
    const std::string title = std::string(29, 'a') + "\xC3\xA9" + "tail";
    EXPECT_EQ(GetDocumentName("/b/" + title + ".lv"), std::string(29, 'a'));
    const std::string fits = std::string(28, 'a') + "\xC3\xA9" + "tail";
    EXPECT_EQ(GetDocumentName("/b/" + fits), std::string(28, 'a') + "\xC3\xA9");
}

TEST(DocumentPaths, SourceChangeProposesNameAndDestinationInTheOldFolder) {
    struct Case {
        const char* source;
        const char* oldDestination;
        const char* destination;
        const char* name;
    };
    // The destination keeps the old destination's folder, or none, and takes the source's name
    // plus .pdb. An empty source name still gets the extension, giving /out/.pdb.
    const Case cases[] = {
        {"/books/Atlas.lv", "/out/old.pdb", "/out/Atlas.pdb", "Atlas"},
        {"/books/Atlas.lv", "old.pdb", "Atlas.pdb", "Atlas"},
        {"/books/Atlas.lv", "/home/ann/*.*", "/home/ann/Atlas.pdb", "Atlas"},
        {"/b", "/out/x.pdb", "/out/b.pdb", "b"},
        {"/books/", "/out/x.pdb", "/out/.pdb", ""},
        {"/b/0123456789012345678901234567890123456789.lv", "/o/x.pdb",
         "/o/012345678901234567890123456789.pdb", "012345678901234567890123456789"},
    };
    for (const Case& c : cases) {
        const ProposedDestination proposal = ProposeForSource(c.source, c.oldDestination);
        EXPECT_EQ(proposal.destinationPath, c.destination) << c.source;
        EXPECT_EQ(proposal.databaseName, c.name) << c.source;
    }
}

TEST(DocumentPaths, TypingASourceLetterByLetterKeepsTheDestinationFolder) {
    std::string destination = "/out/old.pdb";
    const std::string typed = "/b/At.lv";
    // Each prefix, from "/" up, feeds the previous proposal back in. Even the "/" prefix, whose
    // name is empty, must leave the folder at /out/.
    for (std::size_t length = 1; length <= typed.size(); ++length) {
        destination = ProposeForSource(typed.substr(0, length), destination).destinationPath;
        EXPECT_EQ(GetDocumentFolder(destination), "/out/") << length;
    }
    EXPECT_EQ(destination, "/out/At.pdb");
}

}  // namespace
