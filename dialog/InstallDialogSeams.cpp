// Installation of the dialog library: the legacy dialog elements described, so that streams naming them
// find their types.
#include "dialog/InstallDialogSeams.h"

#include "dialog/DialogMeta.h"

void InstallDialogSeams() {
    RegisterDialogDescriptions();
}
