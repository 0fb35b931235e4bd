#pragma once
// Runs a program as a child process and captures what it writes, for black-box tests.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
  std::string out;
  std::string err;
  int exitCode = -1;  // when the process exited
  int signal = 0;     // when a signal ended it
  bool timedOut = false;
  long maxRssKiB = 0;  // the child's peak resident set in KiB, as wait4 reports it (ru_maxrss)
};

struct ProcessOptions {
  // Replaces the whole environment when set; otherwise the child inherits ours.
  std::optional<std::vector<std::string>> environment;
  std::string workingDirectory;  // empty: ours
  // Standard output is a pipe whose reading end is closed before the child starts.
  bool stdoutReaderGone = false;
  // Standard output and standard error are regular files (read back when the child has ended) rather
  // than pipes: a file-size limit applies only to files.
  bool outputsToFiles = false;
  // Limits set in the child before it starts (RLIMIT_FSIZE, RLIMIT_AS), in bytes.
  std::optional<unsigned long long> fileSizeLimit;
  std::optional<unsigned long long> addressSpaceLimit;
  std::chrono::milliseconds timeout{20000};
};

// argv[0] is the path run and the invocation name the child sees.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// This process's environment with `extra` ("NAME=value" each) set, replacing a variable of the same
// name: a child reads the first of two, which would be the inherited one.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra);

}  // namespace testsupport
