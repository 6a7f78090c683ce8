/*
 * Holds the state behind the HotSync user dialog: Load fills the sorted names and preselects the
 * first, Select moves the selection, and Confirm or Cancel writes the outcome into the caller's
 * buffer.
 */
#include "hotsync/hotsync_user_list.h"

#include <algorithm>
#include <cstring>

CHotSyncUserList::CHotSyncUserList(char* userNameBuffer) : iUserNameBuffer(userNameBuffer) {
    if (iUserNameBuffer != nullptr) iUserNameBuffer[0] = '\0';
}

void CHotSyncUserList::Load(IInstallLibrary& library) {
    iNames = QueryUserNames(library);
    iSelection = iNames.empty() ? -1 : 0;
}

void CHotSyncUserList::Select(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < iNames.size()) iSelection = index;
}

void CHotSyncUserList::Confirm() {
    if (iUserNameBuffer == nullptr || iSelection < 0) return;
    iLastName = iNames[static_cast<std::size_t>(iSelection)];
    // One byte is kept for the NUL: a 300-byte name keeps its first 259 bytes.
    const std::size_t length = std::min(iLastName.size(), static_cast<std::size_t>(kUserNameBufferSize - 1));
    std::memcpy(iUserNameBuffer, iLastName.data(), length);
    iUserNameBuffer[length] = '\0';
}

void CHotSyncUserList::Cancel() {
    if (iUserNameBuffer != nullptr) iUserNameBuffer[0] = '\0';
}
