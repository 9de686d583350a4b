/* QuorTranslate virtual microphone
 *
 * Hosts the virtual-microphone plug-in inside the PipeWire daemon. Publishes two nodes:
 *
 *  - "io.quortech.translate.virtualmic", an Audio/Source that meeting applications record as
 *    their microphone, carrying the device UID and the model UID (with the driver version) as
 *    quor.virtualmic.uid and quor.virtualmic.model-uid; its session priority is 0;
 *  - "io.quortech.translate.virtualmic.sink", the device's output side, which the application
 *    plays into (by target.object). Its class, Audio/Sink/Internal, is one the session manager
 *    never makes a default, so nobody else's sound is routed into it.
 *
 * Output is accepted only from the application: the process that made the writer's
 * connection (the socket's peer credentials, which the server records as pipewire.sec.pid) must
 * run the allowed binary's own file (device and inode, not its path) in the daemon's user and mount
 * namespaces and root and under the daemon's user, both when the daemon accepted the connection,
 * before anything on it was read, and at each of its links, and the client's application.id must
 * be one the plug-in accepts. Links into the output side from anyone else are destroyed before
 * their audio is mixed in. Both nodes run in one group, so the plug-in sees one clock. The source
 * is not scheduled on its own: the output side, once it has written its cycle, has it read the same
 * sample times, so a recorder gets in each cycle what the writers played in it.
 *
 * Options (module arguments):
 *
 *  - quor.virtualmic.allowed-binary = <path>: the executable that may write (defaults to the
 *    installed application).
 *
 * Example, in a pipewire.conf.d fragment:
 *
 *   context.modules = [
 *     { name = libpipewire-module-quor-virtualmic
 *       args = { quor.virtualmic.allowed-binary = /usr/bin/quortranslate } }
 *   ]
 */

#include "plugin/kit/kit.h"
#include "plugin/quor_virtualmic_entry.h"
#include "plugin/virtualmic_contract.h"

#include <pipewire/impl.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/utils/result.h>
#include <spa/utils/string.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#ifndef QUOR_VIRTUALMIC_DEFAULT_BINARY
#define QUOR_VIRTUALMIC_DEFAULT_BINARY "/usr/bin/quortranslate"
#endif

#define NAME "quor-virtualmic"

// Linux 6.5 and later hand out the connecting process itself, not only its number.
#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

PW_LOG_TOPIC_STATIC(mod_topic, "mod." NAME);
#define PW_LOG_TOPIC_DEFAULT mod_topic

namespace {

namespace kit = quor::kit;
namespace vm = quor::virtualmic;

constexpr char kAllowedBinaryKey[] = "quor.virtualmic.allowed-binary";
constexpr char kSinkName[] = "io.quortech.translate.virtualmic.sink";
constexpr char kUIDKey[] = "quor.virtualmic.uid";
constexpr char kModelUIDKey[] = "quor.virtualmic.model-uid";

const spa_dict_item module_props[] = {
    {PW_KEY_MODULE_AUTHOR, vm::kManufacturer},
    {PW_KEY_MODULE_DESCRIPTION, "QuorTranslate virtual microphone"},
    {PW_KEY_MODULE_USAGE, "[ quor.virtualmic.allowed-binary=<path> ]"},
    {PW_KEY_MODULE_VERSION, "1"},
};

/* A process as the plug-in first saw it. While its pidfd shows it alive, /proc/<pid> is that
 * process and not another one given the same number. */
struct process {
  pid_t pid = 0;
  int pidfd = -1;
  process(pid_t p, int fd) : pid(p), pidfd(fd) {}
  process(const process&) = delete;
  process& operator=(const process&) = delete;
  ~process() {
    if (pidfd >= 0) close(pidfd);
  }
};

/* A connection the daemon accepted, as the plug-in saw it before anything on it was read: the
 * process that connected it, and whether that process then ran the allowed program. */
struct accepted_socket {
  std::shared_ptr<const process> peer;
  bool trusted = false;
};

/* A connection the plug-in knows: whether its process passed when the daemon accepted it and
 * when it registered, the process it is judged by from then on, and, from its first link into the
 * output side, the plug-in's client for it. */
struct connection {
  bool trusted_at_connect = false;
  std::shared_ptr<const process> peer;
  std::shared_ptr<kit::Client> client;
};

struct impl {
  pw_context* context = nullptr;
  pw_impl_module* module = nullptr;
  spa_hook module_listener{};
  spa_hook context_listener{};

  pw_core* core = nullptr;
  spa_hook core_proxy_listener{};
  spa_hook core_listener{};
  bool do_disconnect = false;

