#include "present/presentelement_p.h"

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/records.h"

namespace {
// The storage library frames an element as tag, fixed size and tail size (u32 each) in front of
// its parts; the size is peeked there because the library's read wants it up front.
constexpr size_t kHeaderSize = 12;
} // namespace

bool ReadAnySizeElement(fw::Archive& ar, uint32_t tag, uint32_t maxFixed, ModelElement& out)
{
    if (!ar.IsLoading())
        return false;
    uint32_t fixedSize = 0;
    try {
        ar.Flush(); // hands buffered bytes back, so the file position is the reader's
        fw::File* file = ar.GetFile();
        if (!file)
            return false;
        const uint64_t pos = file->GetPosition();
        const uint64_t len = file->GetLength();
        uint8_t header[kHeaderSize];
        const size_t got = file->Read(header, sizeof header);
        file->Seek(int64_t(pos), fw::SeekFrom::Begin);
        if (got != sizeof header || fw::GetU32(header) != tag)
            return false;
        fixedSize = fw::GetU32(header + 4);
        // Checked before the library allocates the fixed part.
        if (fixedSize > maxFixed || pos > len || len - pos < kHeaderSize || fixedSize > len - pos - kHeaderSize)
            return false;
    } catch (const fw::Exception&) {
        return false;
    }
    return ReadModelElement(ar, tag, fixedSize, out);
}
