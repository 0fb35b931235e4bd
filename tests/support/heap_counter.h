#pragma once
// Heap use of the test process, counted by replaced global allocation functions (heap_counter.cpp).
// Link tesqual_heap_counter only into a test executable of its own: it counts every operator new.
namespace heap_counter {

// Bytes in blocks handed out by operator new and not yet deleted (usable sizes, so the allocator's
// rounding counts too).
long long LiveBytes();

// The highest LiveBytes() since the last ResetPeak().
long long PeakBytes();
void ResetPeak();

}  // namespace heap_counter
