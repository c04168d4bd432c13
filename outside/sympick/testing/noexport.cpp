// A character map without its entry point: the view's command does nothing.
extern "C" __attribute__((visibility("default"))) int SymPickVersion() { return 1; }
