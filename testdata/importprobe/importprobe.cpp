// A stand-in import library for tests: every entry point appends its own name to the file that
// MIR_IMPORT_PROBE_LOG names and reports that it imported nothing. Copied under the names of the
// real import libraries, it shows which library and entry point a file was sent to. When
// MIR_IMPORT_PROBE_DOCUMENT names a document, the converter entry copies it to its target and
// reports success.
#include <cstdio>
#include <cstdlib>
#include <string>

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

// Test paths are plain ASCII.
std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out.push_back(char(*text));
    return out;
}

int Convert(const char16_t* target)
{
    Note("HwpToMrt");
    const char* source = std::getenv("MIR_IMPORT_PROBE_DOCUMENT");
    if (!source)
        return 0;
    std::FILE* in = std::fopen(source, "rb");
    std::FILE* out = std::fopen(Narrow(target).c_str(), "wb");
    int ok = in && out ? 1 : 0;
    char buffer[4096];
    size_t n = 0;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        ok = std::fwrite(buffer, 1, n, out) == n ? 1 : 0;
    if (in)
        std::fclose(in);
    if (out)
        std::fclose(out);
    return ok;
}

} // namespace

extern "C" {
__attribute__((visibility("default"))) int ImportHMToZel(const char16_t*, int) { return Note("ImportHMToZel"); }
__attribute__((visibility("default"))) int ImportChoHabToZel(const char16_t*, int) { return Note("ImportChoHabToZel"); }
__attribute__((visibility("default"))) int HwpToMrt(const char16_t*, const char16_t* target) { return Convert(target); }
}
