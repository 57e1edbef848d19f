// The console side of every script state: print, the error reporter that replaces "error" and
// "_ALERT", the read-only guard's warning, the report of a failed finaliser, and the panic handler.
#include "foundation/Console.h"
#include "foundation/String.h"
#include "script/ScriptHostState.h"
#include "script/lua/Lua.h"

namespace {

// One console line per line of the text: the console keeps lines, not a character stream.
void ReportLines(int level, std::string_view channel, std::string_view text) {
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            ConsoleBase::Get().Report(level, channel, text.substr(start));
            return;
        }
        ConsoleBase::Get().Report(level, channel, text.substr(start, end - start));
        start = end + 1;
    }
}

void AppendToString(lua_State* L, int index, String& line) {
    lua_pushvalue(L, index);
    size_t length = 0;
    if (ProtectedCallGlobal(L, "tostring", 1, 1) == 0)
        if (const char* text = lua_tolstring(L, -1, &length))
            line.Append(text, length);
    lua_pop(L, 1);
}

} // namespace

int ScriptPrint(lua_State* L) {
    String line;
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i)
        if (!AppendScriptObjectText(L, i, line))
            AppendToString(L, i, line);
    ReportLines(eConsoleError, kScriptOutputChannel, line.View());
    return 0;
}

// Reports and returns: a script that calls "error" goes on with its next statement.
int ScriptReportErrors(lua_State* L) {
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        if (lua_type(L, i) != LUA_TSTRING)
            continue;
        size_t length = 0;
        const char* text = lua_tolstring(L, i, &length);
        ReportLines(eConsoleError, kScriptErrorChannel, std::string_view(text, length));
    }
    return 0;
}

// Writes the warning itself: the script function "Print" does nothing, and a script may replace "print".
int ScriptWarnReadOnlyWrite(lua_State*) {
    ConsoleBase::Get().Report(eConsoleError, kScriptOutputChannel, kReadOnlyWriteWarning);
    return 0;
}

void ScriptReportFinaliserError(lua_State* L) {
    ReportScriptFailure(kScriptErrorChannel, "A script finaliser failed", L, -1);
}

int ScriptPanic(lua_State* L) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    ConsoleBase::Get().Report(eConsoleError, "",
                              text ? std::string_view(text, length) : "unprotected script error");
    return 0;
}
