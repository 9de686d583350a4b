// A stand-in for a system library, installed under its soname, with none of its calls.
extern "C" int quor_library_without_calls() { return 0; }
