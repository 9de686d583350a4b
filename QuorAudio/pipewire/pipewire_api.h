/*
 * Holds a table of function pointers into libpipewire and macros that send ordinary-looking calls
 * through it. One X-macro list produces the members of the table and drives the loading, so the
 * two cannot drift apart. The macros at the end are written by hand and must match that list. They
 * expand where a name is followed by an opening parenthesis, so code that takes a function's
 * address still gets the linked symbol.
 */
#pragma once

// libpipewire's functions, taken from the library itself. The WebRTC archive the echo canceller
// links carries weak stand-ins for some of them that only work after WebRTC loads the library
// itself; a direct call would land on an empty stand-in. Include after the PipeWire headers; the
// macros below send our calls through the table.

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>

// To add a function, put it here and add its macro below. With the list entry alone, callers keep
// calling the linked symbol directly; with the macro alone, the call does not compile, because Api
// has no such member.
#define QUOR_PIPEWIRE_FUNCTIONS(X)                                                                \
  X(pw_init)                                                                                      \
  X(pw_thread_loop_new) X(pw_thread_loop_start) X(pw_thread_loop_stop) X(pw_thread_loop_destroy)  \
      X(pw_thread_loop_lock) X(pw_thread_loop_unlock) X(pw_thread_loop_signal)                    \
          X(pw_thread_loop_get_loop) X(pw_thread_loop_get_time) X(pw_thread_loop_timed_wait_full) \
              X(pw_context_new) X(pw_context_destroy) X(pw_context_connect)                       \
                  X(pw_context_get_data_loop) X(pw_data_loop_invoke) X(pw_data_loop_get_loop)     \
                      X(pw_core_disconnect) X(pw_properties_new) X(pw_properties_set)             \
                          X(pw_properties_free) X(pw_stream_new) X(pw_stream_add_listener)        \
                              X(pw_stream_connect) X(pw_stream_destroy) X(pw_stream_get_node_id)  \
                                  X(pw_stream_dequeue_buffer) X(pw_stream_queue_buffer)           \
                                      X(pw_proxy_destroy) X(pw_proxy_add_listener)

namespace quor::pipewire {

// The members stay null until loaded. `loaded` speaks for the whole table: it can be false
// although many of the pointers are set.
struct Api {
// The leading `::` names the global function, not the member being declared. decltype copies its
// exact signature from the PipeWire headers, including variadic ones such as pw_properties_new.
#define QUOR_PIPEWIRE_MEMBER(name) decltype(&::name) name = nullptr;
  QUOR_PIPEWIRE_FUNCTIONS(QUOR_PIPEWIRE_MEMBER)
#undef QUOR_PIPEWIRE_MEMBER
  bool loaded = false;
};

// Loaded once; `loaded` is false when the library or one of its functions is missing.
const Api& api();

}  // namespace quor::pipewire

// These must follow the struct and the list, which need the bare names. Inside its own expansion a
// macro's name is not expanded again, so the member call at the end stays as written. The pointer
// is called without a null test, so `loaded` has to be true before the first use.
#define pw_init(...) ::quor::pipewire::api().pw_init(__VA_ARGS__)
#define pw_thread_loop_new(...) ::quor::pipewire::api().pw_thread_loop_new(__VA_ARGS__)
#define pw_thread_loop_start(...) ::quor::pipewire::api().pw_thread_loop_start(__VA_ARGS__)
#define pw_thread_loop_stop(...) ::quor::pipewire::api().pw_thread_loop_stop(__VA_ARGS__)
#define pw_thread_loop_destroy(...) ::quor::pipewire::api().pw_thread_loop_destroy(__VA_ARGS__)
#define pw_thread_loop_lock(...) ::quor::pipewire::api().pw_thread_loop_lock(__VA_ARGS__)
#define pw_thread_loop_unlock(...) ::quor::pipewire::api().pw_thread_loop_unlock(__VA_ARGS__)
#define pw_thread_loop_signal(...) ::quor::pipewire::api().pw_thread_loop_signal(__VA_ARGS__)
#define pw_thread_loop_get_loop(...) ::quor::pipewire::api().pw_thread_loop_get_loop(__VA_ARGS__)
#define pw_thread_loop_get_time(...) ::quor::pipewire::api().pw_thread_loop_get_time(__VA_ARGS__)
#define pw_thread_loop_timed_wait_full(...) \
  ::quor::pipewire::api().pw_thread_loop_timed_wait_full(__VA_ARGS__)
#define pw_context_new(...) ::quor::pipewire::api().pw_context_new(__VA_ARGS__)
#define pw_context_destroy(...) ::quor::pipewire::api().pw_context_destroy(__VA_ARGS__)
#define pw_context_connect(...) ::quor::pipewire::api().pw_context_connect(__VA_ARGS__)
#define pw_context_get_data_loop(...) ::quor::pipewire::api().pw_context_get_data_loop(__VA_ARGS__)
#define pw_data_loop_invoke(...) ::quor::pipewire::api().pw_data_loop_invoke(__VA_ARGS__)
#define pw_data_loop_get_loop(...) ::quor::pipewire::api().pw_data_loop_get_loop(__VA_ARGS__)
#define pw_core_disconnect(...) ::quor::pipewire::api().pw_core_disconnect(__VA_ARGS__)
#define pw_properties_new(...) ::quor::pipewire::api().pw_properties_new(__VA_ARGS__)
#define pw_properties_set(...) ::quor::pipewire::api().pw_properties_set(__VA_ARGS__)
#define pw_properties_free(...) ::quor::pipewire::api().pw_properties_free(__VA_ARGS__)
#define pw_stream_new(...) ::quor::pipewire::api().pw_stream_new(__VA_ARGS__)
#define pw_stream_add_listener(...) ::quor::pipewire::api().pw_stream_add_listener(__VA_ARGS__)
#define pw_stream_connect(...) ::quor::pipewire::api().pw_stream_connect(__VA_ARGS__)
#define pw_stream_destroy(...) ::quor::pipewire::api().pw_stream_destroy(__VA_ARGS__)
#define pw_stream_get_node_id(...) ::quor::pipewire::api().pw_stream_get_node_id(__VA_ARGS__)
#define pw_stream_dequeue_buffer(...) ::quor::pipewire::api().pw_stream_dequeue_buffer(__VA_ARGS__)
#define pw_stream_queue_buffer(...) ::quor::pipewire::api().pw_stream_queue_buffer(__VA_ARGS__)
#define pw_proxy_destroy(...) ::quor::pipewire::api().pw_proxy_destroy(__VA_ARGS__)
#define pw_proxy_add_listener(...) ::quor::pipewire::api().pw_proxy_add_listener(__VA_ARGS__)
