/*
 * Builds the main dialog and keeps its three text fields and HotSync box in step with member
 * copies and the remembered settings. SaveControls copies the controls into the members, the
 * source and destination rules derive the name and destination from them, and LoadControls writes
 * them back with iExchanging set so the text handlers do not re-run the rules. Import hands the
 * members to RunImportCommand through the wx platform object. Exit stores the last paths and
 * HotSync flag in the settings file and ends the modal loop. A test script, when one is created,
 * supplies the platform's answers and starts once the dialog is shown.
 */
#include "ui/lvdimport_dlg.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "ui/about_dlg.h"
#include "ui/app_icons.h"
#include "ui/document_paths.h"
#include "ui/import_command.h"
#include "ui/test_script.h"

namespace {

// GTK draws entries and buttons taller than the 14 dialog units the layout
// was drawn for; 16 keeps their text unclipped, and the rows below move down
// to make room (see the y values).
constexpr int kRowHeight = 16;

// Dialog units scale with the dialog font, so the layout keeps its proportions whatever font the
// system uses.
wxPoint At(wxWindow* w, int x, int y) {
    return wxDLG_UNIT(w, wxPoint(x, y));
}
wxSize Sz(wxWindow* w, int width, int height) {
    return wxDLG_UNIT(w, wxSize(width, height));
}

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// The file dialogs take the folder and the file name apart.
void SplitForFileDialog(const std::string& path, wxString& folder, wxString& file) {
    // Example: "/docs/Atlas.lv" gives folder "/docs/" and file "Atlas.lv"; with no separator the
    // folder is empty and the whole path is the file.
    const std::string folderPart = GetDocumentFolder(path);
    folder = wxString::FromUTF8(folderPart);
    file = wxString::FromUTF8(path.substr(folderPart.size()));
}

// The chosen name gets the default extension when it has none.
std::string WithDefaultExtension(const wxString& chosen, const char* extension) {
    std::string path = Utf8(chosen);
    // Only the part after the last separator is checked, so "/a.b/Atlas" still becomes
    // "/a.b/Atlas.lv"; an empty file part is left as it is.
    const std::string file = path.substr(GetDocumentFolder(path).size());
    if (!file.empty() && file.find('.') == std::string::npos) path += extension;
    return path;
}

}  // namespace

