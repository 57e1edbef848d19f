// The ids of the dialogs playing now, which the dialog systems write and line playback reads: the legacy
// instance creating controllers (its lines are tagged with it), and the Dlg instance playing. -1 is none.
#pragma once
#include <cstdint>

struct CurrentDialogIds {
    static constexpr int32_t kNone = -1;
    int32_t mCreatingInstanceId = kNone;
    int32_t mDlgPlayingId = kNone;
};
// One set for the engine; main thread only.
CurrentDialogIds& GetCurrentDialogIds();
