// JSON text to script values: the yajl parser's callbacks build tables, numbers, strings and symbols
// directly on the script stack.
#include "scriptapi/JsonLua.h"

#include "foundation/Symbol.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <yajl/yajl_parse.h>

namespace {

// Stack slots one value needs: a pending array index, the value, and room for a symbol's push.
constexpr int kValueSlots = 4;

JsonLuaParser& Parser(void* context) {
    return *static_cast<JsonLuaParser*>(context);
}

// Every value first: inside an array the next index (length + 1) becomes the pending key.
bool Prologue(JsonLuaParser& parser) {
    lua_State* const L = parser.GetState();
    if (!lua_checkstack(L, kValueSlots))
        return false;
    std::vector<int32_t>& kinds = parser.Kinds();
    if (!kinds.empty() && kinds.back() == JsonLuaParser::eKind_Array) {
        lua_pushnumber(L, lua_Number(lua_objlen(L, -1) + 1));
        kinds.push_back(JsonLuaParser::eKind_ValueExpected);
    }
    return true;
}

// After a finished value: the pending kind goes, and inside a container the pair is stored.
void Store(JsonLuaParser& parser) {
    std::vector<int32_t>& kinds = parser.Kinds();
    if (!kinds.empty())
        kinds.pop_back();
    if (!kinds.empty() &&
        (kinds.back() == JsonLuaParser::eKind_Map || kinds.back() == JsonLuaParser::eKind_Array))
        lua_settable(parser.GetState(), -3);
}

int OnNull(void* context) {
    JsonLuaParser& parser = Parser(context);
    if (!Prologue(parser))
        return 0;
    lua_pushnil(parser.GetState());
    Store(parser);
    return 1;
}

int OnBoolean(void* context, int value) {
    JsonLuaParser& parser = Parser(context);
    if (!Prologue(parser))
        return 0;
    lua_pushboolean(parser.GetState(), value);
    Store(parser);
    return 1;
}

// Whether a number the double range cannot hold is below it (not above): its decimal magnitude, the
// digits before the point (or the zeros after it) plus the exponent, is negative. The text is a JSON
// number (the parser checked it): [-]digits[.digits][(e|E)[+|-]digits].
bool IsBelowRange(std::string_view text) {
    size_t at = text.empty() || text.front() != '-' ? 0 : 1;
    int64_t magnitude = 0;
    bool leading = true; // no digit other than 0 met yet
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        leading = leading && text[at] == '0';
        if (!leading)
            ++magnitude;
    }
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            if (leading && text[at] == '0')
                --magnitude;
            else
                leading = false;
        }
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+'))
            ++at;
        // Saturated far past any double exponent: an exponent of any length cannot wrap.
        constexpr int64_t kExponentCeiling = int64_t(1) << 40;
        int64_t exponent = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            exponent = std::min(kExponentCeiling, exponent * 10 + (text[at] - '0'));
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude < 0;
}

// The text read as strtod reads it, whatever the locale: a value past the double range is infinite, one
// below it zero. Then to the script's single precision.
float NumberOf(std::string_view text) {
    double value = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool negative = !text.empty() && text.front() == '-';
    if (read.ec == std::errc::result_out_of_range) {
        value = IsBelowRange(text) ? 0.0 : std::numeric_limits<double>::infinity();
        if (negative)
            value = -value;
    }
    if (std::fabs(value) > double(FLT_MAX))
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

int OnNumber(void* context, const char* text, size_t length) {
    JsonLuaParser& parser = Parser(context);
    if (!Prologue(parser))
        return 0;
    lua_pushnumber(parser.GetState(), NumberOf(std::string_view(text, length)));
    Store(parser);
    return 1;
}

// "#symbol:" and hexadecimal digits only (any case, any count, wrapping at 64 bits; none reads as 0).
bool SymbolValueOf(std::string_view text, uint64_t& value) {
    if (text.substr(0, kJsonSymbolPrefix.size()) != kJsonSymbolPrefix)
        return false;
    value = 0;
    for (const char c : text.substr(kJsonSymbolPrefix.size())) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = (value << 4) | uint64_t(digit);
    }
    return true;
}

int OnString(void* context, const unsigned char* bytes, size_t length) {
    JsonLuaParser& parser = Parser(context);
    if (!Prologue(parser))
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(bytes), length);
    uint64_t symbol = 0;
    if (SymbolValueOf(text, symbol))
        ScriptPushSymbol(parser.GetState(), Symbol(symbol));
    else
        lua_pushlstring(parser.GetState(), text.data(), text.size());
    Store(parser);
    return 1;
}

// A member name of decimal digits only (or none) is a number key: the low 32 bits, read as signed.
int OnMapKey(void* context, const unsigned char* bytes, size_t length) {
    JsonLuaParser& parser = Parser(context);
    lua_State* const L = parser.GetState();
    if (!lua_checkstack(L, kValueSlots))
        return 0;
    const std::string_view key(reinterpret_cast<const char*>(bytes), length);
    bool digits = true;
    uint32_t value = 0;
    for (const char c : key) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        value = value * 10u + uint32_t(c - '0');
    }
    if (digits)
        lua_pushinteger(L, lua_Integer(int32_t(value)));
    else
        lua_pushlstring(L, key.data(), key.size());
    parser.Kinds().push_back(JsonLuaParser::eKind_ValueExpected);
    return 1;
}

int OpenContainer(JsonLuaParser& parser, JsonLuaParser::Kind kind) {
    // Each level holds its table and a pending key on the stack and two kinds.
    if (parser.Kinds().size() > size_t(2 * kJsonMaxDepth) || !Prologue(parser))
        return 0;
    lua_newtable(parser.GetState());
    parser.Kinds().push_back(kind);
    return 1;
}

int OnStartMap(void* context) {
    return OpenContainer(Parser(context), JsonLuaParser::eKind_Map);
}

int OnStartArray(void* context) {
    return OpenContainer(Parser(context), JsonLuaParser::eKind_Array);
}

// The container's kind and its pending value's go; inside a container the finished table is stored.
int OnEndContainer(void* context) {
    JsonLuaParser& parser = Parser(context);
    std::vector<int32_t>& kinds = parser.Kinds();
    if (!kinds.empty())
        kinds.pop_back();
    Store(parser);
    return 1;
}

const yajl_callbacks kCallbacks = {
    &OnNull,     &OnBoolean, nullptr,         nullptr,       &OnNumber,       &OnString,
    &OnStartMap, &OnMapKey,  &OnEndContainer, &OnStartArray, &OnEndContainer,
};

} // namespace

bool JsonParseToLua(JsonLuaParser& parser, const String& text) {
    parser.Error().clear();
    yajl_handle const handle = yajl_alloc(&kCallbacks, nullptr, &parser);
    if (!handle)
        return false;
    yajl_config(handle, yajl_allow_comments, 1);
    std::vector<int32_t>& kinds = parser.Kinds();
    kinds.clear();
    kinds.push_back(JsonLuaParser::eKind_Root);
    kinds.push_back(JsonLuaParser::eKind_ValueExpected);
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    yajl_status status = yajl_parse(handle, bytes, text.size());
    if (status == yajl_status_ok)
        status = yajl_complete_parse(handle);
    if (status != yajl_status_ok) {
        unsigned char* const error = yajl_get_error(handle, 1, bytes, text.size());
        if (error) {
            parser.Error() = String(reinterpret_cast<const char*>(error));
            yajl_free_error(handle, error);
        }
    }
    yajl_free(handle);
    return status == yajl_status_ok;
}
