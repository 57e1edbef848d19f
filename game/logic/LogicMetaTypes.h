// The logic library's type descriptions, built at start-up so that its resources are found by their
// extensions ("rules", "note").
#pragma once

// Builds every description of the library (harmless twice).
void RegisterLogicMetaClassDescriptions();
