/*
 * Cuts one classic metafile out of a placeable resource, after checking its stated length against
 * the data present.
 */
#include "present/metafileresource.h"

#include <QByteArrayView>

#include "framework/strings.h"

PresentMetafile LoadMetafileResource(unsigned id)
{
    const QByteArray name = "METAFILE_" + QByteArray::number(id);
    const QByteArrayView data = fw::SatelliteData(fw::ResourceModule(), name.constData());
    constexpr qsizetype kPlaceable = 22, kHeader = 18;
    if (data.size() < kPlaceable + kHeader)
        return {};
    const auto* mf = reinterpret_cast<const uint8_t*>(data.data()) + kPlaceable;
    const uint32_t words = uint32_t(mf[6]) | uint32_t(mf[7]) << 8 | uint32_t(mf[8]) << 16 | uint32_t(mf[9]) << 24;
    // Doubled in 64 bits, since a word count of 0x80000000 would wrap to 0 in 32; bytes after the
    // stated length are dropped.
    const uint64_t bytes = uint64_t(words) * 2;
    if (bytes < uint64_t(kHeader) || bytes > uint64_t(data.size() - kPlaceable))
        return {};
    return PresentMetafile(mf, mf + bytes);
}
