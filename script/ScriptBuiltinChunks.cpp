// The script chunks every new state runs once its functions are registered: the coroutine helpers the
// engine starts and resumes script threads through, and the helpers old game scripts call.
#include "script/ScriptHostState.h"

#include <iterator>

namespace {

const char* const kChunks[] = {
    // The engine creates and resumes every script thread through these two.
    "function cvCreateCoroutine(f) return coroutine.create(f) end",
    "function cvResumeCoroutine(co, ...) return coroutine.resume(co, ...) end",
    "_cvbCollectGlobals = true",
    "function cvSetErrorOnGlobalCreation() _cvbCollectGlobals = false end",
    "function cvDoSystemFile(name) _cvbCollectGlobals = true dofile(name) end",
    // Scripts written for Lua 5.0 iterate a table with "for k, v in t do"; 5.1 needs pairs(t).
    "function cvFixupLua50Script(text) "
    "return (string.gsub(text, \"%f[%w]for ([ %w,_]+) in +([%w_.]+) +do%f[%W]\", "
    "\"for %1 in pairs( %2 ) do\")) end",
};

} // namespace

int GetBuiltinChunkCount() {
    return static_cast<int>(std::size(kChunks));
}

const char* GetBuiltinChunk(int index) {
    return kChunks[index];
}
