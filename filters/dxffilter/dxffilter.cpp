// dxffilter: reads drawing exchange files and returns them as vector pictures. Read-only.
#include "dxffilter.h"

#include "dxfdrawing.h"
#include "filterkit.h"

using namespace filterkit;

// ReadDrawing is called without an error pointer, so the parser's error code is dropped and the
// caller sees just null, as it does when rendering fails.
HGLOBALMEM DecodeDxf(int fd, uint64_t offset)
{
    dxf::Drawing drawing;
    if (!dxf::ReadDrawing(fd, offset, drawing))
        return nullptr;
    return dxf::RenderDrawing(drawing);
}

namespace {

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return LoadFileWith(path, DecodeDxf); }
HGLOBALMEM LoadImageAtOffset(int fd, int64_t offset, tagIMAGECALLBACK*)
{
    // Checked before the cast, because -1 as uint64_t would become 2^64 - 1, a huge but positive
    // offset.
    return offset < 0 ? nullptr : DecodeDxf(fd, uint64_t(offset));
}
int Extensions(char* buffer) { return CopyText(buffer, ".dxf"); }
int Description(char* buffer) { return CopyText(buffer, "AutoCAD DXF format"); }

}  // namespace

extern "C" ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, NoSave, LoadImageAtOffset, OptionZero, Extensions, Description, NoMemoryLoad>();
}
