#pragma once
// For crash tests: a child program whose standard output the test reads line by line, and
// which it kills with SIGKILL at a moment of its choosing.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

class ChildProcessForTest {
 public:
  // Starts `program` with `arguments` and, added to this process's, `environment`.
  ChildProcessForTest(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipeFds[1], STDOUT_FILENO);
      close(pipeFds[0]);
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(pipeFds[1]);
    output_ = pipeFds[0];
  }
  ~ChildProcessForTest() {
    kill();
    close(output_);
  }
  ChildProcessForTest(const ChildProcessForTest&) = delete;
  ChildProcessForTest& operator=(const ChildProcessForTest&) = delete;

  // The next whole line the child prints; nullopt once its output ends.
  std::optional<std::string> readLine() {
    std::string line;
    char c;
    while (read(output_, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    return std::nullopt;
  }

  // Kills the child at once and waits for it; harmless when already done.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // After kill(): the whole lines printed since the last one read.
  std::vector<std::string> remainingLines() {
    std::vector<std::string> lines;
    while (auto line = readLine()) lines.push_back(std::move(*line));
    return lines;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

}  // namespace vantrel
