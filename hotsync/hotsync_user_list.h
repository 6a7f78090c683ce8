// What the HotSync user dialog does, without its window: the sorted user
// list, the preselected first user, and the copy of the confirmed name into
// the caller's 260-byte buffer. The wx view only shows it.
#pragma once

#include <string>
#include <vector>

#include "hotsync/install_library.h"

class CHotSyncUserList {
public:
    // Keeps the buffer (kUserNameBufferSize bytes, owned by the caller) and
    // empties it.
    explicit CHotSyncUserList(char* userNameBuffer);

    // Dialog start-up: queries the library anew and selects the first user
    // in sorted order (no selection when there are no users).
    void Load(IInstallLibrary& library);

    const std::vector<std::string>& Names() const { return iNames; }
    // -1 when nothing is selected.
    int Selection() const { return iSelection; }
    // Ignores an index outside the list.
    void Select(int index);

    // OK: copies the selected name into the caller's buffer (cut to 259
    // bytes, NUL-terminated); with no selection the buffer stays empty.
    void Confirm();
    // Cancel, Escape, close box: the buffer stays empty.
    void Cancel();

private:
    char* iUserNameBuffer;
    std::string iLastName;
    std::vector<std::string> iNames;
    int iSelection = -1;
};