  pw_loop* data_loop = nullptr;
  std::string allowed_binary;
  // The daemon's own user and mount namespaces and root, which a writer must share.
  bool own_namespace_known = false;
  struct stat own_user_namespace {};
  struct stat own_mount_namespace {};
  struct stat own_root {};

  // The daemon's listening sockets, as found when the module was loaded, and their addresses.
  std::vector<pollfd> listeners;
  std::set<std::string> listener_addresses;
  // The daemon's accepted connections, by the inode of its end of the socket.
  std::map<ino_t, accepted_socket> accepted;
  // A listener had a connection waiting when the loop woke: the daemon accepts it in this round.
  bool accept_pending = false;
  spa_hook loop_hook{};

  kit::Device* device = nullptr;
  // Readers are served alike; the plug-in never looks at who reads.
  std::shared_ptr<kit::Client> reader;
  // Connections known to the plug-in, by PipeWire client id.
  std::map<uint32_t, connection> connections;
  // Accepted links into the output side: link id -> writing client id.
  std::map<uint32_t, uint32_t> writer_links;

  pw_stream* source = nullptr;
  spa_hook source_listener{};
  spa_io_position* source_position = nullptr;
  bool source_running = false;

  pw_stream* sink = nullptr;
  spa_hook sink_listener{};
  spa_io_position* sink_position = nullptr;
  bool sink_running = false;

  // Links from refused writers, destroyed from the main loop; while any is pending the output
  // side's audio is dropped, so none of theirs gets in.
  spa_source* reaper = nullptr;
  std::vector<uint32_t> doomed_links;
  std::atomic<int> refused_pending{0};

