/*
 * Connects the import platform to wxWidgets. Progress messages pass through CProgressState into a
 * wxGauge with throttled repaints. Messages, questions and the HotSync user dialog go to real wx
 * dialogs or, when a test script's answers are attached, to CScriptedAnswers. The install library
 * is created on first use and then shared by the user dialog and file installs.
 */
#include "ui/wx_platform.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <algorithm>

#include "hotsync/hotsync_user_dlg.h"
#include "reader/source_document.h"
#include "ui/test_script.h"

void CGaugeProgressControl::HandleMessage(std::uint32_t message, std::int32_t wParam, std::int32_t lParam) {
    if (!iState.HandleMessage(message, wParam, lParam)) return;
    // Range and position messages force a repaint. A step repaints only when the shown value
    // changes, and at most every 50 ms.
    Show(message != kProgressStepIt);
}

void CGaugeProgressControl::Show(bool force) {
    if (iGauge == nullptr) return;
    const int range = iState.DisplayRange();
    const int value = iState.DisplayValue();
    // The range is set before the value, so the new value always falls within it.
    if (iGauge->GetRange() != range) iGauge->SetRange(range);
    if (iGauge->GetValue() == value && !force) return;
    iGauge->SetValue(value);

    // The conversion runs on this thread, so the bar only moves on screen if
    // paint events get through; input events stay queued, so no command can
    // start inside another. A few repaints a second are enough.
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - iLastPaint < std::chrono::milliseconds(50)) return;
    iLastPaint = now;
    iGauge->Update();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
}

wxString ApplicationName() {
    const wxString name = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetName();
    // The fallback name applies when the executable path yields no file name.
    return name.empty() ? wxString("LVDImport") : name;
}

CWxImportPlatform::CWxImportPlatform(wxWindow* owner, wxGauge* gauge, CScriptedAnswers* answers)
    : iOwner(owner), iProgress(gauge), iAnswers(answers) {}

void CWxImportPlatform::ShowMessage(const std::string& text) {
    if (iAnswers != nullptr) {
        iAnswers->RecordMessage(text);
        if (iAnswers->closeAtNextMessage) {
            iAnswers->closeAtNextMessage = false;
            // Close sends a close event that the dialog's handler can veto, for example while
            // importing; the outcome is logged for the test.
            const bool closed = iOwner->Close();
            iAnswers->Record(std::string("close request -> ") + (closed ? "accepted" : "refused"));
        }
        // With realBoxes set, the message is both recorded and shown.
        if (!iAnswers->realBoxes) return;
    }
    wxMessageBox(wxString::FromUTF8(text), ApplicationName(), wxOK | wxICON_EXCLAMATION, iOwner);
}

bool CWxImportPlatform::AskYesNo(const std::string& text) {
    // Scripted unless realBoxes is set; a real answer is still logged in the same form.
    if (iAnswers != nullptr && !iAnswers->realBoxes) return iAnswers->AnswerYesNo(text);
    const bool yes = wxMessageBox(wxString::FromUTF8(text), ApplicationName(), wxYES_NO | wxICON_EXCLAMATION,
                                  iOwner) == wxYES;
    if (iAnswers != nullptr) iAnswers->Record("ask: " + text + (yes ? " -> yes" : " -> no"));
    return yes;
}

std::unique_ptr<CImportEngine> CWxImportPlatform::CreateEngine() {
    try {
        return std::make_unique<CSourceDocument>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CWxImportPlatform::RunHotSyncUserDialog(char (&userName)[kHotSyncNameSize]) {
    // Bound when first needed; the dialog asks it for the users anew each time.
    if (!iInstallLibrary) iInstallLibrary = CreateDesktopInstallLibrary();
    // The dialog gets the name buffer and the shared library by reference.
    CHotSyncUserDlg dialog(iOwner, userName, *iInstallLibrary);
    if (iAnswers != nullptr) iAnswers->AnswerUserDialog(dialog);
    dialog.ShowModal();
}

std::int32_t CWxImportPlatform::InstallFile(const char* userName, const char* path) {
    if (!iInstallLibrary) iInstallLibrary = CreateDesktopInstallLibrary();
    return iInstallLibrary->InstallFile(userName, path);
}

void CWxImportPlatform::BeginWaitCursor() {
    wxBeginBusyCursor();
}
void CWxImportPlatform::EndWaitCursor() {
    wxEndBusyCursor();
}
