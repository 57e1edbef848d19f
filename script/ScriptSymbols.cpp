// Symbols as scripts see them: read from a text or a Symbol script object, and compared with ==.
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "script/ScriptHostState.h"
#include "script/ScriptObject.h"
#include "script/ScriptValueSupport.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <atomic>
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
    char mText[kLongestHashedText] = {};
};

// Filled in before the thread starts (no first-use check on every read).
constinit thread_local HashedText tHashedTexts[kHashedTextSlots];

// A text hashed anew, and remembered in its slot when short enough. Apart from the hit, which is all
// most calls do.
// The hash runs up to the first zero, as a Symbol's of the same text as a String does.
[[gnu::noinline]] uint64_t HashTextAnew(HashedText* slot, const char* chars, size_t length) {
    const uint64_t crc = CRC64Update(0, chars, strnlen(chars, length));
    if (slot) {
        slot->mCrc = crc;
        slot->mLength = length;
        std::memcpy(slot->mText, chars, length);
    }
    return crc;
}

uint64_t HashScriptText(const char* chars, size_t length) {
    if (length > kLongestHashedText)
        return HashTextAnew(nullptr, chars, length);
    HashedText& slot =
        tHashedTexts[(reinterpret_cast<uintptr_t>(chars) >> kStringAddressShift) % kHashedTextSlots];
    if (slot.mLength == length && std::memcmp(slot.mText, chars, length) == 0)
        return slot.mCrc;
    return HashTextAnew(&slot, chars, length);
}

// Hashes of key texts found by the string alone. A string the slot was filled from carries the slot's
// number as its tag (Lua gives every new string tag 0); while the slot still names that string's text
// by its address, the string is the one the slot was filled from (a string's text does not move while
// it lives, and no other string lives there meanwhile), so the slot holds its hash and no text is
// compared. Only one thread fills and reads these slots and tags strings: the first to ask. Others
// (and strings the slots no longer name) take the hashed texts above.
struct TaggedText {
    const char* mpChars = nullptr;
    uint64_t mCrc = 0;
};
constexpr int kTaggedTextSlots = 255; // tags 1 to 255
TaggedText gTaggedTexts[kTaggedTextSlots];
std::atomic<bool> gTaggedTextsTaken{false};
enum TagUse : uint8_t { eTags_Unasked, eTags_Used, eTags_Unused };
constinit thread_local TagUse tTagUse = eTags_Unasked;

bool UsesTags() {
    if (tTagUse == eTags_Unasked)
        tTagUse = gTaggedTextsTaken.exchange(true) ? eTags_Unused : eTags_Used;
    return tTagUse == eTags_Used;
}

// The hash of the string at `index` (its text given), from now on found by its tag on this thread.
[[gnu::noinline]] uint64_t HashAndTag(lua_State* L, int index, const char* chars, size_t length) {
    const uint64_t crc = HashScriptText(chars, length);
    if (UsesTags()) {
        const size_t slot = (reinterpret_cast<uintptr_t>(chars) >> kStringAddressShift) % kTaggedTextSlots;
        gTaggedTexts[slot] = {chars, crc};
        lua_setstringtag(L, index, int(slot) + 1);
    }
    return crc;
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

// ScriptArgToSymbol for any value but a string.
[[gnu::noinline]] Symbol SymbolOfNonString(lua_State* L, int index) {
    String text;
    if (ScriptArgText(L, index, text))
        return Symbol(text);
    Symbol symbol;
    if (!ReadSymbolObject(L, index, symbol))
        ReportScriptArgument(L, index, "a name or a symbol");
    return symbol;
}

} // namespace

Symbol ScriptStringToSymbol(lua_State* L, int index, const char* chars, size_t length, int tag) {
    // A string is hashed where Lua keeps it: the same value as from a copy of its text, without the copy.
    if (tag > 0 && tTagUse == eTags_Used && gTaggedTexts[tag - 1].mpChars == chars)
        return Symbol(gTaggedTexts[tag - 1].mCrc);
    return Symbol(HashAndTag(L, index, chars, length));
}

Symbol ScriptArgToSymbol(lua_State* L, int index) {
    size_t length = 0;
    int tag = 0;
    if (const char* const chars = lua_rawtotaggedstring(L, index, &length, &tag))
        return ScriptStringToSymbol(L, index, chars, length, tag);
    return SymbolOfNonString(L, index);
}

// Lua calls it only for two tables that share this handler: two Symbol objects are equal when their
// values are; a table that only borrowed the metatable equals nothing.
int ScriptSymbolEquals(lua_State* L) {
    Symbol a;
    Symbol b;
    lua_pushboolean(L, ReadSymbolObject(L, 1, a) && ReadSymbolObject(L, 2, b) && a == b);
    return 1;
}