CLVDImportDlg::CLVDImportDlg()
    : wxDialog(nullptr, wxID_ANY, "Lorevault to Palm Platform Import Utility", wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX) {
    SetIcons(AppIconBundle());
    // 313 x 143 dialog units, 8 taller for GTK's taller rows.
    SetClientSize(Sz(this, 313, 151));

    // Positions and sizes in dialog units; the tab order is set below.
    new wxStaticBox(this, wxID_ANY, wxEmptyString, At(this, 7, 3), Sz(this, 243, 114));
    new wxStaticText(this, wxID_ANY, "Load Lorevault Document From:", At(this, 13, 13), Sz(this, 169, 8));
    iSourceCtrl = new wxTextCtrl(this, kIdSource, wxEmptyString, At(this, 13, 23), Sz(this, 173, kRowHeight));
    auto* browseSource =
        new wxButton(this, kIdBrowseSource, "Browse", At(this, 193, 23), Sz(this, 50, kRowHeight));
    new wxStaticText(this, wxID_ANY, "Save Imported Document As:", At(this, 13, 47), Sz(this, 169, 8));
    iDestinationCtrl =
        new wxTextCtrl(this, kIdDestination, wxEmptyString, At(this, 13, 57), Sz(this, 173, kRowHeight));
    auto* browseDestination =
        new wxButton(this, kIdBrowseDestination, "Browse", At(this, 193, 57), Sz(this, 50, kRowHeight));
    new wxStaticText(this, wxID_ANY, "Imported Document Name:", At(this, 13, 81), Sz(this, 169, 8));
    iNameCtrl = new wxTextCtrl(this, kIdName, wxEmptyString, At(this, 13, 91), Sz(this, 173, kRowHeight));
    iHotSyncCtrl = new wxCheckBox(this, kIdHotSync, "&HotSync", At(this, 193, 91), Sz(this, 50, kRowHeight));
    auto* import = new wxButton(this, kIdImport, "&Import", At(this, 256, 7), Sz(this, 50, kRowHeight));
    auto* exitButton = new wxButton(this, kIdExit, "E&xit", At(this, 256, 26), Sz(this, 50, kRowHeight));
    // GTK has no window menu to carry "About LVDImport...": a button under
    // Exit, and the same item on the dialog's context menu.
    auto* about = new wxButton(this, kIdAbout, "&About...", At(this, 256, 45), Sz(this, 50, kRowHeight));
    about->SetToolTip("About LVDImport...");
    new wxStaticBitmap(this, wxID_ANY, DialogIconBitmap(), At(this, 269, 92), Sz(this, 20, 20));
    // GTK draws the bar as a thin strip at the bottom of its box; 6 units up
    // it lines up with the version text beside it.
    iGauge = new wxGauge(this, kIdProgress, 100, At(this, 7, 124), Sz(this, 244, 14),
                         wxGA_HORIZONTAL | wxGA_SMOOTH);
    new wxStaticText(this, wxID_ANY, "Version 1.51", At(this, 253, 133), Sz(this, 53, 10),
                     wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);

    // Tab order: source, Browse, destination, Browse, name, Import, Exit,
    // then the HotSync box and the About button.
    browseSource->MoveAfterInTabOrder(iSourceCtrl);
    iDestinationCtrl->MoveAfterInTabOrder(browseSource);
    browseDestination->MoveAfterInTabOrder(iDestinationCtrl);
    iNameCtrl->MoveAfterInTabOrder(browseDestination);
    import->MoveAfterInTabOrder(iNameCtrl);
    exitButton->MoveAfterInTabOrder(import);
    iHotSyncCtrl->MoveAfterInTabOrder(exitButton);
    about->MoveAfterInTabOrder(iHotSyncCtrl);

    import->SetDefault();
    SetAffirmativeId(wxID_NONE);  // Import never closes the dialog
    // Escape presses the Exit button, so leaving that way also saves the settings through Exit.
    SetEscapeId(kIdExit);

    Bind(wxEVT_BUTTON, &CLVDImportDlg::OnImport, this, kIdImport);
    Bind(wxEVT_BUTTON, &CLVDImportDlg::OnExit, this, kIdExit);
    Bind(wxEVT_BUTTON, &CLVDImportDlg::OnBrowseSource, this, kIdBrowseSource);
    Bind(wxEVT_BUTTON, &CLVDImportDlg::OnBrowseDestination, this, kIdBrowseDestination);
    Bind(wxEVT_BUTTON, &CLVDImportDlg::OnAbout, this, kIdAbout);
    Bind(wxEVT_MENU, &CLVDImportDlg::OnAbout, this, kIdAbout);
    // Each text change in the source or destination field re-derives the dependent fields at once.
    Bind(wxEVT_TEXT, &CLVDImportDlg::OnSourceChanged, this, kIdSource);
    Bind(wxEVT_TEXT, &CLVDImportDlg::OnDestinationChanged, this, kIdDestination);
    Bind(wxEVT_CLOSE_WINDOW, &CLVDImportDlg::OnClose, this);
    Bind(wxEVT_CONTEXT_MENU, &CLVDImportDlg::OnContextMenu, this);
    Bind(wxEVT_SHOW, &CLVDImportDlg::OnShow, this);

    // FromEnvironment may give null; without a script the platform gets no scripted answers and
    // the About box stays open until closed.
    iScript.reset(CTestScriptRunner::FromEnvironment(this));
    // Made after the gauge exists, since the platform reports progress into it.
    iPlatform = std::make_unique<CWxImportPlatform>(this, iGauge, iScript ? iScript->Answers() : nullptr);

    // Runs after every control exists, because LoadControls writes into them.
    LoadSettingsIntoDialog();
    Centre();
    iSourceCtrl->SetFocus();
}

CLVDImportDlg::~CLVDImportDlg() = default;

void CLVDImportDlg::LoadSettingsIntoDialog() {
    iSettingsFile = SettingsFilePath(Utf8(ApplicationName()));
    iDefaultPath = DefaultSettingsPath();
    iRemembered = LoadSettings(iSettingsFile, iDefaultPath);
    iSourcePath = iRemembered.lastOpenFilePath;
    iDestinationPath = iRemembered.lastSavedFilePath;
    // The name is not kept in the settings: it is derived from the remembered destination.
    iDatabaseName = GetDocumentName(iDestinationPath);
    iHotSync = iRemembered.hotSync != 0;
    LoadControls();
}

void CLVDImportDlg::LoadControls() {
    // While set, OnSourceChanged and OnDestinationChanged do nothing, so writing the controls
    // cannot re-run the rules.
    iExchanging = true;
    // Only a changed text is replaced: replacing the field being typed in
    // would move its cursor to the end.
    auto put = [](wxTextCtrl* control, const std::string& value) {
        const wxString text = wxString::FromUTF8(value);
        if (control->GetValue() != text) control->ChangeValue(text);
    };
    // Limits typing to kMaxDatabaseNameLength, the length GetDocumentName cuts its proposals to.
    iNameCtrl->SetMaxLength(static_cast<unsigned long>(kMaxDatabaseNameLength));
    put(iNameCtrl, iDatabaseName);
    put(iDestinationCtrl, iDestinationPath);
    put(iSourceCtrl, iSourcePath);
    iHotSyncCtrl->SetValue(iHotSync);
    iExchanging = false;
}

void CLVDImportDlg::SaveControls() {
    // Every control is read, so the rules start from what is on screen, including edits made since
    // the last event.
    iDatabaseName = Utf8(iNameCtrl->GetValue());
    iDestinationPath = Utf8(iDestinationCtrl->GetValue());
    iSourcePath = Utf8(iSourceCtrl->GetValue());
    iHotSync = iHotSyncCtrl->GetValue();
}

