// Measuring text widths: TextColumns (memoised), the uncached measure, and glibc's wcswidth after
// mbstowcs (the conversion is part of glibc's cost, since it is needed to get wide characters; wcswidth
// alone is shown too). Inputs: short ASCII cells, the Chinese column titles, mixed 200-column texts.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "textwidth/detail/measure.h"
#include "textwidth/textwidth.h"

namespace {

// One benchmarked case: name becomes the suffix of each benchmark's label, text is the UTF-8 bytes
// being measured.
struct Input {
  std::string name;
  std::string text;
};

// About 200 columns made of repeats of `piece`.
std::string Repeat200(const std::string& piece) {
  std::string text;
  while (textwidth::TextColumns(text) < 200) text += piece;
  return text;
}

std::vector<Input> Inputs() {
  return {
      {"ascii/712.34", "712.34"},
      {"ascii/USD", "USD"},
      {"ascii/2025-11-04 10:30:00", "2025-11-04 10:30:00"},
      {"title/币种", "币种"},
      {"title/现汇买入价", "现汇买入价"},
      {"title/发布时间", "发布时间"},
      {"mixed200/chinese-heavy", Repeat200("美元 USD 现汇买入价 712.34 \xF0\x9F\x98\x80 ")},
      {"mixed200/ascii-heavy", Repeat200("Rate USD/CNY 712.34 at 10:30 \xE5\xB8\x81\xE7\xA7\x8D \xF0\x9F\x91\x8D ")},
  };
}

// Converts under the current locale, which main sets to C.UTF-8 before any benchmark runs. One
// wide character per input byte plus the terminator is enough room, since each character takes at
// least one byte.
std::wstring Widen(const std::string& text) {
  std::wstring wide(text.size() + 1, L'\0');
  const std::size_t n = std::mbstowcs(wide.data(), text.c_str(), wide.size());
  if (n == static_cast<std::size_t>(-1)) {
    std::fprintf(stderr, "mbstowcs failed: is the C.UTF-8 locale installed?\n");
    std::exit(1);
  }
  // mbstowcs returns the count without the terminator, so resizing drops it and any unused room.
  wide.resize(n);
  return wide;
}

void Register(const Input& input) {
  const std::string& text = input.text;
  // The lambdas capture the text by value because Inputs() returns a temporary vector that is gone
  // by the time RunSpecifiedBenchmarks calls them.
  benchmark::RegisterBenchmark(("TextColumns/" + input.name).c_str(), [text](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(textwidth::TextColumns(text));
    // Measured once after the timing loop, so reporting the column count adds no timed work.
    state.counters["columns"] = static_cast<double>(textwidth::TextColumns(text));
  });
  benchmark::RegisterBenchmark(("Uncached/" + input.name).c_str(), [text](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(textwidth::detail::MeasureUncached(text));
  });
  benchmark::RegisterBenchmark(("GlibcMbstowcsWcswidth/" + input.name).c_str(), [text](benchmark::State& state) {
    // The buffer is made once outside the loop, so only the conversion and the width are timed.
    std::wstring wide(text.size() + 1, L'\0');
    int columns = 0;
    for (auto _ : state) {
      const std::size_t n = std::mbstowcs(wide.data(), text.c_str(), wide.size());
      columns = ::wcswidth(wide.data(), n);
      benchmark::DoNotOptimize(columns);
    }
    // The last iteration's width, reported the same way as for TextColumns so the two can be
    // compared.
    state.counters["columns"] = columns;
  });
  benchmark::RegisterBenchmark(("GlibcWcswidthOnly/" + input.name).c_str(), [text](benchmark::State& state) {
    // Converted once before timing, so this variant times wcswidth alone.
    const std::wstring wide = Widen(text);
    for (auto _ : state) benchmark::DoNotOptimize(::wcswidth(wide.data(), wide.size()));
  });
}

// The width table alone: one lookup per code point over a spread of scripts.
void BM_WidthTableLookup(benchmark::State& state) {
  std::vector<char32_t> codePoints;
  // From 0x20 up to below 0x30000 in steps of 37, which gives 5313 code points.
  for (char32_t cp = 0x20; cp < 0x30000; cp += 37) codePoints.push_back(cp);
  for (auto _ : state) {
    unsigned sum = 0;
    // Summing the classes keeps every lookup's result in use.
    for (char32_t cp : codePoints) sum += static_cast<unsigned>(textwidth::detail::ClassOfCodePoint(cp));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * codePoints.size()));
}
BENCHMARK(BM_WidthTableLookup);

}  // namespace

int main(int argc, char** argv) {
  // mbstowcs and wcswidth depend on this locale, so it must be in place before any benchmark runs.
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
    std::fprintf(stderr, "the C.UTF-8 locale is not available\n");
    return 1;
  }
  for (const Input& input : Inputs()) Register(input);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
