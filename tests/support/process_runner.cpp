/*
 * Starts a program with fork and exec, gathers its standard output and error, and reports its exit
 * code or ending signal, whether it timed out, and its peak resident set. With pipes, the parent
 * reads both in one poll loop until both close or the deadline passes. With files, it polls wait4
 * every 5 ms and reads the files back once the child has ended. After redirecting, the child
 * changes directory and sets resource limits, and exits with 126, 125 or 127 when chdir, setrlimit
 * or exec fails. EnvironmentWith builds a list suitable for ProcessOptions.environment.
 */
#include "support/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

namespace testsupport {
namespace {

std::vector<char*> CStrings(const std::vector<std::string>& strings) {
  std::vector<char*> result;
  // The pointers stay valid only while `strings` lives unchanged. exec needs the trailing nullptr
  // and takes non-const char*.
  for (const auto& s : strings) result.push_back(const_cast<char*>(s.c_str()));
  result.push_back(nullptr);
  return result;
}

// An unnamed regular file in the temporary folder, for a child's output; -1 when none can be made.
int AnonymousFile() {
  // mkostemp rewrites the trailing XXXXXX in place, which is why it gets name.data().
  std::string name = (std::filesystem::temp_directory_path() / "tesqual-output-XXXXXX").string();
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  // Once unlinked, the file is reachable only through fd and disappears when that is closed.
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

std::string ReadWhole(int fd) {
  std::string text;
  char buffer[65536];
  // pread from offset 0 reads everything, even though the file offset shared with the child sits
  // at the end of its writes.
  for (off_t at = 0;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    // EINTR retries; end of file or any other error returns what has been read so far.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

void SetLimit(int resource, const std::optional<unsigned long long>& bytes) {
  if (!bytes) return;
  const rlimit limit{.rlim_cur = *bytes, .rlim_max = *bytes};
  // Runs in the child, where exit code 125 marks a limit that could not be set.
  if (setrlimit(resource, &limit) != 0) _exit(125);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int outPipe[2], errPipe[2];
  if (options.outputsToFiles) {
    // Two files instead of two pipes; their reading ends are left out, so the loop below only waits.
    outPipe[0] = errPipe[0] = -1;
    outPipe[1] = AnonymousFile();
    errPipe[1] = AnonymousFile();
    // A default ProcessResult, with exitCode -1, reports that the output could not be set up.
    if (outPipe[1] < 0 || errPipe[1] < 0) return {};
  } else if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    return {};
  }
  // The child then writes into a pipe that has no reader, so its writes fail or raise SIGPIPE.
  if (options.stdoutReaderGone) {
    close(outPipe[0]);
    outPipe[0] = -1;
  }
  auto args = CStrings(argv);
  std::vector<char*> env;
  if (options.environment) env = CStrings(*options.environment);

  const pid_t pid = fork();
  if (pid == 0) {
    // An ignored SIGPIPE would survive exec; the default disposition lets a write to a readerless
    // pipe end the child as it would elsewhere.
    signal(SIGPIPE, SIG_DFL);
    // The original descriptors are close-on-exec, but dup2 copies do not carry that flag, so of
    // these only 0, 1 and 2 reach the new program.
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // With standard input on /dev/null the child never reads the test's own input; if open fails,
    // standard input is inherited.
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
    SetLimit(RLIMIT_FSIZE, options.fileSizeLimit);
    SetLimit(RLIMIT_AS, options.addressSpaceLimit);
    if (options.environment) {
      execve(args[0], args.data(), env.data());
    } else {
      execv(args[0], args.data());
    }
    _exit(127);
  }
  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  if (options.outputsToFiles) {
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    // With WNOHANG, wait4 returns 0 while the child runs; the loop ends when the child is reaped,
    // on an error, or at the deadline.
    while ((ended = wait4(pid, &status, WNOHANG, &usage)) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended == 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
      }
    }
    // Read through the writing descriptors the parent kept, since the files have no names left.
    result.out = ReadWhole(outPipe[1]);
    result.err = ReadWhole(errPipe[1]);
    close(outPipe[1]);
    close(errPipe[1]);
    result.maxRssKiB = usage.ru_maxrss;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
  }
  // The parent must drop its writing ends, or the pipes would never reach end of file.
  close(outPipe[1]);
  close(errPipe[1]);

  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  // The stdout slot counts only when its reading end exists; poll skips negative descriptors. With
  // stdoutReaderGone, openPipes starts at 1 and the loop waits on standard error alone.
  int openPipes = (outPipe[0] >= 0 ? 1 : 0) + 1;
  while (openPipes > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    // An interrupted poll just loops again; any other failure stops reading.
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP without data still leads to a read, which returns 0 and retires that slot.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --openPipes;
      }
    }
  }
  // After a timeout or a poll failure, ends still open are closed here.
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  rusage usage{};
  // A blocking wait reaps the child, including one just killed with SIGKILL.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.maxRssKiB = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
  // The name is the text before the first '='; an entry without '=' is all name.
  const auto nameOf = [](const std::string& variable) { return variable.substr(0, variable.find('=')); };
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string inherited = *variable;
    const bool replaced = std::any_of(extra.begin(), extra.end(),
                                      [&](const std::string& set) { return nameOf(set) == nameOf(inherited); });
    if (!replaced) environment.push_back(inherited);
  }
  // The extra entries go after the inherited ones, and each name they set occurs only once.
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

}  // namespace testsupport
