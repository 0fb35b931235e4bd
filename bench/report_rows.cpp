// tesqual_report_rows: the CPU time of the rate report (report::PrintTable) on many rows, for the
// report guard of bench/run (bench/report_guard.py sets it beside tabulate).
//
//   tesqual_report_rows REPLY.json ROWS...
//
// Decodes the reply, repeats its records in reply order up to each row count and prints the table
// and notes to a sink that only counts bytes, as often as it takes to fill half a second of CPU time
// (at least 5 times). Prints one line per row count: rows=N runs=R cpu_us_median=T out_bytes=B.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "reply/decode.h"
#include "report/report.h"

namespace {

class CountingOutput final : public lineout::LineOutput {
 public:
  void WriteLine(std::string_view line) override { bytes += line.size(); }
  std::size_t bytes = 0;
};

double CpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "tesqual_report_rows: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) Fail("usage: tesqual_report_rows REPLY.json ROWS...");
  std::ifstream file(argv[1], std::ios::binary);
  const std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto decoded = reply::Decode(body);
  if (!decoded.ok()) Fail("the reply does not decode: " + decoded.error().text);
  const std::vector<reply::GetLatestData>& source = decoded.value().Data;
  if (source.empty()) Fail("the reply holds no records");

  for (int i = 2; i < argc; ++i) {
    const auto rows = static_cast<std::size_t>(std::strtoull(argv[i], nullptr, 10));
    std::vector<reply::GetLatestData> records;
    records.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r) records.push_back(source[r % source.size()]);

    std::vector<double> runs;
    double spent = 0;
    std::size_t outBytes = 0;
    while (runs.size() < 5 || spent < 500'000) {
      CountingOutput out;
      const double start = CpuMicroseconds();
      report::PrintTable(records, out);
      runs.push_back(CpuMicroseconds() - start);
      spent += runs.back();
      outBytes = out.bytes;
    }
    std::sort(runs.begin(), runs.end());
    std::printf("rows=%zu runs=%zu cpu_us_median=%.2f out_bytes=%zu\n", rows, runs.size(), runs[runs.size() / 2],
                outBytes);
  }
  return 0;
}
