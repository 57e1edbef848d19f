// JSON text and script values: the writer that walks a script value into compact JSON text and the
// parser whose callbacks build script values on the script stack. Engine symbols travel as the text
// "#symbol:" and 16 hexadecimal digits.
#pragma once
#include "foundation/String.h"

#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

struct lua_State;
typedef struct yajl_gen_t* yajl_gen;

// The text before an engine symbol's 16 hexadecimal digits.
inline constexpr std::string_view kJsonSymbolPrefix = "#symbol:";

// Containers nested deeper than this fail a parse; the generator refuses what it cannot nest.
inline constexpr int kJsonMaxDepth = 512;

class JsonWriter {
public:
    JsonWriter();
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // The value at the index as compact JSON text; the empty text when the conversion fails (a number
    // that is not finite, nesting the generator refuses).
    String Write(lua_State* L, int index);

    yajl_gen GetGenerator() const { return mGenerator; }
    // Whether the table was met before in this conversion; records it when not.
    bool Visit(const void* table);

private:
    yajl_gen mGenerator;
    String mResult;
    std::unordered_set<const void*> mVisited;
};

// The table writer: a script object by its kind, a table met before as null, an array when its keys run
// 1, 2, 3 ... in traversal order (an empty table too), otherwise an object whose number and boolean keys
// are written as their text (members under keys of other kinds are left out). Answers the generator's
// status (0: accepted).
int JsonWriteLuaValue(JsonWriter& writer, lua_State* L, int index);
// Any value: booleans, numbers ("%g"), strings, tables through JsonWriteLuaValue; everything else null.
int JsonWriteScalar(JsonWriter& writer, lua_State* L, int index);

class JsonLuaParser {
public:
    // What the kind stack holds.
    enum Kind : int32_t { eKind_ValueExpected = 1, eKind_Array = 2, eKind_Map = 3, eKind_Root = 4 };

    explicit JsonLuaParser(lua_State* L) : mpState(L) {}

    lua_State* GetState() const { return mpState; }
    std::vector<int32_t>& Kinds() { return mKinds; }
    String& Error() { return mError; }

private:
    lua_State* mpState;
    std::vector<int32_t> mKinds;
    String mError;
};

// Parses one complete JSON document (comments allowed, UTF-8 checked) and leaves its value on top of the
// script stack: true when the whole text parsed. On failure the parser's error holds the parser's text
// and partial tables may be left on the stack.
bool JsonParseToLua(JsonLuaParser& parser, const String& text);
