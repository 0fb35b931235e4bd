/*
 * Replaces every global operator new and delete form with ones that route each block through
 * Allocate and Release, which keep a running total of live bytes and the highest total reached.
 * Both counters are atomics shared by all threads. Sizes come from malloc_usable_size of the
 * block, not from the requested size, so a release subtracts exactly what its allocation added.
 * ResetPeak lowers the peak to the current live total, so a test can measure one stretch of work.
 */
#include "support/heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace heap_counter {
namespace {

std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};

void* Allocate(std::size_t size) {
  // A zero-byte request still gets a distinct non-null block, as operator new must return one.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  // The compound += returns the new total atomically, so `now` includes this thread's own
  // addition.
  const long long now = gLive += static_cast<long long>(malloc_usable_size(block));
  // Raises the peak by compare-and-swap only while `now` exceeds it. Each failed exchange reloads
  // `peak`: with peak 100 and now 150 the exchange stores 150, but if another thread stored 200
  // first, peak reloads as 200 and the loop ends.
  for (long long peak = gPeak; now > peak && !gPeak.compare_exchange_weak(peak, now);) {
  }
  return block;
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  // The usable size must be read before free, while the block is still allocated.
  gLive -= static_cast<long long>(malloc_usable_size(block));
  std::free(block);
}

}  // namespace

long long LiveBytes() { return gLive; }
long long PeakBytes() { return gPeak; }
void ResetPeak() { gPeak = gLive.load(); }

}  // namespace heap_counter

void* operator new(std::size_t size) { return heap_counter::Allocate(size); }
void* operator new[](std::size_t size) { return heap_counter::Allocate(size); }
void operator delete(void* block) noexcept { heap_counter::Release(block); }
void operator delete[](void* block) noexcept { heap_counter::Release(block); }
void operator delete(void* block, std::size_t) noexcept { heap_counter::Release(block); }
void operator delete[](void* block, std::size_t) noexcept { heap_counter::Release(block); }
// The no-throw forms too (temporary buffers of the standard algorithms use them), so that every block
// is counted and freed by the same pair.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // Turns the throwing Allocate into the no-throw contract, where failure is a null result.
  try {
    return heap_counter::Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block, const std::nothrow_t&) noexcept { heap_counter::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { heap_counter::Release(block); }
