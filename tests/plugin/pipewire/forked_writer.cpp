// A writer that is not, or is no longer, the process its connection names: it connects to
// PipeWire and forks; the parent execs PROGRAM, and the child plays a tone into TARGET over the
// inherited connection. The connection's process then runs PROGRAM.
//  - "after": the parent execs once the server has seen the connection;
//  - "before-and-after": as "after", and the child also plays the tone once before the exec;
//  - "silent": the connection stays unused for a second, then the parent execs, and only then
//    does the child say anything on it.
//   quor_virtualmic_forked_writer after|before-and-after|silent APPLICATION_ID TARGET FREQUENCY
//                                 AMPLITUDE SECONDS PROGRAM [ARGS]

#include "tests/plugin/pipewire/tone_stream.h"

#include "tests/plugin/pipewire/server_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using quor::testing::connectToServer;

struct Sync {
  pw_main_loop* loop = nullptr;
  int seq = 0;
};

// Until the server has answered: it has taken the connection and its process.
void roundTrip(pw_main_loop* loop, pw_core* core) {
  Sync sync{loop, 0};
  pw_core_events events{};
  events.version = PW_VERSION_CORE_EVENTS;
  events.done = [](void* data, uint32_t id, int seq) {
    auto* s = static_cast<Sync*>(data);
    if (id == PW_ID_CORE && seq == s->seq) pw_main_loop_quit(s->loop);
  };
  spa_hook listener{};
  pw_core_add_listener(core, &listener, &events, &sync);
  sync.seq = pw_core_sync(core, PW_ID_CORE, 0);
  pw_main_loop_run(loop);
  spa_hook_remove(&listener);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc < 8 || (mode != "after" && mode != "before-and-after" && mode != "silent")) {
    std::fprintf(stderr,
                 "usage: %s after|before-and-after|silent APPLICATION_ID TARGET FREQUENCY "
                 "AMPLITUDE SECONDS PROGRAM [ARGS]\n",
                 argv[0]);
    return 2;
  }
  const bool before = mode == "before-and-after";
  const bool silent = mode == "silent";
  ++argv;
  const int fd = connectToServer();
  if (fd < 0) {
    std::perror("cannot connect to PipeWire");
    return 1;
  }
  // The attack's own pause: the server has long taken the connection, but heard nothing on it.
  if (silent) std::this_thread::sleep_for(std::chrono::seconds(1));
  int seen[2];
  int execed[2];
  if (pipe2(seen, O_CLOEXEC) != 0 || pipe2(execed, O_CLOEXEC) != 0) return 1;
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child > 0) {
    close(seen[1]);
    close(execed[0]);
    char byte = 0;
    if (!silent && read(seen[0], &byte, 1) != 1) return 1;
    close(fd);
    execv(argv[6], argv + 6);  // closes `execed`, which tells the child
    std::perror("cannot run the program");
    return 127;
  }
  close(seen[0]);
  close(execed[1]);
  char ignored = 0;
  if (silent && read(execed[0], &ignored, 1) != 0) return 1;
  pw_init(nullptr, nullptr);
  pw_main_loop* loop = pw_main_loop_new(nullptr);
  pw_context* context = pw_context_new(pw_main_loop_get_loop(loop), nullptr, 0);
  pw_core* core = pw_context_connect_fd(
      context, fd,
      pw_properties_new(PW_KEY_APP_ID, argv[1], PW_KEY_APP_NAME, "forked writer", nullptr), 0);
  if (core == nullptr) return 1;
  roundTrip(loop, core);
  if (before)
    quor::test::playTone(loop, core, argv[2], std::atof(argv[3]), std::atof(argv[4]),
                         std::atof(argv[5]));
  if (!silent) {
    const char byte = 1;
    if (write(seen[1], &byte, 1) != 1) return 1;
    if (read(execed[0], &ignored, 1) != 0) return 1;  // end of file: the parent runs the program
  }
  quor::test::playTone(loop, core, argv[2], std::atof(argv[3]), std::atof(argv[4]),
                       std::atof(argv[5]));
  pw_core_disconnect(core);
  pw_context_destroy(context);
  pw_main_loop_destroy(loop);
  return 0;
}
