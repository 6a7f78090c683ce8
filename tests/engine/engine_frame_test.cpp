/*
 * Exercises the CImportEngine base through a reader that overrides only the pure operations, so
 * IsOpen, IsSorted, member initialisation and path copying come from the base itself. It also
 * fixes the numeric value and name of every result code, since users see the numbers in an error
 * message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/import_engine.h"

namespace {

// A reader that supplies only the pure operations, so the frame's own
// answers (IsOpen, IsSorted, destruction) can be observed.
class MinimalReader : public CImportEngine {
public:
    ImportResult Open(const char* path) override {
        // The path is copied before anything else, so an overlong path returns kImportErrOpenFile
        // with iSourcePath left empty and no file opened.
        if (!CopyBoundedText(iSourcePath, sizeof iSourcePath, path)) return kImportErrOpenFile;
        // iOpen is cleared before fopen so that a failed open leaves the reader marked closed.
        iOpen = 0;
        iSourceFile = std::fopen(path, "rb");
        if (iSourceFile == nullptr) return kImportErrOpenFile;
        iOpen = 1;
        return kImportOk;
    }
    void Close() override {}
    std::int32_t GetEntryCount() override { return 0; }
    std::int32_t GetMaxSubjectLength() override { return 0; }
    std::int32_t GetMaxTextLength() override { return 0; }
    ImportResult GetSubject(std::int32_t, char*, std::int32_t) override { return kImportErrNotOpen; }
    ImportResult GetText(std::int32_t, std::uint32_t*, char*, std::int32_t) override {
        return kImportErrNotOpen;
    }

    const char* DatabaseName() const { return iDatabaseName; }
    const char* SourcePath() const { return iSourcePath; }
    std::FILE* SourceFile() const { return iSourceFile; }
};

TEST(EngineFrame, ConstructedClosedWithEmptyMembers) {
    MinimalReader engine;
    EXPECT_EQ(engine.IsOpen(), 0);
    EXPECT_EQ(engine.IsSorted(), 0);
    EXPECT_STREQ(engine.SourcePath(), "");
    // Every byte of the name buffer is checked, not just the first, so the constructor must clear
    // all kEngineNameSize bytes.
    for (std::size_t i = 0; i < kEngineNameSize; ++i) EXPECT_EQ(engine.DatabaseName()[i], 0) << i;
}

TEST(EngineFrame, ReaderThatDoesNotOverrideIsSortedAnswersZeroWhenOpen) {
    MinimalReader engine;
    // /proc/self/exe is the running test program on Linux, so the open cannot fail for lack of a
    // file.
    ASSERT_EQ(engine.Open("/proc/self/exe"), kImportOk);
    EXPECT_EQ(engine.IsOpen(), 1);
    EXPECT_EQ(engine.IsSorted(), 0);
}

TEST(EngineFrame, ImportRefusesNullArguments) {
    MinimalReader engine;
    // A null path and a null name must each give kImportErrArgument; the third argument is null in
    // both calls.
    EXPECT_EQ(engine.Import(nullptr, "name", nullptr), kImportErrArgument);
    EXPECT_EQ(engine.Import("/tmp/x.pdb", nullptr, nullptr), kImportErrArgument);
}

TEST(EngineFrame, PathLongerThanMemberIsRefusedNotCut) {
    MinimalReader engine;
    const std::string longPath = "/tmp/" + std::string(300, 'a');
    EXPECT_EQ(engine.Open(longPath.c_str()), kImportErrOpenFile);
    EXPECT_STREQ(engine.SourcePath(), "");
}

// The capacity counts the terminating NUL: an 8-byte member takes 7 characters, while an
// 8-character text is refused and the member left empty; a null source is refused and an empty one
// accepted.
TEST(CopyBoundedText, AcceptsUpToCapacityMinusOne) {
    char member[8];
    EXPECT_TRUE(CopyBoundedText(member, sizeof member, "1234567"));
    EXPECT_STREQ(member, "1234567");
    EXPECT_FALSE(CopyBoundedText(member, sizeof member, "12345678"));
    EXPECT_STREQ(member, "");
    EXPECT_FALSE(CopyBoundedText(member, sizeof member, nullptr));
    EXPECT_TRUE(CopyBoundedText(member, sizeof member, ""));
}

TEST(ResultCodes, NumbersAndNamesAreFixed) {
    struct Row {
        ImportResult code;
        int number;
        const char* name;
    };
    // The numbers users see in "Cannot Initialize Import Engine (%d)".
    const Row rows[] = {
        {kImportOk, 0, "kImportOk"},
        {kImportErrArgument, 1, "kImportErrArgument"},
        {kImportErrOpenFile, 2, "kImportErrOpenFile"},
        {kImportErrRead, 3, "kImportErrRead"},
        {kImportErrWrite, 4, "kImportErrWrite"},
        {kImportErrSeek, 5, "kImportErrSeek"},
        {kImportErrNoMemory, 6, "kImportErrNoMemory"},
        {kImportErrCompress, 7, "kImportErrCompress"},
        {kImportErrNotSourceDocument, 9, "kImportErrNotSourceDocument"},
        {kImportErrUnsupportedFormat, 10, "kImportErrUnsupportedFormat"},
        {kImportErrIndexRange, 12, "kImportErrIndexRange"},
        {kImportErrNotOpen, 13, "kImportErrNotOpen"},
        {kImportErrBufferTooSmall, 15, "kImportErrBufferTooSmall"},
        {kImportErrTooLarge, 16, "kImportErrTooLarge"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.code, row.number);
        EXPECT_STREQ(ImportResultName(row.code), row.name);
    }
    // The gaps at 8, 11 and 14 and the values just outside the range, -1 and 17, have no name.
    for (int unassigned : {8, 11, 14, -1, 17}) {
        EXPECT_STREQ(ImportResultName(unassigned), "unknown result code") << unassigned;
    }
}

}  // namespace
