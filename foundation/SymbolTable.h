// Symbol-text hooks: the engine keeps no table of Symbol texts, so these only mark where one would load and
// save.
#pragma once

class String;

namespace SymbolTable {

// Start-up: nothing to read, a Symbol cannot be turned back into its text.
void Load();
// Shutdown, with a file name ending in ".symmap": nothing is written.
void Save(const String& fileName);
// The script function that dumps symbols, with a file name ending in ".symmap.txt": nothing is written.
void WriteText(const String& fileName);

} // namespace SymbolTable
