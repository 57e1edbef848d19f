// The Dlg service slots and their defaults.
#include "game/logic/DlgServices.h"

#include "app/seams/SubsystemSeams.h"
#include "foundation/String.h"
#include "object/PropertySet.h"
#include "object/RuntimePropertySets.h"

// Both defaults do their lookup when called, not here, so constructing the global touches neither
// gDialogSeams nor the property sets.
DlgServiceSlots::DlgServiceSlots()
    : GetDlgStateProps([] { return GetOrCreatePropertySet(String(kDlgStateSetName)); }),
      DlgIs20SystemEnabled([] { return gDialogSeams.IsDlg20SystemEnabled(); }) {}

// Initialization order across source files is unspecified, so other globals' constructors must not
// call these slots.
DlgServiceSlots gDlgServiceSlots;
