// The HotSync user dialog's window: a list of the users, OK and Cancel. What
// it does lives in CHotSyncUserList; this only shows it.
#pragma once

#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/timer.h>

#include "hotsync/hotsync_user_list.h"

class CHotSyncUserDlg : public wxDialog {
public:
    enum { kIdOk = 1, kIdCancel = 2, kIdUserList = 1005 };

    // Empties the caller's buffer (kUserNameBufferSize bytes); it holds a
    // name after ShowModal only when the user confirmed one.
    CHotSyncUserDlg(wxWindow* owner, char* userNameBuffer, IInstallLibrary& library);

    // For the test hook: press OK or Cancel once the dialog has been on
    // screen for the given time.
    void PressWhenShown(int buttonId, int afterMilliseconds);

private:
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    CHotSyncUserList iList;
    wxListBox* iListBox = nullptr;
    wxTimer iPressTimer;
    int iPressId = 0;
};
