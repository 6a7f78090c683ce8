// The wx side of the platform the Import command and the engine use: the
// progress control over a wxGauge, message boxes, the busy cursor, the
// HotSync user dialog and the install library.
#pragma once

#include <wx/gauge.h>
#include <wx/string.h>
#include <wx/window.h>

#include <chrono>
#include <memory>
#include <string>

#include "hotsync/install_library.h"
#include "ui/import_command.h"
#include "ui/progress_state.h"

class CScriptedAnswers;

// The bar's messages on a wxGauge (the arithmetic is CProgressState's).
class CGaugeProgressControl : public IProgressControl {
public:
    explicit CGaugeProgressControl(wxGauge* gauge) : iGauge(gauge) {}
    void HandleMessage(std::uint32_t message, std::int32_t wParam, std::int32_t lParam) override;

private:
    void Show(bool force);
    wxGauge* iGauge;
    CProgressState iState;
    std::chrono::steady_clock::time_point iLastPaint{};
};

// The caption of every message box: the executable's file name without its
// extension, which also names the settings file.
wxString ApplicationName();

class CWxImportPlatform : public CLocalFilesImportPlatform, public IWaitCursor {
public:
    // `answers` is the test hook's script, or null for a person at the screen.
    CWxImportPlatform(wxWindow* owner, wxGauge* gauge, CScriptedAnswers* answers);

    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    IProgressControl* Progress() override { return &iProgress; }
    IWaitCursor* WaitCursor() override { return this; }
    std::unique_ptr<CImportEngine> CreateEngine() override;
    void RunHotSyncUserDialog(char (&userName)[kHotSyncNameSize]) override;
    std::int32_t InstallFile(const char* userName, const char* path) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

private:
    wxWindow* iOwner;
    CGaugeProgressControl iProgress;
    CScriptedAnswers* iAnswers;
    std::unique_ptr<IInstallLibrary> iInstallLibrary;
};
