// A writer that is not PROGRAM though its connection's exe link names PROGRAM's very file. A child
// enters a user namespace of its own (no other namespace), where it may change its memory map as
// a checkpoint-restore tool does: it puts anonymous copies in place of its own executable's
// mappings, points its exe link at PROGRAM with PR_SET_MM_MAP, connects to PipeWire, hands the
// connection to us over SCM_RIGHTS and stays alive until we are done. We check from outside that
// its exe link is PROGRAM's file and its user namespace not ours, then play a tone on it.
//   quor_virtualmic_relabelled_writer PROGRAM APPLICATION_ID TARGET FREQUENCY AMPLITUDE SECONDS
//                                     OPEN_TARGET
//   quor_virtualmic_relabelled_writer PROGRAM     (relabels only, and prints "relabelled")
// Before the tone, half a second of silence goes to OPEN_TARGET, a node any client may play into,
// on the same connection: "relabelled, streaming" says that stream ran, so the connection plays,
// and silence heard from TARGET is TARGET's refusal ("relabelled, never streaming" otherwise).
// Where the kernel refuses a step, prints "skip: " and why, and exits 77.

#include "tests/plugin/pipewire/tone_stream.h"

#include "tests/plugin/pipewire/server_socket.h"

#include <fcntl.h>
#include <linux/prctl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSkip = 77;

using quor::testing::connectToServer;

// What the child tells us: "ok", "skip: ..." or "error: ...", with the connection when it has one.
void report(int channel, const std::string& text, int fd = -1) {
  iovec data{.iov_base = const_cast<char*>(text.data()), .iov_len = text.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  if (fd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
  }
  (void)sendmsg(channel, &message, 0);
}

std::string receive(int channel, int& fd) {
  char text[512] = {};
  iovec data{.iov_base = text, .iov_len = sizeof(text) - 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof(control);
  fd = -1;
  const ssize_t n = recvmsg(channel, &message, MSG_CMSG_CLOEXEC);
  if (n <= 0) return "error: the child said nothing";
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header))
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
      std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
  return {text, size_t(n)};
}

std::string failed(const char* prefix, const char* step) {
  return std::string(prefix) + step + ": " + std::strerror(errno);
}

// Puts an anonymous copy, with the same contents and protection, in place of each mapping of our
// own executable: the kernel changes the exe link only of a process that no longer maps it.
// Each copy replaces its original in one call, so the code running here is never unmapped.
std::string forgetOwnExecutable() {
  struct stat self = {};
  if (stat("/proc/self/exe", &self) != 0) return failed("error: ", "stat /proc/self/exe");
  struct Region {
    unsigned long start = 0, end = 0;
    int protection = PROT_NONE;
  };
  std::vector<Region> regions;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream in(line);
    std::string range, permissions, offset, device;
    unsigned long inode = 0;
    in >> range >> permissions >> offset >> device >> inode;
    unsigned major = 0, minor = 0;
    Region r;
    if (inode != self.st_ino || std::sscanf(device.c_str(), "%x:%x", &major, &minor) != 2 ||
        makedev(major, minor) != self.st_dev ||
        std::sscanf(range.c_str(), "%lx-%lx", &r.start, &r.end) != 2 || permissions.size() < 3)
      continue;
    r.protection = (permissions[0] == 'r' ? PROT_READ : 0) |
                   (permissions[1] == 'w' ? PROT_WRITE : 0) |
                   (permissions[2] == 'x' ? PROT_EXEC : 0);
    regions.push_back(r);
  }
  if (regions.empty()) return "error: no mapping of our own executable";
  for (const Region& r : regions) {
    const size_t size = r.end - r.start;
    void* copy = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy == MAP_FAILED) return failed("error: ", "mmap");
    if ((r.protection & PROT_READ) != 0) std::memcpy(copy, reinterpret_cast<void*>(r.start), size);
    if (mprotect(copy, size, r.protection) != 0) return failed("error: ", "mprotect");
    if (mremap(copy, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, reinterpret_cast<void*>(r.start)) ==
        MAP_FAILED)
      return failed("skip: ", "mremap over our own executable");
  }
  return {};
}

