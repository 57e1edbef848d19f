// The dialog-system choice: the cached version and its one reading of "dialog_system_info.prop".
#include "dialog/DialogSystemChoice.h"

#include <cstdint>

#include "app/Localizations.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/Handle.h"
#include "object/PropertySet.h"

namespace {

constexpr const char* kChannel = "Dlg System";

// -1: not read yet this run.
constexpr int32_t kVersionUnread = -1;
constexpr int32_t kVersionLegacy = 1;
constexpr int32_t kVersionDlg = 2;

int32_t gDialogSystemVersion = kVersionUnread;

} // namespace

bool IsDlg20SystemEnabled() {
    if (gDialogSystemVersion >= 0)
        return gDialogSystemVersion == kVersionDlg;
    gDialogSystemVersion = kVersionLegacy;
    FileSysBase* const fs = FileSysBase::Get();
    const String name(kDialogSystemInfoFile);
    if (!fs || !fs->ExistFile(name))
        return false;
    Handle<PropertySet> info(name);
    if (PropertySet* const set = info.GetObject()) {
        // A negative version would read as "not read yet" and have every later question read again: it
        // selects the legacy system like any other value but 2.
        int32_t version = kVersionLegacy;
        if (set->GetKeyValue(Symbol(kDialogSystemVersionKey), version) && version >= 0)
            gDialogSystemVersion = version;
    }
    return gDialogSystemVersion == kVersionDlg;
}

void SetDlg20SystemEnabled(bool enable) {
    // The cached version as it stands: a switch before the first question is not undone by the file.
    const bool enabled = gDialogSystemVersion == kVersionDlg;
    if (enable && !enabled) {
        ConsoleLine(eConsoleNotice, kChannel) << "The Dlg dialog system is switched on";
        gDialogSystemVersion = kVersionDlg;
        SelectStartupLanguage();
    } else if (!enable && enabled) {
        ConsoleLine(eConsoleNotice, kChannel) << "The Dlg dialog system cannot be switched off: it stays on";
    }
}

void ResetDialogSystemVersion() {
    gDialogSystemVersion = kVersionUnread;
}
