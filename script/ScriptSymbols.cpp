// Symbols as scripts see them: read from a text or a Symbol script object, and compared with ==.
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "script/ScriptHostState.h"
#include "script/ScriptObject.h"
#include "script/ScriptValueSupport.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <cstdint>
#include <cstring>

namespace {

// Hashes of recent key texts. Scripts name the same few keys over and over, and each Lua string keeps its
// address while it lives, so a slot chosen by the address mostly finds its text there; the text itself is
// compared, so an address reused by another string only misses.
constexpr size_t kHashedTextSlots = 64;
constexpr size_t kLongestHashedText = 48;
// Lua strings sit at least this far apart.
constexpr unsigned kStringAddressShift = 4;

struct HashedText {
    size_t mLength = SIZE_MAX;
    uint64_t mCrc = 0;
    char mText[kLongestHashedText];
};

thread_local HashedText tHashedTexts[kHashedTextSlots];

uint64_t HashScriptText(const char* chars, size_t length) {
    if (length > kLongestHashedText)
        return CRC64Update(0, chars, length);
    HashedText& slot =
        tHashedTexts[(reinterpret_cast<uintptr_t>(chars) >> kStringAddressShift) % kHashedTextSlots];
    if (slot.mLength == length && std::memcmp(slot.mText, chars, length) == 0)
        return slot.mCrc;
    slot.mCrc = CRC64Update(0, chars, length);
    slot.mLength = length;
    std::memcpy(slot.mText, chars, length);
    return slot.mCrc;
}

// The value of a Symbol script object at `index`; false for anything else, without a report.
bool ReadSymbolObject(lua_State* L, int index, Symbol& out) {
    if (!lua_istable(L, index))
        return false;
    const Ptr<ScriptObject> object = ScriptArgToObject(L, index, true);
    if (!object || object->GetKind() != ScriptObject::eKind_Symbol)
        return false;
    out = object->GetSymbol();
    return true;
}

} // namespace

Symbol ScriptArgToSymbol(lua_State* L, int index) {
    // A string is hashed where Lua keeps it: the same value as from a copy of its text, without the copy.
    size_t length = 0;
    if (const char* const chars = lua_rawtolstring(L, index, &length))
        return Symbol(HashScriptText(chars, length));
    String text;
    if (ScriptArgText(L, index, text))
        return Symbol(text);
    Symbol symbol;
    if (!ReadSymbolObject(L, index, symbol))
        ReportScriptArgument(L, index, "a name or a symbol");
    return symbol;
}

// Lua calls it only for two tables that share this handler: two Symbol objects are equal when their
// values are; a table that only borrowed the metatable equals nothing.
int ScriptSymbolEquals(lua_State* L) {
    Symbol a;
    Symbol b;
    lua_pushboolean(L, ReadSymbolObject(L, 1, a) && ReadSymbolObject(L, 2, b) && a == b);
    return 1;
}
