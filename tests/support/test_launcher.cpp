// Runs one test command the way every test of the suite runs (cmake/QuorTesting.cmake):
//   quor_test_launcher [--skip-line REGEX] -- COMMAND [ARG...]
//
// - In a private HOME, XDG folders and runtime folder, made here and removed afterwards, with a
//   session bus address that refuses and no display. A test never reaches the caller's bus,
//   keyring or files, and nothing can autolaunch a bus (GDBus and libdbus start one on the X
//   display when no address is set, and that bus starts the caller's keyring and its unlock
//   prompt). The helpers that give a test a bus or a display set their own.
// - As the reaper of what the command leaves behind: a process still running a moment after the
//   command ended is named, stopped, and fails the test.
// - With the command's output relayed, so that a run that printed a line matching REGEX and
//   exited 0 ends with kSkipped, the tests' SKIP_RETURN_CODE. A skip line beside any other exit
//   (a leak LeakSanitizer finds after main, a sanitizer's halt, a crash on the way out) stays
//   the failure it is: CTest's own skip pattern would call that run skipped.
// - Telling the test when it began (QUOR_TEST_STARTED_NS, on the steady clock), from which CTest
//   counts its timeout.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSkipped = 77;
// How long what the command started may take to end by itself once the command ended (a daemon
// noticing that its bus went away), on a busy machine too.
constexpr auto kGrace = std::chrono::seconds(5);
constexpr auto kAfterTerm = std::chrono::seconds(3);

volatile sig_atomic_t forwarded = 0;
pid_t command = -1;

void forward(int signal) {
  forwarded = signal;
  if (command > 0) ::kill(command, signal);
}

void say(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "quor_test_launcher: %s\n", text.c_str());
  std::fflush(stderr);
}

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= size_t(n);
  }
}

// Passes the command's output on, line by line watching for the skip line.
class Relay {
 public:
  Relay(int fd, std::optional<std::regex> skipLine) : fd_(fd), skipLine_(std::move(skipLine)) {}

  // Reads what is there within `wait`; false at the end of the output.
  bool pump(std::chrono::milliseconds wait) {
    if (fd_ < 0) return false;
    pollfd entry{fd_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, int(wait.count()));
    if (ready <= 0) return true;
    char buffer[65536];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) {
      finish();
      return false;
    }
    writeAll(STDOUT_FILENO, buffer, size_t(n));
    if (!skipLine_) return true;
    partial_.append(buffer, size_t(n));
    for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
      check(partial_.substr(0, end));
      partial_.erase(0, end + 1);
    }
    return true;
  }

  void finish() {
    if (!partial_.empty()) check(partial_);
    partial_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  bool sawSkipLine() const { return skipped_; }

 private:
  void check(const std::string& line) {
    if (std::regex_search(line, *skipLine_)) skipped_ = true;
  }

  int fd_;
  std::optional<std::regex> skipLine_;
  std::string partial_;
  bool skipped_ = false;
};

// The processes whose parent is this one: what the command left, handed to us as their reaper.
std::vector<pid_t> children() {
  std::vector<pid_t> found;
  const pid_t self = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: comm may hold spaces and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
    if (parent == self) found.push_back(pid_t(pid));
  }
  ::closedir(proc);
  return found;
}

std::string commandLine(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  for (char& c : text)
    if (c == '\0') c = ' ';
  return text.empty() ? "?" : text;
}

