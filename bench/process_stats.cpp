// tesqual_process_stats: runs whole commands many times and reports the spread of their CPU time
// (user + system), peak resident memory and wall time, taken from wait4()'s resource usage.
//
//   tesqual_process_stats [--runs N] [--warmup N] [--raw FILE] --cmd NAME PROGRAM ARG... [--cmd NAME ...]
//
// The commands take turns (run 1 of each, then run 2 of each, ...), so that a slow spell of the
// machine hits them all alike. Each run gets /dev/null as standard input and output; its standard
// error goes to a scratch file that must stay empty, and it must exit 0, or the measurement stops:
// the program under test reports a failed fetch on standard error and still exits 0, and such a run
// must never pass for a fast one. Prints one line of key=value pairs per command: times in
// milliseconds, memory in KiB, minor page faults as a count.
//
// fork() rather than posix_spawn(): after vfork-style spawning the kernel counts this process's own
// resident memory into the child's peak; after fork() only the few pages the child copied count.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sample {
  double cpuMs;
  double userMs;
  double sysMs;
  long rssKb;
  long minorFaults;
  double wallMs;
};

struct Command {
  std::string name;
  std::vector<char*> argv;  // null-terminated
  std::vector<Sample> samples;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "tesqual_process_stats: %s\n", what);
  std::exit(1);
}

double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Linear interpolation between the closest ranks; `sorted` is not empty.
double Quantile(const std::vector<double>& sorted, double q) {
  const double position = q * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(position);
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (position - static_cast<double>(below));
}

Sample RunOnce(const Command& command, int errFd) {
  if (ftruncate(errFd, 0) != 0 || lseek(errFd, 0, SEEK_SET) != 0) Fail("cannot reset the scratch file");
  const double start = NowMs();
  const pid_t pid = fork();
  if (pid < 0) Fail("fork failed");
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(errFd, 2) < 0) _exit(126);
    execvp(command.argv[0], command.argv.data());
    std::fprintf(stderr, "cannot run %s: %s", command.argv[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) Fail("wait4 failed");
  const double wall = NowMs() - start;

  struct stat errStat {};
  fstat(errFd, &errStat);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || errStat.st_size != 0) {
    std::string err(static_cast<std::size_t>(std::min<off_t>(errStat.st_size, 4096)), '\0');
    if (!err.empty() && pread(errFd, err.data(), err.size(), 0) < 0) err.clear();
    std::fprintf(stderr, "tesqual_process_stats: run of '%s' failed (status %d): %s\n", command.name.c_str(),
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), err.c_str());
    std::exit(1);
  }
  const double user = Ms(usage.ru_utime);
  const double sys = Ms(usage.ru_stime);
  return Sample{user + sys, user, sys, usage.ru_maxrss, usage.ru_minflt, wall};
}

void PrintSpread(const char* key, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::printf(" %s_median=%.3f %s_p25=%.3f %s_p75=%.3f %s_min=%.3f %s_max=%.3f", key, Quantile(values, 0.5), key,
              Quantile(values, 0.25), key, Quantile(values, 0.75), key, values.front(), key, values.back());
}

void Report(const Command& command) {
  std::vector<double> cpu, user, sys, rss, faults, wall;
  for (const Sample& s : command.samples) {
    cpu.push_back(s.cpuMs);
    user.push_back(s.userMs);
    sys.push_back(s.sysMs);
    rss.push_back(static_cast<double>(s.rssKb));
    faults.push_back(static_cast<double>(s.minorFaults));
    wall.push_back(s.wallMs);
  }
  std::printf("name=%s runs=%zu", command.name.c_str(), command.samples.size());
  PrintSpread("cpu_ms", cpu);
  PrintSpread("user_ms", user);
  PrintSpread("sys_ms", sys);
  PrintSpread("rss_kb", rss);
  PrintSpread("minflt", faults);
  PrintSpread("wall_ms", wall);
  std::printf("\n");
}

int Usage() {
  std::fprintf(stderr,
               "usage: tesqual_process_stats [--runs N] [--warmup N] [--raw FILE] --cmd NAME PROGRAM ARG..."
               " [--cmd NAME PROGRAM ARG...]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 25;
  long warmup = 2;
  const char* rawPath = nullptr;
  std::vector<Command> commands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!commands.empty() && arg != "--cmd") {
      commands.back().argv.push_back(argv[i]);
    } else if (arg == "--cmd" && i + 2 < argc) {
      commands.push_back(Command{argv[i + 1], {argv[i + 2]}, {}});
      i += 2;
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--warmup" && i + 1 < argc) {
      warmup = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--raw" && i + 1 < argc) {
      rawPath = argv[++i];
    } else {
      return Usage();
    }
  }
  if (commands.empty() || runs < 1 || warmup < 0) return Usage();
  for (Command& command : commands) command.argv.push_back(nullptr);

  char scratch[] = "/tmp/tesqual_process_stats.XXXXXX";
  const int errFd = mkstemp(scratch);
  if (errFd < 0) Fail("cannot make a scratch file");
  unlink(scratch);

  for (long round = 0; round < warmup + runs; ++round) {
    for (Command& command : commands) {
      const Sample sample = RunOnce(command, errFd);
      if (round >= warmup) command.samples.push_back(sample);
    }
  }

  if (rawPath != nullptr) {
    FILE* raw = std::fopen(rawPath, "w");
    if (raw == nullptr) Fail("cannot write the raw file");
    std::fprintf(raw, "name\trun\tcpu_ms\tuser_ms\tsys_ms\trss_kb\tminflt\twall_ms\n");
    for (const Command& command : commands) {
      for (std::size_t i = 0; i < command.samples.size(); ++i) {
        const Sample& s = command.samples[i];
        std::fprintf(raw, "%s\t%zu\t%.3f\t%.3f\t%.3f\t%ld\t%ld\t%.3f\n", command.name.c_str(), i + 1, s.cpuMs, s.userMs,
                     s.sysMs, s.rssKb, s.minorFaults, s.wallMs);
      }
    }
    std::fclose(raw);
  }
  for (const Command& command : commands) Report(command);
  return 0;
}
