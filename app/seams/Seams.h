// Every seam of the application layer in one include, and the reset to the defaults.
#pragma once
#include "app/seams/AppSeams.h"
#include "app/seams/LowerSeams.h"
#include "app/seams/SubsystemSeams.h"

// Puts every seam back to its default (tests; an owner being unloaded).
void ResetAllSeams();
