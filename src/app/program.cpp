#include "app/program.h"

#include <csignal>
#include <new>
#include <string>
#include <vector>

#include "app/author.h"
#include "app/failure_line.h"
#include "app/options.h"
#include "lineout/lineout.h"
#include "rates/rates.h"
#include "report/report.h"
#include "textwidth/textwidth.h"

namespace app {
namespace {

// The failure line of a run; when not even that can be allocated, the run ends without it.
void WriteFailureLine(lineout::LineOutput& err, const std::string& reason) {
  try {
    err.WriteLine(FailureLineNow(reason));
  } catch (const std::bad_alloc&) {
  }
}

void WriteHelp(lineout::LineOutput& err, std::string_view invocationName) {
  const std::string help = HelpText(invocationName);
  for (std::size_t start = 0; start < help.size();) {
    const std::size_t end = help.find('\n', start) + 1;  // every help line ends in "\n"
    err.WriteLine(std::string_view(help).substr(start, end - start));
    start = end;
  }
}

}  // namespace

int RunProgram(int argc, char** argv, const ProgramSettings& settings) {
  // A reader that goes away ends the process at the next write, even if our parent ignored SIGPIPE.
  std::signal(SIGPIPE, SIG_DFL);
  // A write past the file-size limit then fails with EFBIG and is ignored like any failed write,
  // where the signal's default would end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  lineout::FdLineOutput out(1);
  lineout::FdLineOutput err(2);

  textwidth::InitModesFromEnvironment();

  const std::string_view invocationName = argc > 0 && argv[0] ? argv[0] : "";
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const auto parsed = ParseOptions(args);
  if (!parsed.ok()) {
    err.WriteLine(parsed.error().text + "\n");
    WriteHelp(err, invocationName);
    return 2;
  }
  const Options& options = parsed.value();
  if (options.action == Options::Action::kHelp) {
    WriteHelp(err, invocationName);
    return 0;
  }

  // The trust store is set up on both paths, the author screen's too.
  const rates::RateClient client(
      rates::ServiceSettings{
          .rateServiceHost = std::string(settings.rateServiceHost),
          .bankSiteOrigin = std::string(settings.bankSiteOrigin),
      },
      settings.trustedRoots);

  if (options.author) {
    for (const std::string& line :
         AuthorInformation({settings.authorWebsite, settings.authorIm, settings.authorEmail})) {
      out.WriteLine(line);
    }
    return 0;
  }

  const auto fetched = rates::GetLatest(client);
  if (!fetched.ok()) {
    WriteFailureLine(err, fetched.error().text);  // a failed fetch still exits 0
    return 0;
  }
  try {
    report::PrintTable(fetched.value(), out);
  } catch (const std::bad_alloc&) {
    // Each line goes out whole or not at all, so what was written stands; the rest is told missing.
    WriteFailureLine(err, rates::OutOfMemoryError().text);
  }
  return 0;
}

}  // namespace app
