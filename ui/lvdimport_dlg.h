// The main dialog: three fields, the HotSync box, Import and Exit, the
// progress bar. It keeps the remembered values and hands the Import command
// its inputs; the command's logic lives in import_command.cpp.
#pragma once

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>

#include "ui/settings.h"
#include "ui/wx_platform.h"

class CTestScriptRunner;

class CLVDImportDlg : public wxDialog {
public:
    enum {
        kIdImport = 1,
        kIdExit = 2,
        kIdBrowseSource = 3,
        kIdBrowseDestination = 4,
        kIdSource = 1000,
        kIdDestination = 1001,
        kIdName = 1002,
        kIdProgress = 1003,
        kIdHotSync = 1004,
        kIdAbout = 16,
    };

    CLVDImportDlg();
    ~CLVDImportDlg() override;

private:
    // Data exchange: "load" puts the values into the controls, "save" reads
    // the controls into the values (name, destination, source, HotSync).
    void LoadControls();
    void SaveControls();
    void LoadSettingsIntoDialog();

    void OnImport(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnBrowseSource(wxCommandEvent& event);
    void OnBrowseDestination(wxCommandEvent& event);
    void OnSourceChanged(wxCommandEvent& event);
    void OnDestinationChanged(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnShow(wxShowEvent& event);

    void SourceChangedRule();
    void DestinationChangedRule();
    void Exit();

    // Values, in the order the data exchange saves them.
    std::string iDatabaseName;
    std::string iDestinationPath;
    std::string iSourcePath;
    bool iHotSync = false;

    LVDSettings iRemembered;
    std::string iSettingsFile;
    std::string iDefaultPath;

    // Set while the dialog writes its own controls, so their change notices
    // are not taken for the user's edits.
    bool iExchanging = false;
    bool iExited = false;
    // Set while the Import command runs: the progress bar lets the window
    // system's own events through, a close request among them, and leaving
    // then would end the program under a conversion.
    bool iImporting = false;

    wxTextCtrl* iSourceCtrl = nullptr;
    wxTextCtrl* iDestinationCtrl = nullptr;
    wxTextCtrl* iNameCtrl = nullptr;
    wxCheckBox* iHotSyncCtrl = nullptr;
    wxGauge* iGauge = nullptr;

    std::unique_ptr<CTestScriptRunner> iScript;
    std::unique_ptr<CWxImportPlatform> iPlatform;
};
