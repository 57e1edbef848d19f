// The nine callback lists of the dialog user interface, emptied between the cases of a test or a fuzz
// target (the interface lives for the process, and scripts fill them).
#pragma once
#include "foundation/CallbackList.h"
#include "lang/DialogUI.h"

namespace dialogtest {

inline void ClearDialogUICallbackLists() {
    DialogUI& ui = DialogUI::Get();
    for (CallbackList* list :
         {&ui.GetNewChoiceCallbacks(), &ui.GetDlgBeginCallbacks(), &ui.GetDlgEndCallbacks(),
          &ui.GetBranchBeginCallbacks(), &ui.GetBranchEndCallbacks(), &ui.GetItemBeginCallbacks(),
          &ui.GetItemEndCallbacks(), &ui.GetExchangeBeginCallbacks(), &ui.GetExchangeEndCallbacks()})
        list->Clear();
}

} // namespace dialogtest
