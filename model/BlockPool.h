#pragma once

#include <cstddef>

// Fixed-size blocks for the items a scene holds by the hundred thousand: faces, holes and
// texture mappings. Blocks are carved from slabs of many, so copying or reading a large face set
// asks the heap for a slab now and then instead of once for every item. A freed block waits for
// the next item of its size; slabs stay for the program's life (the next world reuses them).
// Safe from any thread; a block may be freed on another thread than the one it came from. Sizes
// above 256 bytes go to the heap as usual. A class takes its blocks from here through its own
// operator new and delete.
//
// Under the address sanitizer every block is its own heap allocation, so that the leak checker
// still sees each item.
void* AllocatePoolBlock(size_t size);
void FreePoolBlock(void* block, size_t size) noexcept;

// The bytes of the blocks handed out and not yet given back (a thread's few spare blocks count
// as handed out). The slabs come straight from malloc, so a heap count that hooks operator new
// sees the pool through this.
size_t PoolBytesInUse();