  // Data thread only: the client whose output the output side's mix is handed over as.
  std::shared_ptr<kit::Client> rt_writer;
};

/* Sample times of the cycle at 48 kHz, from the driver's clock. */
double sample_time(const spa_io_position* position) {
  if (position == nullptr) return 0;
  const uint32_t rate = position->clock.rate.denom;
  const double t = double(position->clock.position);
  return rate == 0 || rate == vm::kSampleRate ? t : t * vm::kSampleRate / rate;
}

/* Real-time. Writes the cycle's mix, then runs the source on the same cycle. */
void sink_process(void* data) {
  auto* impl = static_cast<struct impl*>(data);
  if (pw_buffer* b = pw_stream_dequeue_buffer(impl->sink); b != nullptr) {
    spa_data& d = b->buffer->datas[0];
    if (d.data != nullptr && d.chunk != nullptr && impl->rt_writer &&
        impl->refused_pending.load(std::memory_order_acquire) == 0) {
      const uint32_t offset = SPA_MIN(d.chunk->offset, d.maxsize);
      const uint32_t size = SPA_MIN(d.chunk->size, d.maxsize - offset);
      auto* frames = SPA_PTROFF(d.data, offset, float);
      impl->device->WriteOutput(impl->rt_writer, sample_time(impl->sink_position), frames,
                                size / (vm::kChannelCount * sizeof(float)), vm::kChannelCount);
    }
    pw_stream_queue_buffer(impl->sink, b);
  }
  // Also without a buffer: the readers are served silence rather than nothing.
  if (impl->source != nullptr) pw_stream_trigger_process(impl->source);
}

/* Real-time, called from sink_process: reads the sample times the output side just wrote. */
void source_process(void* data) {
  auto* impl = static_cast<struct impl*>(data);
  pw_buffer* b = pw_stream_dequeue_buffer(impl->source);
  if (b == nullptr) return;
  spa_data& d = b->buffer->datas[0];
  if (d.data == nullptr) {
    pw_stream_queue_buffer(impl->source, b);
    return;
  }
  constexpr uint32_t stride = vm::kChannelCount * sizeof(float);
  uint32_t frames = d.maxsize / stride;
  if (b->requested != 0)
    frames = SPA_MIN(frames, uint32_t(b->requested));
  else if (impl->source_position != nullptr)
    frames = SPA_MIN(frames, uint32_t(impl->source_position->clock.duration));
  const double t = sample_time(impl->source_position);
  impl->device->ReadInput(impl->reader, t, static_cast<float*>(d.data), frames);
  d.chunk->offset = 0;
  d.chunk->stride = stride;
  d.chunk->size = frames * stride;
  pw_stream_queue_buffer(impl->source, b);
}

/* Control work that must not overlap a cycle runs on the data loop. */
template <typename F>
void on_data_loop(struct impl* impl, F&& f) {
  auto call = [](spa_loop*, bool, uint32_t, const void*, size_t, void* user) -> int {
    (*static_cast<F*>(user))();
    return 0;
  };
  pw_loop_invoke(impl->data_loop, call, SPA_ID_INVALID, nullptr, 0, true, &f);
}

void update_io(struct impl* impl, bool& running, bool now) {
  if (running == now) return;
  running = now;
  on_data_loop(impl, [&] {
    if (now)
      impl->device->StartIO();
    else
      impl->device->StopIO();
  });
}

void source_io_changed(void* data, uint32_t id, void* area, uint32_t size) {
  auto* impl = static_cast<struct impl*>(data);
  if (id == SPA_IO_Position)
    impl->source_position =
        size >= sizeof(spa_io_position) ? static_cast<spa_io_position*>(area) : nullptr;
}

void sink_io_changed(void* data, uint32_t id, void* area, uint32_t size) {
  auto* impl = static_cast<struct impl*>(data);
  if (id == SPA_IO_Position)
    impl->sink_position =
        size >= sizeof(spa_io_position) ? static_cast<spa_io_position*>(area) : nullptr;
}

void source_state_changed(void* data, pw_stream_state, pw_stream_state state, const char* error) {
  auto* impl = static_cast<struct impl*>(data);
  if (state == PW_STREAM_STATE_ERROR) pw_log_warn("source error: %s", error);
  update_io(impl, impl->source_running, state == PW_STREAM_STATE_STREAMING);
}

void sink_state_changed(void* data, pw_stream_state, pw_stream_state state, const char* error) {
  auto* impl = static_cast<struct impl*>(data);
  if (state == PW_STREAM_STATE_ERROR) pw_log_warn("sink error: %s", error);
  update_io(impl, impl->sink_running, state == PW_STREAM_STATE_STREAMING);
}

void source_destroy(void* data) {
  auto* impl = static_cast<struct impl*>(data);
  spa_hook_remove(&impl->source_listener);
  impl->source = nullptr;
}

void sink_destroy(void* data) {
  auto* impl = static_cast<struct impl*>(data);
  spa_hook_remove(&impl->sink_listener);
  impl->sink = nullptr;
}

const pw_stream_events source_events = {
    .version = PW_VERSION_STREAM_EVENTS,
    .destroy = source_destroy,
    .state_changed = source_state_changed,
    .control_info = nullptr,
    .io_changed = source_io_changed,
    .param_changed = nullptr,
    .add_buffer = nullptr,
    .remove_buffer = nullptr,
    .process = source_process,
    .drained = nullptr,
    .command = nullptr,
    .trigger_done = nullptr,
};

const pw_stream_events sink_events = {
    .version = PW_VERSION_STREAM_EVENTS,
    .destroy = sink_destroy,
    .state_changed = sink_state_changed,
    .control_info = nullptr,
    .io_changed = sink_io_changed,
    .param_changed = nullptr,
    .add_buffer = nullptr,
    .remove_buffer = nullptr,
    .process = sink_process,
    .drained = nullptr,
    .command = nullptr,
    .trigger_done = nullptr,
};

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/* Whether all four of the process's user ids (real, effective, saved, file system) are ours. */
bool runs_as(int proc_dir, uid_t uid) {
  const int fd = openat(proc_dir, "status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string status;
  char buffer[1024];
  for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) > 0;) status.append(buffer, size_t(n));
  close(fd);
  const size_t at = status.find("\nUid:");
  if (at == std::string::npos) return false;
  const char* p = status.c_str() + at + 5;
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(p, &end, 10);
    if (end == p || errno != 0 || value != uid) return false;
    p = end;
  }
  return true;
}

bool alive(const process& p) {
  pollfd exited{.fd = p.pidfd, .events = POLLIN, .revents = 0};
  return p.pidfd >= 0 && poll(&exited, 1, 0) == 0;
}

/* Why the process may not write, or nullptr when it may: it must run the allowed program's very
 * file (a path naming it is not enough: another mount namespace can put any file there), be in our
 * user namespace (in one of its own, a process may point its exe link at any program, with
 * PR_SET_MM_MAP), see the file system as we do, and be of our user. Every answer comes through one
 * handle on the process, opened while its pidfd showed it alive, so a pid taken over meanwhile
 * answers none. */
