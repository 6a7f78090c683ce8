/*
 * Drives the dialog from a script file for tests. FromEnvironment reads the script's non-comment
 * lines; a one-shot wxTimer then pops them, and Step turns each into a field write, a button press
 * sent as an event, or a queued answer. CScriptedAnswers holds those queued answers and flags,
 * which the platform's message, question and user-dialog calls consume later. It appends each
 * event to a log, flushed line by line.
 */
#include "ui/test_script.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <cstdlib>

#include "hotsync/hotsync_user_dlg.h"
#include "ui/lvdimport_dlg.h"

namespace {

// Only newlines are escaped, so one recorded message always stays one log line.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Opened in append mode, so several runs can add to one log.
CScriptedAnswers::CScriptedAnswers(const std::string& logPath) : iLog(logPath, std::ios::app) {}

void CScriptedAnswers::Record(const std::string& line) {
    iLog << Escaped(line) << '\n';
    iLog.flush();
}

void CScriptedAnswers::RecordMessage(const std::string& text) {
    Record("message: " + text);
}

bool CScriptedAnswers::AnswerYesNo(const std::string& text) {
    // An empty queue answers no.
    const bool yes = !yesNo.empty() && yesNo.front();
    if (!yesNo.empty()) yesNo.pop_front();
    Record("ask: " + text + (yes ? " -> yes" : " -> no"));
    return yes;
}

void CScriptedAnswers::AnswerUserDialog(CHotSyncUserDlg& dialog) {
    // An empty queue answers cancel.
    const bool ok = !userOk.empty() && userOk.front();
    if (!userOk.empty()) userOk.pop_front();
    Record(std::string("user dialog -> ") + (ok ? "ok" : "cancel"));
    // Arranged before the caller runs ShowModal, so the shown dialog is closed with the chosen
    // button.
    dialog.PressWhenShown(ok ? CHotSyncUserDlg::kIdOk : CHotSyncUserDlg::kIdCancel, 1000);
}

CTestScriptRunner* CTestScriptRunner::FromEnvironment(wxDialog* dialog) {
    const char* script = std::getenv("LVDIMPORT_TEST_SCRIPT");
    // An unset or empty variable turns the hook off.
    if (script == nullptr || script[0] == '\0') return nullptr;
    const char* log = std::getenv("LVDIMPORT_TEST_LOG");
    std::ifstream in(script);
    std::deque<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // An unreadable script yields no lines, so the runner does nothing.
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    // The log falls back to /dev/null, so Record works without LVDIMPORT_TEST_LOG.
    return new CTestScriptRunner(dialog, std::move(lines), log != nullptr ? log : "/dev/null");
}

CTestScriptRunner::CTestScriptRunner(wxDialog* dialog, std::deque<std::string> lines,
                                     const std::string& logPath)
    : iDialog(dialog), iLines(std::move(lines)), iAnswers(logPath), iTimer(this) {
    Bind(wxEVT_TIMER, &CTestScriptRunner::OnTimer, this);
}

void CTestScriptRunner::Start() {
    // The first lines play 300 ms after Start.
    iTimer.StartOnce(300);
}

void CTestScriptRunner::OnTimer(wxTimerEvent&) {
    int delayMs = 100;
    // Zero-delay lines run in the same tick. With "answer yes", "import", "dump", the first tick
    // queues the answer and runs the whole Import inside the press, then breaks; dump runs 100 ms
    // later.
    while (!iLines.empty()) {
        const std::string line = iLines.front();
        iLines.pop_front();
        Step(line, delayMs);
        if (delayMs > 0) break;
    }
    // The timer is not restarted once the script is used up.
    if (!iLines.empty()) iTimer.StartOnce(delayMs);
}

void CTestScriptRunner::Step(const std::string& line, int& delayMs) {
    const std::size_t blank = line.find(' ');
    const std::string command = line.substr(0, blank);
    const std::string argument = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    // Controls are found by the dialog's ids and cast to their known types.
    auto text = [this](int id) { return static_cast<wxTextCtrl*>(iDialog->FindWindow(id)); };
    auto press = [this](int id) {
        wxWindow* button = iDialog->FindWindow(id);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        // ProcessEvent runs the dialog's handler at once, as a click would, and returns only when
        // the command has finished.
        button->GetEventHandler()->ProcessEvent(click);
    };
    delayMs = 100;
    if (command == "source") {
        // wxTextCtrl::SetValue sends a text-change event, so the dialog reacts as it does to
        // typing.
        text(CLVDImportDlg::kIdSource)->SetValue(wxString::FromUTF8(argument));
    } else if (command == "destination") {
        text(CLVDImportDlg::kIdDestination)->SetValue(wxString::FromUTF8(argument));
    } else if (command == "name") {
        text(CLVDImportDlg::kIdName)->SetValue(wxString::FromUTF8(argument));
    } else if (command == "hotsync") {
        static_cast<wxCheckBox*>(iDialog->FindWindow(CLVDImportDlg::kIdHotSync))->SetValue(argument == "1");
    } else if (command == "answer") {
        iAnswers.yesNo.push_back(argument == "yes");
        delayMs = 0;
    } else if (command == "user") {
        iAnswers.userOk.push_back(argument == "ok");
        delayMs = 0;
    } else if (command == "import") {
        press(CLVDImportDlg::kIdImport);
    } else if (command == "browse-source") {
        press(CLVDImportDlg::kIdBrowseSource);
    } else if (command == "browse-destination") {
        press(CLVDImportDlg::kIdBrowseDestination);
    } else if (command == "about") {
        press(CLVDImportDlg::kIdAbout);
    } else if (command == "exit") {
        press(CLVDImportDlg::kIdExit);
    } else if (command == "dump") {
        iAnswers.Record("source=" + std::string(text(CLVDImportDlg::kIdSource)->GetValue().utf8_str()));
        iAnswers.Record("destination=" +
                        std::string(text(CLVDImportDlg::kIdDestination)->GetValue().utf8_str()));
        iAnswers.Record("name=" + std::string(text(CLVDImportDlg::kIdName)->GetValue().utf8_str()));
        iAnswers.Record(std::string("hotsync=") +
                        (static_cast<wxCheckBox*>(iDialog->FindWindow(CLVDImportDlg::kIdHotSync))->GetValue()
                             ? "1"
                             : "0"));
        delayMs = 0;
    } else if (command == "signal") {
        std::ofstream(argument, std::ios::app).flush();  // creates, never empties
        delayMs = 0;
    } else if (command == "close-at-message") {
        iAnswers.closeAtNextMessage = true;
        delayMs = 0;
    } else if (command == "real-boxes") {
        iAnswers.realBoxes = true;
        delayMs = 0;
    } else if (command == "wait") {
        // atoi gives 0 for a non-number, which is raised to 1 ms.
        delayMs = std::max(1, std::atoi(argument.c_str()));
    } else {
        // Unknown lines are logged and skipped without a pause.
        iAnswers.Record("unknown script line: " + line);
        delayMs = 0;
    }
}
