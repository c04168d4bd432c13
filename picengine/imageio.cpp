// Loading and saving: the codecs for BMP, JPEG and PNG, the format plug-ins for everything else,
// each loaded from the program's folder for one call and unloaded after it.
#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "dibref.h"
#include "framework/gdi/metafile.h"
#include "framework/prompt.h"
#include "gpimage.h"
#include "imgfx.h"
#include "imgstrings.h"
#include "kernels.h"
#include "vectorholder.h"

namespace {

// One plug-in for one call: the module and its table, released and unloaded on destruction.
class Plugin {
public:
    // A library that fails to load or lacks the entry point leaves the table null, so users test
    // table() rather than catch an error.
    explicit Plugin(const char* name) : m_module(LoadImageFilterLibrary(name))
    {
        if (!m_module)
            return;
        auto reg = reinterpret_cast<RegisterImageFilterFn>(dlsym(m_module, "RegisterImageFilter"));
        m_table = reg ? reg() : nullptr;
    }
    // The filter is released before the module is closed, because both the table and its functions
    // lie in the module's memory.
    ~Plugin()
    {
        if (m_table && m_table->ReleaseFilter)
            m_table->ReleaseFilter(m_table);
        if (m_module)
            dlclose(m_module);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    ImageFilterTable* table() const { return m_table; }

private:
    void* m_module;
    ImageFilterTable* m_table = nullptr;
};

// A plug-in's image is used only when it is a sound DIB or a holder of a readable metafile.
HGLOBALMEM Checked(HGLOBALMEM image)
{
    if (!image)
        return nullptr;
    // A DIB block that fails validation is freed here, so the caller loses ownership whenever null
    // comes back.
    if (pic::IsDibBlock(image)) {
        if (pic::DibRef::Of(image))
            return image;
        GlobalMemFree(image);
        return nullptr;
    }
    const auto holder = pic::HolderOf(image);
    if (holder && holder->block && fw::ReadMetafileInfo(holder->bytes, nullptr))
        return image;
    // A holder owns a second block with the metafile, which has to be freed before the holder that
    // leads to it.
    if (holder)
        GlobalMemFree(holder->block);
    GlobalMemFree(image);
    return nullptr;
}

std::u16string Utf16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

} // namespace

QString PluginFolder()
{
    return pic::ModuleFolder();
}

void* LoadImageFilterLibrary(const char* name)
{
    // A slash would let the name lead out of the program's folder.
    if (!name || !*name || std::strchr(name, '/'))
        return nullptr;
    const QString folder = PluginFolder();
    // With no folder the bare name would reach dlopen, which would then search the system's
    // library paths.
    if (folder.isEmpty())
        return nullptr;
    // The name is appended without a separator, so the folder must end in a slash. RTLD_NOW makes
    // unresolved symbols fail here rather than in the middle of a later call.
    return dlopen((folder + QString::fromUtf8(name)).toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
}

// Exactly one source is used: the memory when given, otherwise the path. The caller owns the
// result, which is null when the plug-in, its entry point or a usable image is lacking.
HGLOBALMEM CImgFX::LoadImageWithLIB(const QString* path, const char* library, tagIMAGECALLBACK* callback, HGLOBALMEM memory)
{
    if (!library || (!path && !memory))
        return nullptr;
    m_lastPluginError = 0;
    HGLOBALMEM result = nullptr;
    {
        Plugin plugin(library);
        ImageFilterTable* t = plugin.table();
        if (!t)
            return nullptr;
        if (memory) {
            if (t->LoadImageMemory)
                result = t->LoadImageMemory(memory, callback);
        } else if (t->LoadImageFile) {
            // The string is a named variable so that its buffer lives through the plug-in's call.
            const std::u16string p = Utf16(*path);
            result = t->LoadImageFile(p.c_str(), callback);
        }
    }
    // The plug-in is already unloaded at this point, so its image must not depend on the module's
    // memory.
    result = Checked(result);
    if (result && pic::IsDibBlock(result)) {
        const auto dib = pic::DibRef::Of(result);
        // Plug-in images of 16 and 32 bits are replaced by their true-colour conversion; if that
        // fails, the original is kept.
        if (dib && (dib->Bits() == 16 || dib->Bits() == 32)) {
            if (HGLOBALMEM wide = AkkConvert2TrueColor(dib->Bytes())) {
                GlobalMemFree(result);
                result = wide;
            }
        }
    }
    return result;
}

HGLOBALMEM CImgFX::GetImage(const QString& path, const QString& extension, tagIMAGECALLBACK* callback)
{
    if (path.isEmpty())
        return nullptr;
    // The codecs come first. Null from them covers both a type they do not handle and a file they
    // could not decode, so the plug-ins get a turn in either case.
    if (HGLOBALMEM image = LoadGDIplusImage(path))
        return image;
    const char* library = !extension.isEmpty() ? GetImageLibName(extension) : GetImageFileLibrary(path, nullptr);
    if (!library && !path.contains(QLatin1Char('.')))
        return nullptr;
    return LoadImageWithLIB(&path, library, callback, nullptr);
}

HGLOBALMEM CImgFX::GetImage(HGLOBALMEM memory, const QString& fileName, tagIMAGECALLBACK* callback)
{
    // Only a null name is refused. An empty one passes, and LoadGDIplusImageMem then goes by the
    // content alone.
    if (fileName.isNull() || !memory)
        return nullptr;
    if (HGLOBALMEM image = LoadGDIplusImageMem(memory, fileName))
        return image;
    const char* library = GetImageFileLibrary(fileName, memory);
    if (!library && !fileName.contains(QLatin1Char('.')))
        return nullptr;
    return LoadImageWithLIB(nullptr, library, callback, memory);
}

PackedDib CImgFX::GetImagePtr(HGLOBALMEM memory, const QString& fileName, tagIMAGECALLBACK* callback)
{
    HGLOBALMEM image = GetImage(memory, fileName, callback);
    if (!image)
        return {};
    // A heap copy of a vector holder would point at a metafile freed with the handle: DIBs only.
    PackedDib dib;
    if (pic::IsDibBlock(image))
        dib = PackedDib(pic::BytesOf(image));
    // The pixels have been copied by now, and a vector image is dropped here together with its
    // metafile.
    DeleteImageHandle(image);
    return dib;
}

int CImgFX::SaveImage(const QString& path, HGLOBALMEM image, tagIMAGECALLBACK* callback)
{
    if (path.isEmpty() || !image)
        return 0;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    // The extension keeps its dot, and it picks both the library and the type code passed to the
    // plug-in.
    const QString ext = path.mid(dot);
    const char* library = GetImageLibName(ext);
    if (!library)
        return 0;
    return SaveImageWithLIB(path, library, GetImageType(ext), image, callback);
}

int CImgFX::SaveImageWithLIB(const QString& path, const char* library, int typeCode, HGLOBALMEM image,
                             tagIMAGECALLBACK* callback)
{
    m_lastPluginError = 0;
    int result = 0;
    {
        Plugin plugin(library);
        ImageFilterTable* t = plugin.table();
        if (!t || !t->SaveImageFile)
            return 0;
        HGLOBALMEM converted = nullptr;
        // The plug-in may state the size and depth it needs. If no conversion is made, converted
        // stays null and the original image is saved; the caller keeps ownership of that image
        // either way.
        if (t->QuerySaveFormat) {
            DibInfoHeader req;
            std::memset(static_cast<void*>(&req), 0, sizeof req);
            if (t->QuerySaveFormat(image, typeCode, &req))
                converted = MakeSaveableImage(image, &req);
        }
        const std::u16string p = Utf16(path);
        // Cleared first, so that a value found afterwards comes from this save and not from an
        // earlier call.
        errno = 0;
        result = t->SaveImageFile(p.c_str(), converted ? converted : image, callback);
        // Read at once, because freeing the copy or unloading the module could change errno.
        m_lastPluginError = errno;
        DeleteImageHandle(converted);
    }
    if (!result && m_lastPluginError) {
        // The message appears only when the save failed and left an error number; a failure
        // without one is reported by the return value alone.
        const std::string text = std::error_code(m_lastPluginError, std::generic_category()).message();
        pic::ShowMessage(QString::fromLocal8Bit(text.c_str()), QStringLiteral("Error"), fw::MB_OK | fw::MB_ICONERROR);
    }
    return result;
}

namespace {

// The working picture as a DIB handle in its own depth.
HGLOBALMEM BitmapToPackedDIB(const PackedDib& dib)
{
    return dib ? pic::HandleOf(dib.Bytes()) : nullptr;
}

} // namespace

HGLOBALMEM CImgFX::MakeSaveableImage(HGLOBALMEM image, const DibInfoHeader* requirements)
{
    if (!image || !requirements)
        return nullptr;
    const auto dib = pic::DibRef::Of(image);
    if (!dib)
        return nullptr;
    std::unique_ptr<GpImage> bitmap = MakeImageFromDIBPtr(dib->Bytes());
    if (!bitmap)
        return nullptr;
    std::unique_ptr<GpImage> resized;
    // A size is applied only when both sides are positive. The resized picture has 24 bits
    // whatever the source had.
    if (requirements->biWidth > 0 && requirements->biHeight > 0)
        resized = ResizeBitmap(bitmap.get(), requirements->biWidth, requirements->biHeight);
    GpImage* work = resized ? resized.get() : bitmap.get();
    const int d = work->BitsPerPixel();
    auto convertDepth = [&](int b) -> HGLOBALMEM {
        // Reduction exists only for 2 to 256 colours.
        if (b > 8 || b < 1)
            return nullptr;
        // The full-depth copy serves only as input for the reduction and is freed whether or not
        // that worked; 1 << b turns 8 bits into 256 colours.
        HGLOBALMEM full = BitmapToPackedDIB(MakeDIBPtrFromGDIBitmap(work));
        HGLOBALMEM reduced = full ? ReduceColors(full, 1 << b, kReduceDiffuse) : nullptr;
        GlobalMemFree(full);
        return reduced;
    };
    // With no depth asked for, the original depth is restored: an 8-bit DIB that became 24 bits by
    // resizing is reduced to 256 colours again.
    if (!requirements->biBitCount)
        return dib->Bits() != d ? convertDepth(dib->Bits()) : BitmapToPackedDIB(MakeDIBPtrFromGDIBitmap(work));
    if (requirements->biBitCount != d)
        return convertDepth(requirements->biBitCount);
    return nullptr;
}
