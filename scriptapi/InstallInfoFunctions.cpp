// The script functions on what the game's installer left in the settings store: the install folder,
// language, manual, readme and uninstaller, each in the section the game's key names.
#include "app/platform/Platform.h"
#include "foundation/String.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

#include <cstring>

namespace {

// The installer's values are read into a buffer of this many bytes: a value and its terminator need
// fewer to count.
constexpr size_t kInstallValueBytes = 1024;

// The value of the game key's section up to its first zero byte; empty when there is none, it is too
// long, or there is no platform.
String ReadInstallValue(const String& gameKey, const char* valueName) {
    const Platform* const platform = GetPlatform();
    String value;
    if (!platform || !platform->ReadSetting(gameKey, String(valueName), value) ||
        value.size() + 1 >= kInstallValueBytes)
        return String();
    const size_t end = std::strlen(value.c_str());
    return end < value.size() ? String(std::string(value.c_str(), end).c_str()) : value;
}

int ReturnInstallValue(lua_State* L, const String& value) {
    return value.empty() ? ScriptReturnNil(L) : ScriptReturnString(L, value);
}

int ReturnInstallValue(lua_State* L, const char* valueName) {
    const String gameKey = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    return ReturnInstallValue(L, ReadInstallValue(gameKey, valueName));
}

// The folder part of the install location, up to and including its last separator.
int luaInstallGetPath(lua_State* L) {
    const String gameKey = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    return ReturnInstallValue(L, ReadInstallValue(gameKey, "Install Location").GetDirectory());
}

int luaInstallGetLanguage(lua_State* L) {
    return ReturnInstallValue(L, "Language");
}

int luaInstallGetManual(lua_State* L) {
    return ReturnInstallValue(L, "Manual");
}

int luaInstallGetReadme(lua_State* L) {
    return ReturnInstallValue(L, "Readme");
}

int luaInstallGetUninstaller(lua_State* L) {
    return ReturnInstallValue(L, "Uninstaller");
}

} // namespace

CV_SCRIPT_FUNCTION(InstallInfo, InstallGetPath, &luaInstallGetPath);
CV_SCRIPT_FUNCTION(InstallInfo, InstallGetLanguage, &luaInstallGetLanguage);
CV_SCRIPT_FUNCTION(InstallInfo, InstallGetManual, &luaInstallGetManual);
CV_SCRIPT_FUNCTION(InstallInfo, InstallGetReadme, &luaInstallGetReadme);
CV_SCRIPT_FUNCTION(InstallInfo, InstallGetUninstaller, &luaInstallGetUninstaller);
