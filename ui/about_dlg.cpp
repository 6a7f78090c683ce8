/*
 * Builds the About box in dialog units, so its layout follows the dialog font: the application
 * icon, two text lines and a default, focused OK button that ends the modal loop.
 */
#include "ui/about_dlg.h"

#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "ui/app_icons.h"

CAboutDlg::CAboutDlg(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, "About LVDImport", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      iCloseTimer(this) {
    SetClientSize(wxDLG_UNIT(this, wxSize(235, 55)));
    new wxStaticBitmap(this, wxID_ANY, AppIconBitmap(), wxDLG_UNIT(this, wxPoint(11, 17)));
    // Sized by their text: GTK's font is wider than the 119 units allow.
    new wxStaticText(this, wxID_ANY, "LVDImport Version 1.51", wxDLG_UNIT(this, wxPoint(40, 10)));
    new wxStaticText(this, wxID_ANY, "Lorevault documents for Palm OS", wxDLG_UNIT(this, wxPoint(40, 25)));
    auto* ok = new wxButton(this, wxID_OK, "OK", wxDLG_UNIT(this, wxPoint(178, 7)),
                            wxDLG_UNIT(this, wxSize(50, 16)));
    ok->SetDefault();
    ok->SetFocus();
    // The one-shot timer belongs to this dialog, and when it fires it ends the box with wxID_OK,
    // as if OK were pressed.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { EndModal(wxID_OK); });
    CentreOnParent();
}

void CAboutDlg::CloseAfter(int milliseconds) {
    iCloseTimer.StartOnce(milliseconds);
}
