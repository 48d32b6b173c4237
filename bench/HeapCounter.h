#pragma once

#include <cstddef>

// Live heap of the whole process, counted by wrapping malloc and its family (C and C++,
// Qt included). Linked only into benchmarks that report memory.
namespace heap {
size_t current();
size_t peak();
void resetPeak(); // the peak starts again from the current figure
} // namespace heap
