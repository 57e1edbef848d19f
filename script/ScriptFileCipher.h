// The enciphered form of a script file (".lenc"): the archive block cipher with the engine's default key
// over every whole 8-byte block; the bytes after the last whole block stay as they are. The script loader
// deciphers with it and the game makers' pack tool enciphers with it, so both always agree.
#pragma once
#include <cstddef>
#include <cstdint>

// A script's extension, and that of its enciphered form: "x.lua" ships as "x.lenc".
inline constexpr const char kScriptExtension[] = "lua";
inline constexpr const char kScriptEncipheredExtension[] = "lenc";

// In place, over the largest multiple of 8 bytes not above size.
void EncipherScriptBytes(uint8_t* bytes, size_t size);
void DecipherScriptBytes(uint8_t* bytes, size_t size);
