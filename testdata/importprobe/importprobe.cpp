// A stand-in import library for tests: every entry point appends its own name to the file that
// MIR_IMPORT_PROBE_LOG names and reports that it imported nothing. Copied under the names of the
// real import libraries, it shows which library and entry point a file was sent to.
#include <cstdio>
#include <cstdlib>

namespace {

int Note(const char* entry)
{
    if (const char* log = std::getenv("MIR_IMPORT_PROBE_LOG")) {
        if (std::FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n", entry);
            std::fclose(f);
        }
    }
    return 0;
}

} // namespace

extern "C" {
__attribute__((visibility("default"))) int ImportHMToZel(const char16_t*, int) { return Note("ImportHMToZel"); }
__attribute__((visibility("default"))) int ImportChoHabToZel(const char16_t*, int) { return Note("ImportChoHabToZel"); }
__attribute__((visibility("default"))) int HwpToMrt(const char16_t*, const char16_t*) { return Note("HwpToMrt"); }
}
