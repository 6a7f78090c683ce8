/*
 * Supplies the engine's shared parts that do not depend on the reader: empty path and name
 * members, closing of any files still open at destruction, storage of the desktop services, and
 * copying into fixed members without cutting.
 */
#include "engine/import_engine.h"

#include <cstring>
#include <string>

CImportEngine::CImportEngine() {
    iSourcePath[0] = '\0';
    iDestinationPath[0] = '\0';
    std::memset(iDatabaseName, 0, sizeof iDatabaseName);
}

CImportEngine::~CImportEngine() {
    if (iSourceFile != nullptr) {
        std::fclose(iSourceFile);
        iSourceFile = nullptr;
        iOpen = 0;
    }
    if (iDestinationFile != nullptr) {
        std::fclose(iDestinationFile);
        iDestinationFile = nullptr;
    }
}

std::int32_t CImportEngine::IsOpen() {
    return iOpen;
}

std::int32_t CImportEngine::IsSorted() {
    return 0;
}

void CImportEngine::SetServices(IWaitCursor* waitCursor, IUserMessages* messages) {
    iWaitCursor = waitCursor;
    iMessages = messages;
}

void CImportEngine::ReportAllocationFailure(const char* routine, const char* variable) {
    if (iMessages == nullptr) return;
    try {
        // Building the string can throw std::bad_alloc; catching it keeps the engine from
        // throwing.
        iMessages->ShowMessage(std::string(routine) + ": Cannot Allocate memory - '" + variable + "'");
    } catch (...) {
        // Out of memory even for the message: the result code still says it.
    }
}

bool CopyBoundedText(char* member, std::size_t size, const char* text) {
    if (size == 0) return false;
    member[0] = '\0';
    if (text == nullptr) return false;
    const std::size_t length = std::strlen(text);
    // The NUL needs a byte: with size 256 a 255-byte text fits and a 256-byte one is refused.
    if (length >= size) return false;
    std::memcpy(member, text, length + 1);
    return true;
}