// Points our exe link at `program`, keeping the rest of the memory map as it is.
std::string setExeLink(const char* program) {
  const int exe = open(program, O_RDONLY | O_CLOEXEC);
  if (exe < 0) return failed("error: open ", program);
  std::ifstream file("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Fields from the third on, after the command name in parentheses.
  std::istringstream in(stat.substr(stat.rfind(')') + 2));
  std::vector<unsigned long long> fields(3, 0);
  for (std::string word; in >> word;) fields.push_back(std::strtoull(word.c_str(), nullptr, 10));
  if (fields.size() <= 51) return "error: /proc/self/stat is short";
  prctl_mm_map map{};
  map.start_code = fields[26];
  map.end_code = fields[27];
  map.start_stack = fields[28];
  map.start_data = fields[45];
  map.end_data = fields[46];
  map.start_brk = fields[47];
  map.brk = reinterpret_cast<unsigned long long>(sbrk(0));
  map.arg_start = fields[48];
  map.arg_end = fields[49];
  map.env_start = fields[50];
  map.env_end = fields[51];
  map.exe_fd = unsigned(exe);
  if (prctl(PR_SET_MM, PR_SET_MM_MAP, &map, sizeof(map), 0) != 0)
    return failed("skip: ", "prctl(PR_SET_MM_MAP) with the program as exe_fd");
  close(exe);
  return {};
}

[[noreturn]] void child(int channel, const char* program, bool connectToo) {
  std::string why;
  if (unshare(CLONE_NEWUSER) != 0)
    why = failed("skip: ", "unshare(CLONE_NEWUSER)");
  else if (why = forgetOwnExecutable(); why.empty())
    why = setExeLink(program);
  int fd = -1;
  if (why.empty() && connectToo && (fd = connectToServer()) < 0)
    why = failed("error: ", "connect to PipeWire");
  report(channel, why.empty() ? "ok" : why, fd);
  if (fd >= 0) close(fd);
  char byte = 0;
  (void)read(channel, &byte, 1);  // until the parent is done
  std::_Exit(0);
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What /proc shows of the child from here, as the server sees it: PROGRAM's file, and a user
// namespace that is not ours.
std::string seenFromOutside(pid_t pid, const char* program) {
  const std::string proc = "/proc/" + std::to_string(pid);
  struct stat exe = {}, allowed = {}, theirs = {}, ours = {};
  if (stat((proc + "/exe").c_str(), &exe) != 0 || stat(program, &allowed) != 0 ||
      stat((proc + "/ns/user").c_str(), &theirs) != 0 || stat("/proc/self/ns/user", &ours) != 0)
    return failed("error: ", "stat the child");
  if (!sameFile(exe, allowed)) return "error: the child's exe link is not the program's file";
  if (sameFile(theirs, ours)) return "error: the child is in our user namespace";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 8) {
    std::fprintf(stderr,
                 "usage: %s PROGRAM [APPLICATION_ID TARGET FREQUENCY AMPLITUDE SECONDS "
                 "OPEN_TARGET]\n",
                 argv[0]);
    return 2;
  }
  const char* program = argv[1];
  const bool play = argc == 8;
  int channel[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0) return 1;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    close(channel[0]);
    child(channel[1], program, play);
  }
  close(channel[1]);
  int fd = -1;
  std::string why = receive(channel[0], fd);
  if (why == "ok") why = seenFromOutside(pid, program);
  int status = why.empty() ? 0 : why.starts_with("skip: ") ? kSkip : 1;
  bool streamed = false;
  if (status == 0 && play) {
    pw_init(nullptr, nullptr);
    pw_main_loop* loop = pw_main_loop_new(nullptr);
    pw_context* context = pw_context_new(pw_main_loop_get_loop(loop), nullptr, 0);
    pw_core* core = pw_context_connect_fd(
        context, fd,
        pw_properties_new(PW_KEY_APP_ID, argv[2], PW_KEY_APP_NAME, "relabelled writer", nullptr),
        0);
    if (core == nullptr) {
      why = failed("error: ", "pw_context_connect_fd");
      status = 1;
    } else {
      streamed = quor::test::playTone(loop, core, argv[7], 440, 0, 0.5);
      quor::test::playTone(loop, core, argv[3], std::atof(argv[4]), std::atof(argv[5]),
                           std::atof(argv[6]));
      pw_core_disconnect(core);
    }
    pw_context_destroy(context);
    pw_main_loop_destroy(loop);
  } else if (fd >= 0) {
    close(fd);
  }
  close(channel[0]);  // lets the child go
  waitpid(pid, nullptr, 0);
  if (!why.empty())
    std::printf("%s\n", why.c_str());
  else if (play)
    std::printf("relabelled, %s\n", streamed ? "streaming" : "never streaming");
  else
    std::printf("relabelled\n");
  return status;
}
