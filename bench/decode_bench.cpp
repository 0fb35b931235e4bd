// Decoding replies of 27, 1,000 and 100,000 rate records, beside a general JSON parser reading the
// same bytes. The decoder validates the whole body and then fills the records, so it should stay
// well ahead of a parser that builds a document tree.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "reply/decode.h"

namespace {

// One source row for the generated replies. kCurrencies holds 27 of them, so the 27-record reply
// uses each once.
struct Currency {
  const char* type;
  const char* chName;
  const char* enName;
  double middle;  // renminbi per 100 units
};

constexpr Currency kCurrencies[] = {
    {"014", "美元", "USD", 714.23},           {"038", "欧元", "EUR", 781.64},
    {"027", "日元", "JPY", 4.8520},           {"013", "港币", "HKD", 91.87},
    {"012", "英镑", "GBP", 928.41},           {"029", "澳大利亚元", "AUD", 452.17},
    {"028", "加拿大元", "CAD", 497.35},       {"015", "瑞士法郎", "CHF", 809.92},
    {"018", "新加坡元", "SGD", 535.06},       {"087", "新西兰元", "NZD", 411.58},
    {"022", "丹麦克朗", "DKK", 104.79},       {"023", "挪威克朗", "NOK", 67.21},
    {"021", "瑞典克朗", "SEK", 70.44},        {"088", "韩元", "KRW", 0.4912},
    {"081", "澳门元", "MOP", 89.18},          {"084", "泰国铢", "THB", 21.27},
    {"082", "菲律宾比索", "PHP", 12.48},      {"072", "俄罗斯卢布", "RUB", 8.0512},
    {"070", "南非兰特", "ZAR", 39.36},        {"101", "哈萨克斯坦坚戈", "KZT", 1.4325},
    {"105", "卡塔尔里亚尔", "QAR", 196.02},   {"106", "沙特里亚尔", "SAR", 190.41},
    {"096", "阿联酋迪拉姆", "AED", 194.45},   {"037", "印度尼西亚卢比", "IDR", 0.0437},
    {"032", "马来西亚林吉特", "MYR", 161.48}, {"235", "新台币", "TWD", 21.75},
    {"110", "巴西里亚尔", "BRL", 124.66},
};
constexpr std::size_t kCurrencyCount = sizeof(kCurrencies) / sizeof(kCurrencies[0]);

// Four decimals, as the reply's string fields carry rates: 714.23 becomes "714.2300".
std::string Rate(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// A reply as the service sends it: compact, names in UTF-8, rates as four-decimal strings.
std::string MakeReply(std::size_t records) {
  std::string body = R"({"code":0,"message":"success","data":[)";
  for (std::size_t i = 0; i < records; ++i) {
    const Currency& c = kCurrencies[i % kCurrencyCount];
    // Record i takes currency i mod 27 and raises its rate by (i mod 97) ten-thousandths. For
    // example, i = 30 gives HKD at 91.87 × 1.003 = 92.1456.
    const double middle = c.middle * (1.0 + static_cast<double>(i % 97) * 1e-4);
    if (i != 0) body += ',';
    body += R"({"currencyType":")";
    body += c.type;
    body += R"(","currencyCHName":")";
    body += c.chName;
    body += R"(","currencyENName":")";
    body += c.enName;
    body += R"(","reference":")" + Rate(middle);
    // Each price is a fixed ratio of the nudged middle rate: the first USD record's foreignBuy is
    // 714.23 × 0.9984 = "713.0872".
    body += R"(","foreignBuy":")" + Rate(middle * 0.9984);
    body += R"(","foreignSell":")" + Rate(middle * 1.0026);
    body += R"(","cashBuy":")" + Rate(middle * 0.9902);
    body += R"(","cashSell":")" + Rate(middle * 1.0026);
    body += R"(","publishDate":"2025-03-14","publishTime":"10:30:)";
    // Seconds come from i mod 6 and i mod 10, so they stay within 00 to 59. For example, i = 13
    // gives "10:30:13".
    body += static_cast<char>('0' + i % 6);
    body += static_cast<char>('0' + i % 10);
    body += R"("})";
  }
  body += "]}";
  return body;
}

// Builds each record count's reply once and caches it. try_emplace inserts an empty string first,
// so fresh marks the first request for that count. The returned reference stays valid because
// std::map never moves its nodes.
const std::string& Reply(std::size_t records) {
  static std::map<std::size_t, std::string> replies;
  auto [it, fresh] = replies.try_emplace(records);
  if (fresh) it->second = MakeReply(records);
  return it->second;
}

void BM_Decode(benchmark::State& state) {
  const std::size_t records = static_cast<std::size_t>(state.range(0));
  const std::string& body = Reply(records);
  {
    // Checked once, outside the timed loop. A reply that fails to decode or yields another record
    // count skips the benchmark instead of timing an error path.
    const auto check = reply::Decode(body);
    if (!check.ok() || check.value().Data.size() != records) {
      state.SkipWithError("the generated reply does not decode");
      return;
    }
  }
  for (auto _ : state) {
    auto decoded = reply::Decode(body);
    benchmark::DoNotOptimize(decoded.value().Data.data());
  }
  // Bytes are the whole JSON body per iteration, so both benchmarks report comparable throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
}

// The same bodies go through nlohmann::json, which builds a full document tree. There is no
// separate check here, because parse throws on malformed input.
void BM_NlohmannParse(benchmark::State& state) {
  const std::string& body = Reply(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    nlohmann::json document = nlohmann::json::parse(body);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
}

// 27 records pass through the currency table once. The 1,000 and 100,000 record replies repeat it
// with varied rates.
BENCHMARK(BM_Decode)->Arg(27)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NlohmannParse)->Arg(27)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