const char* refusal(const struct impl* impl, const process& peer) {
  if (!impl->own_namespace_known) return "our own namespace is unknown";
  const std::string path = "/proc/" + std::to_string(peer.pid);
  const int dir = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return "process gone";
  struct stat exe = {};
  struct stat allowed = {};
  struct stat user = {};
  struct stat mnt = {};
  struct stat root = {};
  const char* why = nullptr;
  // The user namespace after the exe link: no process gets back into a namespace it left, so one
  // in ours now was in it when its link was read, and had not set the link itself.
  if (!alive(peer))
    why = "process gone";
  else if (fstatat(dir, "exe", &exe, 0) != 0 || fstatat(dir, "ns/user", &user, 0) != 0 ||
           fstatat(dir, "ns/mnt", &mnt, 0) != 0 || fstatat(dir, "root", &root, 0) != 0)
    why = "process not readable";
  else if (!same_file(user, impl->own_user_namespace))
    why = "another user namespace";
  else if (!same_file(mnt, impl->own_mount_namespace) || !same_file(root, impl->own_root))
    why = "another mount namespace or root";
  else if (stat(impl->allowed_binary.c_str(), &allowed) != 0 || !same_file(exe, allowed))
    why = "another program";
  else if (!runs_as(dir, geteuid()))
    why = "another user";
  close(dir);
  return why;
}

/* A socket's own address, as bytes (an abstract name may hold zeros). */
std::string socket_address(int fd) {
  sockaddr_un address{};
  socklen_t length = sizeof(address);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      address.sun_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path))
    return {};
  return {address.sun_path, length - offsetof(sockaddr_un, sun_path)};
}

int socket_option(int fd, int option) {
  int value = -1;
  socklen_t length = sizeof(value);
  return getsockopt(fd, SOL_SOCKET, option, &value, &length) == 0 ? value : -1;
}

/* Calls `f(fd, stat)` for each of the daemon's open sockets. */
template <typename F>
void for_each_own_socket(F&& f) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) {
    pw_log_warn("can't list our own files: %s", spa_strerror(-errno));
    return;
  }
  for (dirent* entry; (entry = readdir(dir)) != nullptr;) {
    int fd = -1;
    if (!spa_atoi32(entry->d_name, &fd, 10) || fd == dirfd(dir)) continue;
    struct stat st = {};
    if (fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) f(fd, st);
  }
  closedir(dir);
}

/* Where the daemon takes connections. Those it makes later are not watched, so nobody who comes
 * through them may write. */
void find_listeners(struct impl* impl) {
  for_each_own_socket([impl](int fd, const struct stat&) {
    if (socket_option(fd, SO_DOMAIN) != AF_UNIX || socket_option(fd, SO_ACCEPTCONN) != 1) return;
    std::string address = socket_address(fd);
    if (address.empty()) return;
    impl->listeners.push_back({.fd = fd, .events = POLLIN, .revents = 0});
    impl->listener_addresses.insert(std::move(address));
  });
  if (impl->listeners.empty()) pw_log_warn("no listening socket found: nobody may write");
}

/* Judges the process that connected an accepted socket, as it is now. */
accepted_socket judge_accepted(const struct impl* impl, int fd) {
  accepted_socket judged;
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0)
    return judged;
  // The connecting process itself where the kernel can give it, else whoever has its number now.
  int pidfd = -1;
  length = sizeof(pidfd);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &length) != 0) {
    pidfd = -1;
    // Through the system call: glibc 2.36 declares its wrapper without C linkage.
    if (errno == ENOPROTOOPT) pidfd = int(syscall(SYS_pidfd_open, credentials.pid, 0));
  }
  judged.peer = std::make_shared<const process>(credentials.pid, pidfd);
  const char* why = credentials.uid != geteuid() ? "another user" : refusal(impl, *judged.peer);
  judged.trusted = why == nullptr;
  if (why != nullptr)
    pw_log_debug("connection from pid %d may only read: %s", credentials.pid, why);
  return judged;
}

/* Takes note of the connections the daemon accepted since the last look, and forgets those it
 * closed. Called before the daemon reads anything from a new connection: each is judged as the
 * process that connected it is when it was accepted. */
void scan_accepted(struct impl* impl) {
  std::set<ino_t> open;
  for_each_own_socket([impl, &open](int fd, const struct stat& st) {
    if (impl->accepted.contains(st.st_ino)) {
      open.insert(st.st_ino);
      return;
    }
    if (socket_option(fd, SO_ACCEPTCONN) != 0 ||
        !impl->listener_addresses.contains(socket_address(fd)))
      return;
    open.insert(st.st_ino);
    impl->accepted.emplace(st.st_ino, judge_accepted(impl, fd));
  });
  std::erase_if(impl->accepted, [&open](const auto& entry) { return !open.contains(entry.first); });
}

/* Runs after the loop has waited, before it dispatches: a connection waiting now is accepted in
 * this round, and none of its messages is read before the next one. */
