// Leaves freed heap blocks of a size holding a byte other than 0, so that storage a later request of that
// size receives shows whether anything cleared it (a fresh block from the system would read as zeros).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace cvtest {

inline void LeaveFreedBlocksHolding(uint8_t value, size_t bytes, size_t blocks = 8) {
    std::vector<std::unique_ptr<uint8_t[]>> held;
    for (size_t i = 0; i < blocks; ++i) {
        held.push_back(std::make_unique<uint8_t[]>(bytes));
        std::fill(held.back().get(), held.back().get() + bytes, value);
    }
}

} // namespace cvtest
