// Renders a 7-column table of 100,000 rate-like rows (Chinese and ASCII cells) to a line sink that
// discards the lines, and reports the peak heap use of one table against the bytes of its cells; then
// a table of one very tall cell beside thousands of empty ones.
//
// The rows come from a small linear congruential generator that bench/table_vs_tabulate.py mirrors,
// so both sides lay out exactly the same texts.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_table.h"
#include "report/table_headers.h"
#include "table/table.h"

namespace {

// Heap accounting by usable block size, so rounding inside the allocator is counted too.
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void Count(void* block) {
  const auto size = static_cast<std::int64_t>(malloc_usable_size(block));
  const std::int64_t now = liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
  std::int64_t peak = peakBytes.load(std::memory_order_relaxed);
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void* Allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  Count(block);
  return block;
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }

namespace {

constexpr std::size_t kRows = 100'000;

struct Currency {
  std::string_view name;
  std::string_view code;
};

constexpr std::array<Currency, 12> kCurrencies = {{{"美元", "USD"},
                                                   {"日元", "JPY"},
                                                   {"欧元", "EUR"},
                                                   {"英镑", "GBP"},
                                                   {"港币", "HKD"},
                                                   {"澳大利亚元", "AUD"},
                                                   {"加拿大元", "CAD"},
                                                   {"瑞士法郎", "CHF"},
                                                   {"新加坡元", "SGD"},
                                                   {"韩元", "KRW"},
                                                   {"新西兰元", "NZD"},
                                                   {"泰国铢", "THB"}}};

// 64-bit linear congruential generator; the script uses the same constants.
class RowSource {
 public:
  std::uint64_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_ >> 33;
  }

  // Fills `cells` with the next row: name, code, four rates, date and time.
  void NextRow(std::array<std::string, 7>& cells) {
    const Currency& currency = kCurrencies[Next() % kCurrencies.size()];
    cells[0] = currency.name;
    cells[1] = currency.code;
    for (std::size_t i = 2; i < 6; ++i) {
      const std::uint64_t value = Next() % 100000;
      char text[16];
      std::snprintf(text, sizeof text, "%u.%02u", static_cast<unsigned>(value / 100),
                    static_cast<unsigned>(value % 100));
      cells[i] = text;
    }
    const std::uint64_t when = Next();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2024-%02u-%02u %02u:%02u:%02u", static_cast<unsigned>(when % 12 + 1),
                  static_cast<unsigned>(when / 12 % 28 + 1), static_cast<unsigned>(when / 336 % 24),
                  static_cast<unsigned>(when / 8064 % 60), static_cast<unsigned>(when / 483840 % 60));
    cells[6] = stamp;
  }

 private:
  std::uint64_t state_ = 20240102;
};

class NullOutput final : public lineout::LineOutput {
 public:
  void WriteLine(std::string_view line) override {
    bytes += line.size();
    ++lines;
  }
  std::size_t bytes = 0;
  std::size_t lines = 0;
};

using Row = std::array<std::string, 7>;

// Made once, outside the timed and measured part: they stand for the caller's records.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> made(kRows);
    RowSource source;
    for (Row& row : made) source.NextRow(row);
    return made;
  }();
  return rows;
}

std::size_t CellBytes(const std::vector<Row>& rows) {
  std::size_t bytes = 0;
  for (const Row& row : rows) {
    for (const std::string& cell : row) bytes += cell.size();
  }
  return bytes;
}

struct RunFigures {
  std::int64_t peakHeap = 0;  // above what was live before the table was created
  NullOutput output;
};

// Builds the table exactly as the rate report does and renders it once.
RunFigures RenderOnce(const std::vector<Row>& rows) {
  RunFigures figures;
  const std::int64_t before = liveBytes.load();
  peakBytes.store(before);
  {
    table::TextTable grid(figures.output);
    report::SetUpReportTable(grid, report::TableHeaders);
    for (const Row& row : rows) grid.AppendRow(row);
    grid.Render();
  }
  figures.peakHeap = peakBytes.load() - before;
  return figures;
}

void BM_RenderRateTable(benchmark::State& state) {
  const std::vector<Row>& rows = Rows();
  const std::size_t cellBytes = CellBytes(rows);
  RunFigures last;
  std::int64_t worstPeak = 0;
  for (auto _ : state) {
    last = RenderOnce(rows);
    worstPeak = std::max(worstPeak, last.peakHeap);
    benchmark::DoNotOptimize(last.output.bytes);
  }
  state.counters["rows"] = static_cast<double>(kRows);
  state.counters["lines"] = static_cast<double>(last.output.lines);
  state.counters["out_MB"] = static_cast<double>(last.output.bytes) / 1e6;
  state.counters["cell_MB"] = static_cast<double>(cellBytes) / 1e6;
  state.counters["peak_heap_MB"] = static_cast<double>(worstPeak) / 1e6;
  state.counters["peak_per_cell_byte"] = static_cast<double>(worstPeak) / static_cast<double>(cellBytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_RenderRateTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One row whose first cell holds 4,000 lines beside 3,999 empty cells, under 4,000 titles: with
// blank lines (left out, so the output is five lines) and with filled ones (4,004 lines across every
// column). Time and heap should follow input plus output, not lines times columns.
void BM_TallCellBesideEmptyCells(benchmark::State& state) {
  constexpr std::size_t kSize = 4000;
  const bool filled = state.range(0) != 0;
  const std::vector<std::string> titles(kSize, "t");
  std::vector<std::string> row(kSize);
  for (std::size_t i = 0; i < kSize; ++i) row[0] += filled ? "a\n" : "\n";
  std::vector<std::string_view> titleViews(titles.begin(), titles.end());
  NullOutput output;
  std::int64_t worstPeak = 0;
  for (auto _ : state) {
    output = NullOutput{};
    const std::int64_t before = liveBytes.load();
    peakBytes.store(before);
    {
      table::TextTable grid(output);
      report::SetUpReportTable(grid, titleViews);
      grid.AppendRow(row);
      grid.Render();
    }
    worstPeak = std::max(worstPeak, peakBytes.load() - before);
  }
  state.counters["lines"] = static_cast<double>(output.lines);
  state.counters["out_MB"] = static_cast<double>(output.bytes) / 1e6;
  state.counters["peak_heap_MB"] = static_cast<double>(worstPeak) / 1e6;
}
BENCHMARK(BM_TallCellBesideEmptyCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
