#pragma once
#include <cstddef>

// Heap allocations made by this process so far (every operator new).
std::size_t allocationCount();