void loop_after(void* data) {
  auto* impl = static_cast<struct impl*>(data);
  if (impl->listeners.empty() || impl->accept_pending) return;
  for (pollfd& listener : impl->listeners) listener.revents = 0;
  if (poll(impl->listeners.data(), impl->listeners.size(), 0) <= 0) return;
  for (const pollfd& listener : impl->listeners)
    if ((listener.revents & POLLIN) != 0) impl->accept_pending = true;
}

/* Runs before the loop waits again, so after the round that accepted. */
void loop_before(void* data) {
  auto* impl = static_cast<struct impl*>(data);
  if (!impl->accept_pending) return;
  impl->accept_pending = false;
  scan_accepted(impl);
}

const spa_loop_control_hooks loop_hooks = {
    .version = SPA_VERSION_LOOP_CONTROL_HOOKS,
    .before = loop_before,
    .after = loop_after,
};

/* The server's word on who connected: the socket's peer credentials, which no client can change. */
const char* credential_refusal(const pw_properties* props, int32_t& pid) {
  pid = 0;
  const char* text = props ? pw_properties_get(props, PW_KEY_SEC_PID) : nullptr;
  int32_t value = 0;
  if (text == nullptr || !spa_atoi32(text, &value, 10) || value <= 0) return "no process";
  pid = value;
  uint32_t uid = 0;
  text = pw_properties_get(props, PW_KEY_SEC_UID);
  if (text == nullptr || !spa_atou32(text, &uid, 10) || uid != geteuid()) return "another user";
  return nullptr;
}

/* Why a registering connection may not write. Its socket is not known to the client object, so
 * every open connection its process made is looked at: each must have been the allowed program's
 * when accepted, and that process must still be alive and still pass. */
const char* registration_refusal(struct impl* impl, const pw_properties* props, int32_t& pid,
                                 std::shared_ptr<const process>& peer) {
  if (const char* why = credential_refusal(props, pid); why != nullptr) return why;
  scan_accepted(impl);
  for (const auto& [inode, socket] : impl->accepted) {
    if (!socket.peer || socket.peer->pid != pid) continue;
    if (!socket.trusted) return "refused when it connected";
    if (!alive(*socket.peer)) return "the process that connected has gone";
    peer = socket.peer;
  }
  if (!peer) return "its connection was not seen when it was accepted";
  return refusal(impl, *peer);
}

void connection_added(struct impl* impl, pw_global* global) {
  auto* client = static_cast<pw_impl_client*>(pw_global_get_object(global));
  const uint32_t id = pw_global_get_id(global);
  int32_t pid = 0;
  std::shared_ptr<const process> peer;
  const char* why = registration_refusal(impl, pw_impl_client_get_properties(client), pid, peer);
  if (why != nullptr) pw_log_info("client %u pid %d may only read: %s", id, pid, why);
  connection& known = impl->connections[id];
  known.trusted_at_connect = why == nullptr;
  if (known.trusted_at_connect) known.peer = std::move(peer);
}

/* The plug-in's client for a connection linking into the output side, or null when it may not
 * write. The process is identified again at every link: the one that connected must still be
 * alive and still run ours (a process that connects and then execs the allowed program leaves the
 * connection to whatever it forked, and one that execs another program is no longer ours). */
std::shared_ptr<kit::Client> writer_for(struct impl* impl, uint32_t client_id) {
  auto it = impl->connections.find(client_id);
  if (it == impl->connections.end() || !it->second.trusted_at_connect || !it->second.peer)
    return nullptr;
  pw_global* global = pw_context_find_global(impl->context, client_id);
  if (global == nullptr || !pw_global_is_type(global, PW_TYPE_INTERFACE_Client)) return nullptr;
  auto* client = static_cast<pw_impl_client*>(pw_global_get_object(global));
  const pw_properties* props = pw_impl_client_get_properties(client);
  connection& known = it->second;
  int32_t pid = 0;
  const char* why = credential_refusal(props, pid);
  if (why == nullptr) why = refusal(impl, *known.peer);
  if (why != nullptr) {
    pw_log_info("client %u pid %d may not write: %s", client_id, pid, why);
    return nullptr;
  }
  if (!known.client) {
    kit::ClientInfo info;
    info.clientId = client_id;
    info.processId = pid;
    if (const char* app_id = pw_properties_get(props, PW_KEY_APP_ID)) info.bundleId = app_id;
    known.client = impl->device->AddClient(info);
    pw_log_info("client %u pid %d id '%s' %s", client_id, pid, info.bundleId.c_str(),
                impl->device->AcceptsOutput(*known.client) ? "may write" : "may only read");
  }
  return impl->device->AcceptsOutput(*known.client) ? known.client : nullptr;
}

