// Installation of the dialog library: the legacy dialog elements described, so that streams naming them
// find their types, and the elements' default property sets made when the legacy system starts.
#include "dialog/InstallDialogSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "dialog/DialogDefaults.h"
#include "dialog/DialogMeta.h"

void InstallDialogSeams() {
    RegisterDialogDescriptions();
    gDialogSeams.InitLegacyDialogDefaults = &RegisterDialogElementDefaults;
}
