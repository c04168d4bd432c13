// vectorimport: the outside vector importer of the image engine's table. Of its drawing formats,
// DXF and EPS are read by the program's own plug-ins beside this module (dxffilter, epsfilter);
// the others (.ai, .cgm, .ctm, .dsf, .hgl, .pdf) have no reader here and fail as a missing
// library does. Nothing is written.
#include <dlfcn.h>

#include <algorithm>
#include <string>

#include "filterkit.h"

using namespace filterkit;

namespace {

// The sibling plug-in for an extension (lower case, with its dot), or null.
const char* SiblingFor(const std::string& ext)
{
    if (ext == ".dxf")
        return "libdxffilter.so";
    if (ext == ".eps")
        return "libepsfilter.so";
    return nullptr;
}

std::string ExtensionOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Loads a sibling from this module's own folder only, takes its table, runs one call, releases.
template <class Call>
HGLOBALMEM WithSibling(const char* module, Call call)
{
    Dl_info info{};
    if (!module || !dladdr(reinterpret_cast<void*>(&SiblingFor), &info) || !info.dli_fname) {
        errno = ENOENT;
        return nullptr;
    }
    std::string dir = info.dli_fname;
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
    void* lib = dlopen((dir + "/" + module).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        errno = ENOENT;
        return nullptr;
    }
    HGLOBALMEM result = nullptr;
    auto reg = reinterpret_cast<RegisterImageFilterFn>(dlsym(lib, "RegisterImageFilter"));
    if (ImageFilterTable* t = reg ? reg() : nullptr) {
        result = call(*t);
        if (t->ReleaseFilter)
            t->ReleaseFilter(t);
    }
    dlclose(lib);
    return result;
}

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK* cb)
{
    return WithSibling(SiblingFor(ExtensionOf(Utf16ToUtf8(path))), [&](ImageFilterTable& t) {
        return t.LoadImageFile ? t.LoadImageFile(path, cb) : nullptr;
    });
}

int GetFilterExtensions(char* buffer) { return CopyText(buffer, ".dxf.eps"); }
int GetFilterDescription(char* buffer) { return CopyText(buffer, "Vector import"); }

} // namespace

ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, nullptr, nullptr, OptionZero, GetFilterExtensions, GetFilterDescription, NoMemoryLoad>();
}
