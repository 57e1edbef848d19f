// The language library's type descriptions, built at start-up so that its resources are found by their
// extensions ("langdb", "langres", "landb", "lang").
#pragma once

// Builds every description of the library (harmless twice).
void RegisterLangMetaClassDescriptions();
