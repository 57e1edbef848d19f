// The enciphered form of a script file: whole blocks under the default key, the tail left plain.
#include "script/ScriptFileCipher.h"

#include "filesys/ArchiveBlockCipher.h"

namespace {
// The cipher works on whole blocks only.
constexpr size_t kBlockMask = ~size_t(7);
} // namespace

void EncipherScriptBytes(uint8_t* bytes, size_t size) {
    ArchiveBlockCipher cipher;
    cipher.SetKey();
    cipher.Encrypt(bytes, size & kBlockMask);
}

void DecipherScriptBytes(uint8_t* bytes, size_t size) {
    ArchiveBlockCipher cipher;
    cipher.SetKey();
    cipher.Decrypt(bytes, size & kBlockMask);
}
