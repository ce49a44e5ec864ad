// Defaults for the sanitizers in the binaries that drive real widgets; ASAN_OPTIONS still
// overrides each of them. Fontconfig, which Qt loads for its fonts, has no frame pointers:
// only the full unwinder reaches the Qt frames that tests/lsan.supp names for its leaks.
extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0:malloc_context_size=64";
}
