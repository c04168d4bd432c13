#include "doctools/bookbind.h"

#include <algorithm>
#include <limits>

#include "framework/archive.h"
#include "framework/records.h"
#include "model/elementio.h"

void TCBookBindArray::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // The count and each length are 16-bit fields: what does not fit is left out rather
        // than written with a count that disagrees with the tail.
        constexpr size_t kMax = std::numeric_limits<uint16_t>::max();
        const size_t count = std::min(m_paths.size(), kMax);
        fw::RecordBuffer fixed(kFixedSize);
        fixed.U16(0, uint16_t(count));
        fixed.U8(2, uint8_t(m_mode));
        fw::RecordBuffer tail;
        size_t at = 2 * count;
        for (size_t i = 0; i < count; ++i) {
            const QString path = m_paths[i].left(qsizetype(kMax));
            tail.U16(2 * i, uint16_t(path.size()));
            tail.Utf16(at, path);
            at += 2 * size_t(path.size());
        }
        WriteModelElement(ar, kTag, fixed, tail.bytes());
        return;
    }

    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kIdsReadFailed);
    fw::RecordView v = e.View();
    const size_t count = v.U16(0);
    std::vector<QString> paths(count);
    if (count) {
        // Every length and every character must be in the tail; a short tail is a damaged record.
        fw::RecordView t(e.tail);
        if (!t.Has(0, 2 * count))
            FailModelRead(kIdsReadFailed);
        size_t at = 2 * count;
        for (size_t i = 0; i < count; ++i) {
            const size_t len = t.U16(2 * i);
            if (!t.Has(at, 2 * len))
                FailModelRead(kIdsReadFailed);
            paths[i] = t.Utf16(at, len);
            at += 2 * len;
        }
    }
    m_mode = v.U8(2);
    m_paths = std::move(paths);
}
