// The sizes of the blocks norv_alloc hands out. The provider fills such a
// block with a file and a terminating zero, and gives only the pointer back;
// a file holding zero bytes (an image, any binary asset) must still read whole,
// so its length comes from the size asked for rather than from strlen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace norv {

// norv_alloc: a block of `size` bytes (at least one) from malloc, its size noted.
void* allocate_noted_block(std::uint32_t size);

// The size `block` was asked with, forgotten from then on; nullopt for a
// block norv_alloc did not give (or already told).
std::optional<std::size_t> take_noted_size(const void* block);

}  // namespace norv
