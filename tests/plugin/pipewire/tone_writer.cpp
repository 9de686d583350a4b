// A writer for the virtual microphone's output side: a PipeWire client with the application id
// it is given, playing a stereo sine tone into the named node for a while, then leaving.
//   quor_virtualmic_tone_writer APPLICATION_ID TARGET FREQUENCY AMPLITUDE SECONDS

#include "tests/plugin/pipewire/tone_stream.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s APPLICATION_ID TARGET FREQUENCY AMPLITUDE SECONDS\n", argv[0]);
    return 2;
  }
  pw_init(&argc, &argv);
  pw_main_loop* loop = pw_main_loop_new(nullptr);
  pw_context* context = pw_context_new(pw_main_loop_get_loop(loop), nullptr, 0);
  pw_core* core = pw_context_connect(
      context, pw_properties_new(PW_KEY_APP_ID, argv[1], PW_KEY_APP_NAME, "tone writer", nullptr),
      0);
  if (core == nullptr) {
    std::perror("cannot connect to PipeWire");
    return 1;
  }
  quor::test::playTone(loop, core, argv[2], std::atof(argv[3]), std::atof(argv[4]),
                       std::atof(argv[5]));
  pw_core_disconnect(core);
  pw_context_destroy(context);
  pw_main_loop_destroy(loop);
  return 0;
}
