// Helpers of the front-end tests: running a program of the build directory with its output
// captured, scratch directories, and a small index built with tolvexbuild.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fronttest {

struct Runresult {
  std::string out;
  std::string err;
  int status;
};

inline std::string bindir(void) {
  const char *dir = getenv("TOLVEX_BIN_DIR");
  return dir != nullptr ? dir : TOLVEX_BIN_DIR;
}

inline std::string readfile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// A scratch directory removed with its contents at the end of its scope.
class Scratchdir {
 public:
  Scratchdir() {
    char name[] = "/tmp/tolvexfrontXXXXXX";
    const char *made = mkdtemp(name);
    path = made == nullptr ? "/tmp" : made;
  }
  ~Scratchdir() {
    std::string command = "rm -rf '" + path + "'";
    if (system(command.c_str()) != 0) {
      ADD_FAILURE() << "cannot remove " << path;
    }
  }
  std::string path;
};

typedef std::vector<std::pair<std::string, std::string>> Envlist;

// Starts the program of the build directory with argv[0] = program, in the directory cwd (empty:
// the current one), with the environment variables set or (empty value) unset, its output going
// to the two files. Returns the process id.
inline pid_t startprogram(const std::string &program, const std::vector<std::string> &args,
                          const Envlist &env, const std::string &cwd, const std::string &outpath,
                          const std::string &errpath) {
  const std::string executable = bindir() + "/" + program;
  pid_t pid = fork();
  if (pid == 0) {
    int outfd = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errfd = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(outfd, 1);
    dup2(errfd, 2);
    for (const auto &[name, value] : env) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
      _exit(127);
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &arg : args) {
      argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(executable.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

inline int exitstatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the program and waits for it.
inline Runresult runprogram(const std::string &program, const std::vector<std::string> &args,
                            const Envlist &env = {}, const std::string &cwd = "") {
  Scratchdir scratch;
  const std::string outpath = scratch.path + "/out", errpath = scratch.path + "/err";
  const int status =
      exitstatus(startprogram(program, args, env, cwd, outpath, errpath));
  return Runresult{readfile(outpath), readfile(errpath), status};
}

// Runs the program once per argument list, several at a time; the results in list order.
inline std::vector<Runresult> runprogrammany(const std::string &program,
                                             const std::vector<std::vector<std::string>> &runs,
                                             const Envlist &env = {}) {
  constexpr size_t parallel = 8;
  Scratchdir scratch;
  std::vector<Runresult> results(runs.size());
  for (size_t first = 0; first < runs.size(); first += parallel) {
    const size_t last = std::min(runs.size(), first + parallel);
    std::vector<pid_t> pids;
    for (size_t i = first; i < last; i++) {
      const std::string base = scratch.path + "/" + std::to_string(i);
      pids.push_back(startprogram(program, runs[i], env, "", base + ".out", base + ".err"));
    }
    for (size_t i = first; i < last; i++) {
      const std::string base = scratch.path + "/" + std::to_string(i);
      const int status = exitstatus(pids[i - first]);
      results[i] = Runresult{readfile(base + ".out"), readfile(base + ".err"), status};
    }
  }
  return results;
}

// Splits a command line at blanks.
inline std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> result;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    result.push_back(word);
  }
  return result;
}

// Builds the DNA index "ex" of the example file of the sources (three sequences with planted
// repeats) in dir; returns the index path.
inline std::string buildexampleindex(const std::string &dir) {
  const std::string fasta = dir + "/example.fna";
  std::ofstream(fasta) << readfile(std::string(TOLVEX_SOURCE_DIR) + "/examples/example.fna");
  Runresult built = runprogram(
      "tolvexbuild", {"-db", fasta, "-dna", "-pl", "-allout", "-indexname", dir + "/ex"});
  EXPECT_EQ(built.status, 0) << built.err;
  return dir + "/ex";
}

}  // namespace fronttest
