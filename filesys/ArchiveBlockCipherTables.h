// Initial subkey and substitution tables of the block cipher: the fractional hexadecimal digits of pi.
#pragma once
#include <cstdint>

// 18 + 4 x 256 words, the first 1042 words of pi's fraction in base 2^32, computed once on first use.
constexpr uint32_t kArchiveBlockCipherTableWords = 18 + 4 * 256;
const uint32_t* GetArchiveBlockCipherInitialTables();
