// Embedded objects of 4.50 documents: the OLE 1.0 object stream read and written, and moved into
// and out of an object storage (native data, class, metafile presentation). Nothing of an object
// is ever loaded or run: the conversion moves bytes only.
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>

namespace fw {
class Storage;
}

namespace dcmg {

struct Ole1Object {
    uint32_t version = 0x0501;
    uint32_t format = 2; // 2 embedded, 1 linked
    QByteArray className, topic, item;
    std::vector<uint8_t> native;
    // The presentation object: format 5 (a standard one) or 0 (none).
    uint32_t presVersion = 0x0501, presFormat = 0;
    QByteArray presClass;
    int32_t width = 0, height = 0; // hundredths of a millimetre
    std::vector<uint8_t> presData; // the metafile bits (or the bitmap) without the 8-byte header
};

// Reads an OLE 1.0 object stream; false when it breaks the layout (every length is checked
// against the bytes there).
bool ReadOle1Stream(const std::vector<uint8_t>& bytes, Ole1Object& out);
std::vector<uint8_t> WriteOle1Stream(const Ole1Object& object);

// The object as an object storage: "\1Ole", "\1CompObj" (class), "\1Ole10Native" (native data)
// and "\2OlePres000" (the metafile presentation).
void Ole1ToStorage(const Ole1Object& object, fw::Storage& storage);
// The object of such a storage; false when it has no native data of an OLE 1.0 object.
bool StorageToOle1(fw::Storage& storage, Ole1Object& out);

} // namespace dcmg
