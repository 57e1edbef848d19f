// The script functions of word games: a word list loaded from a file, then words and hidden words
// looked up in it.
#include "app/platform/Platform.h"
#include "filesys/FileSysBase.h"
#include "foundation/String.h"
#include "platform/WholeFile.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/DictionaryWordSets.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptFolder.h"

#include <string>

namespace {

// A word file larger than this is not a word list.
constexpr size_t kLargestWordFile = size_t(64) << 20;

// The store is emptied first, so a file that cannot be had leaves no words at all. A name outside the
// game's mounted folders loads nothing.
int luaDictionaryLoad(lua_State* L) {
    const String path = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    DictionaryWordSets& store = DictionaryWordSets::Get();
    store.Load(nullptr, 0);
    if (FileSysBase* const fs = FileSysBase::Get())
        fs->SetCurrentDirectoryFromLocation(FileSysBase::eLocation_Pack);
    const StorageAccessScope storage;
    const std::string real = ResolveInsideMountedFolders(path);
    std::string bytes;
    if (real.empty() ||
        platform::ReadWholeFile(real, kLargestWordFile, bytes) != platform::ReadWholeFileResult::eRead)
        return 0;
    store.Load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 0;
}

int luaDictionaryMatch(lua_State* L) {
    const String word = ScriptArgToText(L, 1);
    return ScriptReturnBool(L, DictionaryWordSets::Get().Contains(word.View()));
}

int luaDictionaryMatchSubString(lua_State* L) {
    const String text = ScriptArgToText(L, 1);
    const int minimum = ScriptArgToWholeNumber(L, 2);
    // Whole texts, zero bytes included: a word or text is never cut short at one.
    const std::string word = DictionaryWordSets::Get().FindLongestWord(text.View(), minimum);
    return word.empty() ? ScriptReturnNil(L) : ScriptReturnString(L, String(std::string_view(word)));
}

} // namespace

CV_SCRIPT_FUNCTION(Dictionaries, DictionaryLoad, &luaDictionaryLoad);
CV_SCRIPT_FUNCTION(Dictionaries, DictionaryMatch, &luaDictionaryMatch);
CV_SCRIPT_FUNCTION(Dictionaries, DictionaryMatchSubString, &luaDictionaryMatchSubString);
