#pragma once
// Where records live in memory. A school holds hundreds of thousands of small records;
// taking them from large regions that the kernel backs with huge pages makes opening a
// school several times cheaper in page faults than taking each from the general heap.
// Freed records return to the pool and are reused; the regions stay for the process.

#include <memory_resource>

namespace vantrel {

// The memory resource of all records. Thread-safe.
std::pmr::memory_resource* recordMemory();

}  // namespace vantrel
