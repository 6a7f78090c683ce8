// A hook for automated tests of the real program: when LVDIMPORT_TEST_SCRIPT
// names a file, the dialog plays its lines once it is shown, answers message
// boxes and the HotSync user dialog from the script instead of waiting for a
// person, and records every message to LVDIMPORT_TEST_LOG. Lines:
//   source <text>       types the text into the source field (the rule runs)
//   destination <text>  types into the destination field
//   name <text>         types into the name field
//   hotsync 0|1         sets the check box
//   answer yes|no       answers the next Yes/No question
//   user ok|cancel      answers the next HotSync user dialog
//   import | exit | about | browse-source | browse-destination   presses that button
//   dump                records the four field values
//   signal <path>       creates an empty file (to tell a waiting script)
//   wait <ms>           pauses before the next line
//   real-boxes          from now on shows message boxes for a person (or xdotool)
//   close-at-message    asks the dialog to close when the next message shows,
//                       which is inside the Import command when Import shows it
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <deque>
#include <fstream>
#include <string>

class CHotSyncUserDlg;

class CScriptedAnswers {
public:
    explicit CScriptedAnswers(const std::string& logPath);
    void RecordMessage(const std::string& text);
    bool AnswerYesNo(const std::string& text);
    void AnswerUserDialog(CHotSyncUserDlg& dialog);
    void Record(const std::string& line);

    std::deque<bool> yesNo;
    std::deque<bool> userOk;
    bool realBoxes = false;
    bool closeAtNextMessage = false;

private:
    std::ofstream iLog;
};

// Plays the script on the dialog, one line per timer tick.
class CTestScriptRunner : public wxEvtHandler {
public:
    // Null when the environment names no script.
    static CTestScriptRunner* FromEnvironment(wxDialog* dialog);
    CScriptedAnswers* Answers() { return &iAnswers; }
    void Start();

private:
    CTestScriptRunner(wxDialog* dialog, std::deque<std::string> lines, const std::string& logPath);
    void OnTimer(wxTimerEvent& event);
    void Step(const std::string& line, int& delayMs);

    wxDialog* iDialog;
    std::deque<std::string> iLines;
    CScriptedAnswers iAnswers;
    wxTimer iTimer;
};