/* Hands the data thread the writer of the first accepted link, if any. */
void update_writer(struct impl* impl) {
  std::shared_ptr<kit::Client> writer;
  if (!impl->writer_links.empty()) {
    auto it = impl->connections.find(impl->writer_links.begin()->second);
    if (it != impl->connections.end()) writer = it->second.client;
  }
  on_data_loop(impl, [&] { std::swap(impl->rt_writer, writer); });
  // The previous writer, if dropped here, is freed on this thread.
}

void refuse_link(struct impl* impl, uint32_t link_id) {
  impl->doomed_links.push_back(link_id);
  impl->refused_pending.fetch_add(1, std::memory_order_release);
  pw_loop_signal_event(pw_context_get_main_loop(impl->context), impl->reaper);
}

void reap_links(void* data, uint64_t) {
  auto* impl = static_cast<struct impl*>(data);
  std::vector<uint32_t> doomed;
  doomed.swap(impl->doomed_links);
  for (const uint32_t id : doomed) {
    pw_global* global = pw_context_find_global(impl->context, id);
    if (global != nullptr && pw_global_is_type(global, PW_TYPE_INTERFACE_Link)) {
      pw_log_info("refusing link %u into the output side", id);
      pw_impl_link_destroy(static_cast<pw_impl_link*>(pw_global_get_object(global)));
    }
  }
  impl->refused_pending.fetch_sub(int(doomed.size()), std::memory_order_release);
}

void link_added(struct impl* impl, pw_global* global) {
  if (impl->sink == nullptr) return;
  auto* link = static_cast<pw_impl_link*>(pw_global_get_object(global));
  pw_impl_port* input = pw_impl_link_get_input(link);
  pw_impl_port* output = pw_impl_link_get_output(link);
  if (input == nullptr || output == nullptr) return;
  pw_impl_node* input_node = pw_impl_port_get_node(input);
  if (input_node == nullptr ||
      pw_global_get_id(pw_impl_node_get_global(input_node)) != pw_stream_get_node_id(impl->sink))
    return;
  const uint32_t link_id = pw_global_get_id(global);
  pw_impl_node* output_node = pw_impl_port_get_node(output);
  const pw_properties* props = output_node ? pw_impl_node_get_properties(output_node) : nullptr;
  // Set by the server for the client that made the node.
  const char* owner = props ? pw_properties_get(props, PW_KEY_CLIENT_ID) : nullptr;
  uint32_t client_id = 0;
  std::shared_ptr<kit::Client> client;
  if (owner != nullptr && spa_atou32(owner, &client_id, 10)) client = writer_for(impl, client_id);
  if (!client) {
    refuse_link(impl, link_id);
    return;
  }
  impl->writer_links.emplace(link_id, client_id);
  update_writer(impl);
}

void context_global_added(void* data, pw_global* global) {
  auto* impl = static_cast<struct impl*>(data);
  if (pw_global_is_type(global, PW_TYPE_INTERFACE_Link))
    link_added(impl, global);
  else if (pw_global_is_type(global, PW_TYPE_INTERFACE_Client))
    connection_added(impl, global);
}

void context_global_removed(void* data, pw_global* global) {
  auto* impl = static_cast<struct impl*>(data);
  const uint32_t id = pw_global_get_id(global);
  if (pw_global_is_type(global, PW_TYPE_INTERFACE_Link)) {
    if (impl->writer_links.erase(id) != 0) update_writer(impl);
  } else if (pw_global_is_type(global, PW_TYPE_INTERFACE_Client)) {
    auto it = impl->connections.find(id);
    if (it == impl->connections.end()) return;
    auto client = it->second.client;
    impl->connections.erase(it);
    if (!client) return;
    std::erase_if(impl->writer_links, [id](const auto& entry) { return entry.second == id; });
    update_writer(impl);
    impl->device->RemoveClient(client);
  }
}

const pw_context_events context_events = {
    .version = PW_VERSION_CONTEXT_EVENTS,
    .destroy = nullptr,
    .free = nullptr,
    .check_access = nullptr,
    .global_added = context_global_added,
    .global_removed = context_global_removed,
};

