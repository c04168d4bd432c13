// The conversion exports. Their document readers and writers come with the converters; until a
// road is built its export checks what it can and fails with the driver's failure code, so the
// program reports the version as one it cannot convert.
#include <memory>

#include "docmigrate.h"
#include "framework/storage/compoundfile.h"
#include "migrate.h"
#include "version.h"

using namespace dcmg;

namespace {

constexpr int16_t kConversionFailed = -10;
constexpr int16_t kNotConvertible = -13;
constexpr int16_t kNotXpStorage = -14;

bool Empty(const char16_t* text) { return !text || !*text; }

} // namespace

extern "C" int16_t ConvertMrtToZel2005(const char16_t* source, const char16_t* destination)
{
    try {
        if (Empty(destination))
            return kNotConvertible;
        if (source && source[0] == u'?') {
            State().converterFolder = QString::fromUtf16(destination).left(259);
            State().converterFolderRecorded = true;
            return 1;
        }
        const int16_t version = GetZelFileVersion(source);
        if (version < 2)
            return kNotConvertible;
        if (version == 7 || version == 8 || version == 6)
            return kConversionFailed;
        return kNotConvertible; // the outside converter program is not available
    } catch (...) {
        return kConversionFailed;
    }
}

extern "C" int16_t ConvertZelXpStorageToZel2005(fw::Storage* storage, const char16_t* destination)
{
    try {
        if (!storage || Empty(destination))
            return kNotXpStorage;
        const QString contents = QStringLiteral("Contents");
        if (!storage->Exists(contents))
            return -4;
        std::unique_ptr<fw::Stream> stream;
        try {
            stream = storage->OpenStream(contents);
        } catch (const fw::Exception&) {
            return -5;
        }
        uint8_t header[kSignatureLength] = {};
        if (stream->GetLength() != 0)
            stream->Read(header, sizeof header);
        const int16_t version = GetHeaderVersion(header);
        if (version != 7 && version != 8)
            return kNotXpStorage;
        return kConversionFailed;
    } catch (...) {
        return kConversionFailed;
    }
}

extern "C" int16_t ConvertZel2005ToZelXp(const char16_t* source, const char16_t* destination)
{
    return Empty(source) || Empty(destination) ? kNotConvertible : kConversionFailed;
}

extern "C" int16_t ConvertZel97toZel95(const char16_t* source, const char16_t* destination)
{
    return Empty(source) || Empty(destination) ? kNotConvertible : kConversionFailed;
}
