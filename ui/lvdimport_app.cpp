// The application: one modal dialog, and the program ends with it.
#include <wx/app.h>

#include "ui/lvdimport_dlg.h"

class CLVDImportApp : public wxApp {
public:
    int OnRun() override {
        // Nothing else is ever shown: the program ends when the dialog does.
        CLVDImportDlg dialog;
        SetTopWindow(&dialog);
        dialog.ShowModal();
        SetTopWindow(nullptr);
        return 0;
    }
};

wxIMPLEMENT_APP(CLVDImportApp);
