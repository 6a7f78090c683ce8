#include "engine/import_engine.h"

// Placeholder until the conversion pipeline lands: never reports success.
ImportResult CImportEngine::Import(const char* destinationPath, const char* databaseName,
                                   IProgressControl* progress) {
    (void)progress;
    if (destinationPath == nullptr || databaseName == nullptr) return kImportErrArgument;
    return kImportErrWrite;
}
