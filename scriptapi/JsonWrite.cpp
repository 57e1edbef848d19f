// Script values to compact JSON text through the yajl generator.
#include "scriptapi/JsonLua.h"

#include "foundation/Symbol.h"
#include "script/ScriptObject.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <yajl/yajl_gen.h>

namespace {

// Keys of an array are 1, 2, 3 ... each within the float epsilon.
constexpr double kArrayKeyTolerance = 1.1920929e-7;
// Stack slots one level of the walk uses: the key and value of lua_next and a copy.
constexpr int kLevelSlots = 3;
// "%g": six significant digits.
constexpr int kNumberDigits = 6;
const char* const kScriptObjectPrefix = "#scriptObject:";
// Whole-number keys below this magnitude are written with all their digits.
constexpr double kWholeKeyLimit = 9.2233720368547758e18;

int WriteText(JsonWriter& writer, std::string_view text) {
    return yajl_gen_string(writer.GetGenerator(), reinterpret_cast<const unsigned char*>(text.data()),
                           text.size());
}

// A number as printf's "%g" would write it in the C locale; the generator takes the text as it is.
int WriteNumber(JsonWriter& writer, double value) {
    if (!std::isfinite(value))
        return yajl_gen_invalid_number;
    char text[32];
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::general, kNumberDigits);
    return yajl_gen_number(writer.GetGenerator(), text, size_t(end.ptr - text));
}

int WriteScriptObject(JsonWriter& writer, lua_State* L, int index) {
    const Ptr<ScriptObject> object = ScriptArgToObject(L, index, true);
    if (!object)
        return yajl_gen_null(writer.GetGenerator());
    if (object->GetKind() == ScriptObject::eKind_Symbol) {
        char text[32];
        const int length = std::snprintf(text, sizeof(text), "%.*s%016" PRIX64, int(kJsonSymbolPrefix.size()),
                                         kJsonSymbolPrefix.data(), object->GetSymbol().GetCRC());
        return WriteText(writer, std::string_view(text, size_t(length)));
    }
    // Nothing reads these back: the kind travels as one character.
    String text(kScriptObjectPrefix);
    text += static_cast<char>(object->GetKind());
    return WriteText(writer, text);
}

// A member name for a key that is not a string: the generator takes only strings, and refusing the key
// would lose the whole text. A whole number is written in full (so that HttpParseJson reads it back as
// the same number key), any other number as "%g" writes it, a boolean as true or false; false for keys
// of other kinds, whose members are left out. The key itself is only read: lua_next needs it unchanged.
bool KeyName(lua_State* L, int index, std::string& name) {
    switch (lua_type(L, index)) {
    case LUA_TNUMBER: {
        const double value = double(lua_tonumber(L, index));
        char text[32];
        std::to_chars_result end;
        if (value == std::trunc(value) && std::fabs(value) < kWholeKeyLimit)
            end = std::to_chars(text, text + sizeof(text), static_cast<long long>(value));
        else
            end = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, kNumberDigits);
        name.assign(text, end.ptr);
        return true;
    }
    case LUA_TBOOLEAN:
        name = lua_toboolean(L, index) ? "true" : "false";
        return true;
    default:
        return false;
    }
}

int WriteKey(JsonWriter& writer, lua_State* L, int index, bool& written) {
    written = true;
    if (lua_type(L, index) == LUA_TSTRING)
        return JsonWriteScalar(writer, L, index);
    std::string name;
    written = KeyName(L, index, name);
    return written ? WriteText(writer, name) : yajl_gen_status_ok;
}

bool IsArray(lua_State* L, int table) {
    double expected = 1;
    bool array = true;
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        lua_pop(L, 1);
        // lua_isnumber counts numeric strings; lua_tonumber reads a copy, so the key stays as it is.
        if (array &&
            (!lua_isnumber(L, -1) || std::fabs(double(lua_tonumber(L, -1)) - expected) > kArrayKeyTolerance))
            array = false;
        expected += 1;
    }
    return array;
}

} // namespace

JsonWriter::JsonWriter() : mGenerator(yajl_gen_alloc(nullptr)) {
    if (mGenerator)
        yajl_gen_config(mGenerator, yajl_gen_beautify, 0);
}

JsonWriter::~JsonWriter() {
    if (mGenerator)
        yajl_gen_free(mGenerator);
}

bool JsonWriter::Visit(const void* table) {
    return !mVisited.insert(table).second;
}

String JsonWriter::Write(lua_State* L, int index) {
    mResult.clear();
    mVisited.clear();
    if (!mGenerator)
        return String();
    if (JsonWriteScalar(*this, L, index) == yajl_gen_status_ok) {
        const unsigned char* buffer = nullptr;
        size_t length = 0;
        if (yajl_gen_get_buf(mGenerator, &buffer, &length) == yajl_gen_status_ok)
            mResult.assign(reinterpret_cast<const char*>(buffer), length);
    }
    // A fresh generator state for the next conversion: yajl_gen_clear only empties the buffer.
    yajl_gen_free(mGenerator);
    mGenerator = yajl_gen_alloc(nullptr);
    if (mGenerator)
        yajl_gen_config(mGenerator, yajl_gen_beautify, 0);
    mVisited.clear();
    return mResult;
}

int JsonWriteScalar(JsonWriter& writer, lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        return yajl_gen_bool(writer.GetGenerator(), lua_toboolean(L, index));
    case LUA_TNUMBER:
        return WriteNumber(writer, double(lua_tonumber(L, index)));
    case LUA_TSTRING: {
        size_t length = 0;
        const char* const text = lua_tolstring(L, index, &length);
        return WriteText(writer, std::string_view(text, length));
    }
    case LUA_TTABLE:
        return JsonWriteLuaValue(writer, L, index);
    default:
        return yajl_gen_null(writer.GetGenerator());
    }
}

int JsonWriteLuaValue(JsonWriter& writer, lua_State* L, int index) {
    const int table = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    if (ScriptIsScriptObject(L, table))
        return WriteScriptObject(writer, L, table);
    if (writer.Visit(lua_topointer(L, table)))
        return yajl_gen_null(writer.GetGenerator());
    if (!lua_checkstack(L, kLevelSlots))
        return yajl_max_depth_exceeded;
    const bool array = IsArray(L, table);
    yajl_gen const gen = writer.GetGenerator();
    int status = array ? yajl_gen_array_open(gen) : yajl_gen_map_open(gen);
    lua_pushnil(L);
    while (status == yajl_gen_status_ok && lua_next(L, table) != 0) {
        bool member = true;
        if (!array)
            status = WriteKey(writer, L, -2, member);
        if (status == yajl_gen_status_ok && member)
            status = JsonWriteScalar(writer, L, -1);
        lua_pop(L, 1);
    }
    if (status != yajl_gen_status_ok) {
        // The walk stopped inside lua_next: its key is still on the stack.
        lua_pop(L, 1);
        return status;
    }
    return array ? yajl_gen_array_close(gen) : yajl_gen_map_close(gen);
}