pw_properties* node_props(const char* name, const char* description, const char* media_class) {
  pw_properties* props = pw_properties_new(
      PW_KEY_NODE_NAME, name, PW_KEY_NODE_DESCRIPTION, description, PW_KEY_NODE_NICK,
      vm::kDeviceName, PW_KEY_MEDIA_CLASS, media_class, PW_KEY_NODE_GROUP, "quor-virtualmic",
      PW_KEY_NODE_VIRTUAL, "true", PW_KEY_PRIORITY_SESSION, "0", PW_KEY_DEVICE_VENDOR_NAME,
      vm::kManufacturer, kUIDKey, vm::kDeviceUID, kModelUIDKey, vm::kModelUID, PW_KEY_AUDIO_RATE,
      "48000", PW_KEY_AUDIO_CHANNELS, "2", SPA_KEY_AUDIO_POSITION, "[ FL FR ]", nullptr);
  return props;
}

int connect_stream(pw_stream* stream, pw_direction direction, pw_stream_flags extra) {
  uint8_t buffer[1024];
  spa_pod_builder builder{};
  spa_pod_builder_init(&builder, buffer, sizeof(buffer));
  spa_audio_info_raw info{};
  info.format = SPA_AUDIO_FORMAT_F32;
  info.rate = vm::kSampleRate;
  info.channels = vm::kChannelCount;
  info.position[0] = SPA_AUDIO_CHANNEL_FL;
  info.position[1] = SPA_AUDIO_CHANNEL_FR;
  const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
  return pw_stream_connect(stream, direction, PW_ID_ANY,
                           pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                           PW_STREAM_FLAG_RT_PROCESS | extra),
                           params, 1);
}

int setup_streams(struct impl* impl) {
  impl->source = pw_stream_new(impl->core, "QuorTranslate virtual microphone",
                               node_props(vm::kDeviceUID, vm::kDeviceName, "Audio/Source"));
  if (impl->source == nullptr) return -errno;
  pw_stream_add_listener(impl->source, &impl->source_listener, &source_events, impl);

  const std::string sink_description = std::string(vm::kDeviceName) + " (output)";
  impl->sink =
      pw_stream_new(impl->core, "QuorTranslate virtual microphone output",
                    node_props(kSinkName, sink_description.c_str(), "Audio/Sink/Internal"));
  if (impl->sink == nullptr) return -errno;
  pw_stream_add_listener(impl->sink, &impl->sink_listener, &sink_events, impl);

  // The source runs when the output side has run, never before it.
  int res = connect_stream(impl->source, PW_DIRECTION_OUTPUT, PW_STREAM_FLAG_TRIGGER);
  if (res < 0) return res;
  return connect_stream(impl->sink, PW_DIRECTION_INPUT, PW_STREAM_FLAG_NONE);
}

void core_error(void* data, uint32_t id, int seq, int res, const char* message) {
  auto* impl = static_cast<struct impl*>(data);
  pw_log_error("error id:%u seq:%d res:%d (%s): %s", id, seq, res, spa_strerror(res), message);
  if (id == PW_ID_CORE && res == -EPIPE) pw_impl_module_schedule_destroy(impl->module);
}

const pw_core_events core_events = {
    .version = PW_VERSION_CORE_EVENTS,
    .info = nullptr,
    .done = nullptr,
    .ping = nullptr,
    .error = core_error,
    .remove_id = nullptr,
    .bound_id = nullptr,
    .add_mem = nullptr,
    .remove_mem = nullptr,
};

void remove_hook(spa_hook& hook) {
  if (hook.link.next != nullptr) spa_hook_remove(&hook);
  hook = spa_hook{};
}

void core_destroy(void* data) {
  auto* impl = static_cast<struct impl*>(data);
  remove_hook(impl->core_listener);
  remove_hook(impl->core_proxy_listener);
  impl->core = nullptr;
  pw_impl_module_schedule_destroy(impl->module);
}

const pw_proxy_events core_proxy_events = {
    .version = PW_VERSION_PROXY_EVENTS,
    .destroy = core_destroy,
    .bound = nullptr,
    .removed = nullptr,
    .done = nullptr,
    .error = nullptr,
};

void impl_destroy(struct impl* impl) {
  remove_hook(impl->context_listener);
  remove_hook(impl->loop_hook);
  // The plug-in is a static of the daemon and outlives the module: stop our IO, so that a module
  // loaded again starts it from none (which resets the ring).
  update_io(impl, impl->source_running, false);
  update_io(impl, impl->sink_running, false);
  // The output side first: its cycle runs the source.
  if (impl->sink != nullptr) {
    remove_hook(impl->sink_listener);
    pw_stream_destroy(impl->sink);
    impl->sink = nullptr;
  }
  if (impl->source != nullptr) {
    remove_hook(impl->source_listener);
    pw_stream_destroy(impl->source);
  }
  if (impl->core != nullptr) {
    remove_hook(impl->core_listener);
    remove_hook(impl->core_proxy_listener);
    if (impl->do_disconnect) pw_core_disconnect(impl->core);
  }
  if (impl->reaper != nullptr)
    pw_loop_destroy_source(pw_context_get_main_loop(impl->context), impl->reaper);
  for (auto& [id, known] : impl->connections)
    if (known.client) impl->device->RemoveClient(known.client);
  delete impl;
}

