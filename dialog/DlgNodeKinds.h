// The installation of the Dlg node and child kinds: their descriptions, and each kind's factory and
// prototype handed to the kind registry.
#pragma once

// Builds the descriptions of every node kind, child kind, child set and the exchange's line store, so
// that streams naming them find them.
void RegisterDlgNodeKindDescriptions();
// Hands the registry the factory and prototype of every node kind and the prototype of every child
// kind; RegisterDlgClasses copies them into the records.
void InstallDlgNodeKinds();