void reap() {
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

// Waits up to `limit` for every child to end, relaying output meanwhile.
bool awaitNoChildren(Relay& relay, std::chrono::steady_clock::duration limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    reap();
    if (children().empty()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    if (!relay.pump(std::chrono::milliseconds(50)))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Stops what the command left running; false when there was nothing.
bool stopLeftovers(Relay& relay) {
  if (awaitNoChildren(relay, kGrace)) return false;
  std::set<pid_t> named;
  // A stopped daemon's own children come to us in turn.
  for (int round = 0; round < 8; ++round) {
    const std::vector<pid_t> left = children();
    if (left.empty()) break;
    for (const pid_t pid : left) {
      if (named.insert(pid).second)
        say("left running after the test ended, stopped: " + std::to_string(pid) + " " +
            commandLine(pid));
      ::kill(pid, SIGTERM);
    }
    if (awaitNoChildren(relay, kAfterTerm)) continue;
    for (const pid_t pid : children()) ::kill(pid, SIGKILL);
    awaitNoChildren(relay, kAfterTerm);
  }
  return true;
}

int removeEntry(const char* path, const struct stat*, int, FTW*) {
  ::remove(path);
  return 0;
}

std::string makePrivateFolders() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quor-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) return {};
  const std::string root = pattern;
  const std::string home = root + "/home";
  struct Folder {
    const char* variable;
    std::string path;
  };
  const std::vector<Folder> folders = {{"HOME", home},
                                       {"XDG_CONFIG_HOME", home + "/.config"},
                                       {"XDG_DATA_HOME", home + "/.local/share"},
                                       {"XDG_STATE_HOME", home + "/.local/state"},
                                       {"XDG_CACHE_HOME", home + "/.cache"},
                                       {"XDG_RUNTIME_DIR", root + "/run"}};
  ::mkdir(home.c_str(), 0700);
  ::mkdir((home + "/.local").c_str(), 0700);
  for (const Folder& folder : folders) {
    ::mkdir(folder.path.c_str(), 0700);
    ::setenv(folder.variable, folder.path.c_str(), 1);
  }
  // A socket nobody listens on, in a folder nobody else may write: connecting fails at once.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root + "/run/no-session-bus").c_str(), 1);
  for (const char* name :
       {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "AT_SPI_BUS_ADDRESS", "DBUS_STARTER_ADDRESS",
        "DBUS_STARTER_BUS_TYPE", "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK", "PULSE_SERVER",
        "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR", "XDG_SESSION_TYPE"})
    ::unsetenv(name);
  return root;
}

int usage() {
  std::fprintf(stderr, "usage: quor_test_launcher [--skip-line REGEX] -- COMMAND [ARG...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // When the test began, on the machine's monotonic clock: CTest's timeout counts from here, and
  // a test that cuts its waits to that timeout needs to know.
  ::setenv("QUOR_TEST_STARTED_NS",
           std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count())
               .c_str(),
           1);
  std::optional<std::regex> skipLine;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string arg = argv[first];
    if (arg == "--") {
      ++first;
      break;
    }
    if (arg == "--skip-line" && first + 1 < argc) {
      skipLine.emplace(argv[++first]);
      continue;
    }
    return usage();
  }
  if (first >= argc) return usage();

  const std::string root = makePrivateFolders();
  if (root.empty()) {
    say(std::string("cannot make the test's private folders: ") + std::strerror(errno));
    return 1;
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);

  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) {
    say(std::string("pipe: ") + std::strerror(errno));
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = forward;
  ::sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);

  command = ::fork();
  if (command < 0) {
    say(std::string("fork: ") + std::strerror(errno));
    return 1;
  }
  if (command == 0) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
    // One stream for both, as CTest keeps them, in the order they were written.
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(output[1], STDERR_FILENO);
    ::execvp(argv[first], argv + first);
    std::fprintf(stderr, "quor_test_launcher: cannot run %s: %s\n", argv[first],
                 std::strerror(errno));
    ::_exit(127);
  }
  ::close(output[1]);

  Relay relay(output[0], std::move(skipLine));
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(command, &status, WNOHANG);
    if (ended == command) break;
    if (!relay.pump(std::chrono::milliseconds(100)))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  command = -1;
  const bool leftovers = stopLeftovers(relay);
  // Whatever still holds the output is gone now; what it wrote comes last.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (relay.pump(std::chrono::milliseconds(100)) && std::chrono::steady_clock::now() < until) {
  }
  relay.finish();
  ::nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);

  int code = 0;
  if (WIFSIGNALED(status)) {
    say("the test ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
        strsignal(WTERMSIG(status)) + ")");
    code = 128 + WTERMSIG(status);
  } else {
    code = WEXITSTATUS(status);
  }
  if (code == kSkipped) {
    say("the test itself exited " + std::to_string(kSkipped) +
        ", which only a printed skip line may mean");
    code = 1;
  }
  if (leftovers) {
    say("the test left processes running");
    if (code == 0) code = 1;
  }
  if (code == 0 && relay.sawSkipLine()) code = kSkipped;
  if (forwarded && code == 0) code = 128 + forwarded;
  return code;
}
