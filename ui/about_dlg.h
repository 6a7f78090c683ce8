// The About box: icon, name and version, and one line on what the program does.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* owner);
    // For the test hook: ends the box by itself after the given time.
    void CloseAfter(int milliseconds);

private:
    wxTimer iCloseTimer;
};
