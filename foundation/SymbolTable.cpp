// Symbol-text hooks: deliberately empty, since no Symbol texts are kept.
#include "foundation/SymbolTable.h"

namespace SymbolTable {

void Load() {}
void Save(const String&) {}
void WriteText(const String&) {}

} // namespace SymbolTable