void module_destroy(void* data) {
  auto* impl = static_cast<struct impl*>(data);
  remove_hook(impl->module_listener);
  impl_destroy(impl);
}

const pw_impl_module_events module_events = {
    .version = PW_VERSION_IMPL_MODULE_EVENTS,
    .destroy = module_destroy,
    .free = nullptr,
    .initialized = nullptr,
    .registered = nullptr,
};

}  // namespace

// PipeWire loads a module by this exact entry point name.
extern "C" SPA_EXPORT int pipewire__module_init(  // NOLINT(bugprone-reserved-identifier)
    pw_impl_module* module, const char* args) {
  PW_LOG_TOPIC_INIT(mod_topic);
  pw_context* context = pw_impl_module_get_context(module);

  void* reference = QuorVirtualMicEntryPoint(nullptr, &kit::kAudioServerPlugInTypeUuid);
  if (reference == nullptr) return -ENOENT;
  const auto& devices = kit::Driver::FromReference(reference)->GetPlugin().GetDevices();
  if (devices.empty()) return -ENOENT;

  auto* impl = new (std::nothrow) struct impl;
  if (impl == nullptr) return -ENOMEM;
  impl->module = module;
  impl->context = context;
  impl->device = devices.front().get();
  impl->reader = impl->device->AddClient({.clientId = 0, .processId = getpid(), .bundleId = ""});
  impl->data_loop = pw_data_loop_get_loop(pw_context_get_data_loop(context));

  pw_properties* props = pw_properties_new_string(args != nullptr ? args : "");
  const char* allowed = props ? pw_properties_get(props, kAllowedBinaryKey) : nullptr;
  impl->allowed_binary = allowed != nullptr ? allowed : QUOR_VIRTUALMIC_DEFAULT_BINARY;
  pw_properties_free(props);
  pw_log_info("writers must run %s", impl->allowed_binary.c_str());
  impl->own_namespace_known = stat("/proc/self/ns/user", &impl->own_user_namespace) == 0 &&
                              stat("/proc/self/ns/mnt", &impl->own_mount_namespace) == 0 &&
                              stat("/proc/self/root", &impl->own_root) == 0;
  if (!impl->own_namespace_known) pw_log_warn("own namespaces unknown: nobody may write");

  impl->reaper = pw_loop_add_event(pw_context_get_main_loop(context), reap_links, impl);
  pw_context_add_listener(context, &impl->context_listener, &context_events, impl);
  // Connections made before the module was loaded are taken as they are now.
  find_listeners(impl);
  scan_accepted(impl);
  pw_loop_add_hook(pw_context_get_main_loop(context), &impl->loop_hook, &loop_hooks, impl);
  pw_context_for_each_global(
      context,
      [](void* data, pw_global* global) {
        if (pw_global_is_type(global, PW_TYPE_INTERFACE_Client))
          connection_added(static_cast<struct impl*>(data), global);
        return 0;
      },
      impl);

  impl->core = static_cast<pw_core*>(pw_context_get_object(context, PW_TYPE_INTERFACE_Core));
  if (impl->core == nullptr) {
    impl->core = pw_context_connect_self(context, nullptr, 0);
    impl->do_disconnect = true;
  }
  if (impl->core == nullptr) {
    const int res = -errno;
    pw_log_error("can't connect: %s", spa_strerror(res));
    impl_destroy(impl);
    return res;
  }
  pw_proxy_add_listener(reinterpret_cast<pw_proxy*>(impl->core), &impl->core_proxy_listener,
                        &core_proxy_events, impl);
  pw_core_add_listener(impl->core, &impl->core_listener, &core_events, impl);

  if (const int res = setup_streams(impl); res < 0) {
    pw_log_error("can't create the streams: %s", spa_strerror(res));
    impl_destroy(impl);
    return res;
  }
  pw_impl_module_add_listener(module, &impl->module_listener, &module_events, impl);
  const spa_dict dict = SPA_DICT_INIT_ARRAY(module_props);
  pw_impl_module_update_properties(module, &dict);
  return 0;
}
