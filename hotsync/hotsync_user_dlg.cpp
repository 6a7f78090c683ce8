#include "hotsync/hotsync_user_dlg.h"

#include <wx/button.h>

CHotSyncUserDlg::CHotSyncUserDlg(wxWindow* owner, char* userNameBuffer, IInstallLibrary& library)
    : wxDialog(owner, wxID_ANY, "HotSync User", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      iList(userNameBuffer),
      iPressTimer(this) {
    // Positions in dialog units. GTK's list box and buttons are taller than
    // the classic ones, so the dialog is 8 units taller than its 46.
    SetClientSize(wxDLG_UNIT(this, wxSize(186, 54)));
    iList.Load(library);

    // The names arrive sorted; the list box must not sort them again by its
    // own rule, or the selection index would name another user.
    wxArrayString names;
    for (const std::string& name : iList.Names()) names.Add(wxString::FromUTF8(name));
    iListBox =
        new wxListBox(this, kIdUserList, wxDLG_UNIT(this, wxPoint(7, 7)), wxDLG_UNIT(this, wxSize(109, 40)),
                      names, wxLB_SINGLE | wxLB_NEEDED_SB | wxBORDER_SUNKEN);
    auto* ok =
        new wxButton(this, kIdOk, "OK", wxDLG_UNIT(this, wxPoint(129, 7)), wxDLG_UNIT(this, wxSize(50, 14)));
    new wxButton(this, kIdCancel, "Cancel", wxDLG_UNIT(this, wxPoint(129, 24)),
                 wxDLG_UNIT(this, wxSize(50, 14)));
    ok->SetDefault();
    if (iList.Selection() >= 0) iListBox->SetSelection(iList.Selection());
    iListBox->SetFocus();

    SetAffirmativeId(kIdOk);
    SetEscapeId(kIdCancel);
    Bind(wxEVT_BUTTON, &CHotSyncUserDlg::OnOk, this, kIdOk);
    Bind(wxEVT_BUTTON, &CHotSyncUserDlg::OnCancel, this, kIdCancel);
    Bind(wxEVT_LISTBOX_DCLICK, &CHotSyncUserDlg::OnOk, this, kIdUserList);
    Bind(wxEVT_CLOSE_WINDOW, &CHotSyncUserDlg::OnClose, this);
    CentreOnParent();
}

void CHotSyncUserDlg::PressWhenShown(int buttonId, int afterMilliseconds) {
    iPressId = buttonId;
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        wxCommandEvent click(wxEVT_BUTTON, iPressId);
        click.SetEventObject(FindWindow(iPressId));
        ProcessWindowEvent(click);
    });
    iPressTimer.StartOnce(afterMilliseconds);
}

void CHotSyncUserDlg::OnOk(wxCommandEvent&) {
    const int selection = iListBox->GetSelection();
    if (selection != wxNOT_FOUND) {
        iList.Select(selection);
        iList.Confirm();
    } else {
        iList.Cancel();
    }
    EndModal(kIdOk);
}

void CHotSyncUserDlg::OnCancel(wxCommandEvent&) {
    iList.Cancel();
    EndModal(kIdCancel);
}

void CHotSyncUserDlg::OnClose(wxCloseEvent&) {
    iList.Cancel();
    EndModal(kIdCancel);
}
