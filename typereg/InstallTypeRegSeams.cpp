// Installation of the type-registration library into the seams below it: its start-up table runs at the
// engine's "type descriptions" step.
#include "typereg/InstallTypeRegSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "typereg/TypeRegistration.h"

void InstallTypeRegSeams() {
    gTypeRegSeams.RegisterTypeDescriptions = &RegisterTypeRegDescriptions;
}
