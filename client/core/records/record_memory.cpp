#include "records/record_memory.h"

#include <sys/mman.h>

#include <mutex>
#include <new>

namespace vantrel {
namespace {

// Hands out memory from 32 MiB regions mapped with a huge-page hint. Never gives memory
// back: the pool above it keeps and reuses what records free.
class HugePageRegions final : public std::pmr::memory_resource {
 private:
  static constexpr size_t kRegionSize = size_t{32} << 20;

  void* do_allocate(size_t bytes, size_t alignment) override {
    std::lock_guard lock(mutex_);
    size_t offset = (used_ + alignment - 1) & ~(alignment - 1);
    if (!region_ || offset + bytes > size_) {
      size_ = bytes > kRegionSize ? bytes : kRegionSize;
      void* region =
          ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (region == MAP_FAILED) throw std::bad_alloc();
      ::madvise(region, size_, MADV_HUGEPAGE);  // a hint: refused where huge pages are off
      region_ = static_cast<char*>(region);
      offset = 0;
    }
    used_ = offset + bytes;
    return region_ + offset;
  }

  void do_deallocate(void*, size_t, size_t) override {}

  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  std::mutex mutex_;
  char* region_ = nullptr;
  size_t size_ = 0;
  size_t used_ = 0;
};

}  // namespace

std::pmr::memory_resource* recordMemory() {
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer every record comes from the checked heap.
  return std::pmr::new_delete_resource();
#else
  static HugePageRegions regions;
  static std::pmr::synchronized_pool_resource pool(
      std::pmr::pool_options{.max_blocks_per_chunk = 0, .largest_required_pool_block = 16384},
      &regions);
  return &pool;
#endif
}

}  // namespace vantrel