void CLVDImportDlg::SourceChangedRule() {
    SaveControls();
    // Example: source "/in/Atlas.lv" with destination "/out/old.pdb" gives name "Atlas" and
    // destination "/out/Atlas.pdb".
    const ProposedDestination proposal = ProposeForSource(iSourcePath, iDestinationPath);
    iDatabaseName = proposal.databaseName;
    iDestinationPath = proposal.destinationPath;
    LoadControls();
}

void CLVDImportDlg::DestinationChangedRule() {
    SaveControls();
    // A destination edit changes only the name; the source stays as typed.
    iDatabaseName = GetDocumentName(iDestinationPath);
    LoadControls();
}

void CLVDImportDlg::OnSourceChanged(wxCommandEvent&) {
    if (!iExchanging) SourceChangedRule();
}

void CLVDImportDlg::OnDestinationChanged(wxCommandEvent&) {
    if (!iExchanging) DestinationChangedRule();
}

void CLVDImportDlg::OnImport(wxCommandEvent&) {
    SaveControls();
    // The settings record is updated here but written only by Exit.
    iRemembered.lastOpenFilePath = iSourcePath;
    iRemembered.lastSavedFilePath = iDestinationPath;
    iRemembered.hotSync = iHotSync ? 1 : 0;
    // iImporting holds off Exit and vetoable closes while the command shows its message boxes; it
    // is cleared on both the normal and the exception path.
    iImporting = true;
    try {
        RunImportCommand(ImportInputs{iSourcePath, iDestinationPath, iDatabaseName, iHotSync}, *iPlatform);
    } catch (...) {
        iImporting = false;
        throw;
    }
    iImporting = false;
}

void CLVDImportDlg::Exit() {
    // iExited makes every call after the first do nothing; during an import nothing is saved and
    // the dialog stays open.
    if (iExited || iImporting) return;
    iExited = true;
    SaveControls();
    iRemembered.lastOpenFilePath = iSourcePath;
    iRemembered.lastSavedFilePath = iDestinationPath;
    iRemembered.hotSync = iHotSync ? 1 : 0;
    // Saved before EndModal, so the settings are written whichever way the dialog is left.
    SaveSettings(iSettingsFile, iRemembered, iDefaultPath);
    EndModal(kIdExit);
}

void CLVDImportDlg::OnExit(wxCommandEvent&) {
    Exit();
}

void CLVDImportDlg::OnClose(wxCloseEvent& event) {
    // A close that cannot be vetoed still reaches Exit, which returns at once while importing.
    if (iImporting && event.CanVeto()) {
        event.Veto();
        return;
    }
    Exit();
}

void CLVDImportDlg::OnBrowseSource(wxCommandEvent&) {
    SaveControls();
    std::string initial = iSourcePath;
    // A path ending in a separator names a folder; "*.lv" is appended so the file dialog opens
    // there with that pattern as the file name.
    if (!initial.empty() && IsPathSeparator(initial.back())) initial += "*.lv";
    wxString folder;
    wxString file;
    SplitForFileDialog(initial, folder, file);
    wxFileDialog dialog(this, "Open", folder, file, "Lorevault (*.lv)|*.lv", wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK) return;
    iSourcePath = WithDefaultExtension(dialog.GetPath(), ".lv");
    // The control must hold the new path first: SourceChangedRule begins with SaveControls, which
    // would otherwise read back the old text.
    LoadControls();
    SourceChangedRule();
}

void CLVDImportDlg::OnBrowseDestination(wxCommandEvent&) {
    SaveControls();
    std::string initial = iDestinationPath;
    if (!initial.empty() && IsPathSeparator(initial.back())) initial += "*.pdb";
    wxString folder;
    wxString file;
    SplitForFileDialog(initial, folder, file);
    // No overwrite prompt here: the Import command asks.
    wxFileDialog dialog(this, "Save As", folder, file, "Lorevault for Palm (*.pdb)|*.pdb", wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK) return;
    iDestinationPath = WithDefaultExtension(dialog.GetPath(), ".pdb");
    iDatabaseName = GetDocumentName(iDestinationPath);
    // Same order as for the source: the control is updated before DestinationChangedRule reads it
    // back.
    LoadControls();
    DestinationChangedRule();
}

void CLVDImportDlg::OnAbout(wxCommandEvent&) {
    CAboutDlg about(this);
    // Under a test script the box closes itself after 1.5 seconds, so the run needs no click.
    if (iScript) about.CloseAfter(1500);
    about.ShowModal();
}

void CLVDImportDlg::OnContextMenu(wxContextMenuEvent&) {
    wxMenu menu;
    menu.Append(kIdAbout, "&About LVDImport...");
    // The item carries kIdAbout, which the wxEVT_MENU binding routes to OnAbout.
    PopupMenu(&menu);
}

void CLVDImportDlg::OnShow(wxShowEvent& event) {
    // Skip lets the default show handling run too; the script starts only once the dialog is
    // actually shown.
    event.Skip();
    if (event.IsShown() && iScript) iScript->Start();
}
