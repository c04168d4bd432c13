/*
 * Converts embedded objects between the OLE 1.0 byte stream and an object storage, with Ole1Object
 * as the form in between. Reading a stream and then filling a storage goes one way; reading the
 * storage and then writing a stream goes the other. In and Out are the cursor and the buffer
 * beneath both, and their length-prefixed strings mirror each other. The stream names and field
 * offsets used to fill a storage must stay in step with those used to read one back.
 */
#include "ole1stream.h"

#include <algorithm>

#include "framework/exceptions.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"

namespace dcmg {

namespace {

constexpr uint32_t kMaxOleLength = 256u << 20;
constexpr uint32_t kUnicodeMarker = 0x71B239F4;

// A failed read clears ok, and later reads then return zero or nothing without moving, so callers
// can read several fields and test ok once. It refers to the vector, which must outlive it.
struct In {
    const std::vector<uint8_t>& b;
    size_t at = 0;
    bool ok = true;
    uint32_t U32()
    {
        if (!ok || b.size() - at < 4)
            return ok = false, 0;
        const uint32_t v = fw::GetU32(b.data() + at);
        at += 4;
        return v;
    }
    std::vector<uint8_t> Bytes(uint32_t n)
    {
        if (!ok || n > kMaxOleLength || b.size() - at < n)
            return ok = false, std::vector<uint8_t>();
        std::vector<uint8_t> v(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + n));
        at += n;
        return v;
    }
    // A length-prefixed string whose length counts its terminating zero.
    QByteArray String()
    {
        const uint32_t n = U32();
        const std::vector<uint8_t> v = Bytes(n);
        if (!ok)
            return {};
        // The text ends at the first zero byte or, without one, at the counted length: length 4
        // with the bytes "abc" and a zero gives "abc".
        return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(std::find(v.begin(), v.end(), 0) - v.begin()));
    }
};

struct Out {
    std::vector<uint8_t> b;
    void U32(uint32_t v)
    {
        uint8_t x[4];
        fw::PutU32(x, v);
        b.insert(b.end(), x, x + 4);
    }
    void Bytes(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
    void String(const QByteArray& s)
    {
        U32(uint32_t(s.size() + 1));
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
};

std::vector<uint8_t> StreamBytes(fw::Storage& s, const QString& name)
{
    auto stream = s.OpenStream(name);
    const uint64_t length = stream->GetLength();
    if (length > kMaxOleLength)
        throw fw::UserException();
    std::vector<uint8_t> v(static_cast<size_t>(length));
    // A short read shrinks the vector to the bytes that arrived, so no zero padding is parsed as
    // data.
    v.resize(stream->Read(v.data(), v.size()));
    return v;
}

void WriteStream(fw::Storage& s, const QString& name, const std::vector<uint8_t>& bytes)
{
    // The old stream goes first, so none of its bytes can remain behind shorter new ones.
    if (s.Exists(name))
        s.DestroyElement(name);
    s.CreateStream(name)->Write(bytes.data(), bytes.size());
}

} // namespace

// Fields are stored as they are read, so after a false return o may be partly overwritten.
bool ReadOle1Stream(const std::vector<uint8_t>& bytes, Ole1Object& o)
{
    In in{bytes};
    o.version = in.U32();
    o.format = in.U32();
    if (!in.ok || (o.format != 1 && o.format != 2))
        return false;
    o.className = in.String();
    o.topic = in.String();
    o.item = in.String();
    if (o.format == 2)
        o.native = in.Bytes(in.U32());
    if (!in.ok)
        return false;
    o.presFormat = 0;
    // A stream that ends right after the native data is accepted as having no presentation;
    // presFormat was zeroed above in case o is reused.
    if (in.at == bytes.size())
        return true;
    o.presVersion = in.U32();
    o.presFormat = in.U32();
    if (!in.ok)
        return false;
    if (o.presFormat == 5) {
        o.presClass = in.String();
        o.width = int32_t(in.U32());
        o.height = int32_t(in.U32());
        const uint32_t size = in.U32();
        std::vector<uint8_t> data = in.Bytes(size);
        if (!in.ok)
            return false;
        // A metafile picture carries its 8-byte picture header before the bits.
        if (o.presClass == "METAFILEPICT" && data.size() >= 8)
            data.erase(data.begin(), data.begin() + 8);
        o.presData = std::move(data);
    } else if (o.presFormat != 0) {
        return false;
    }
    return in.ok;
}

std::vector<uint8_t> WriteOle1Stream(const Ole1Object& o)
{
    Out out;
    out.U32(o.version);
    out.U32(o.format);
    out.String(o.className);
    out.String(o.topic);
    out.String(o.item);
    if (o.format == 2) {
        out.U32(uint32_t(o.native.size()));
        out.Bytes(o.native);
    }
    if (o.presFormat == 5) {
        out.U32(o.presVersion);
        out.U32(5);
        out.String(o.presClass);
        out.U32(uint32_t(o.width));
        out.U32(uint32_t(o.height));
        if (o.presClass == "METAFILEPICT") {
            // Puts back the 8 bytes ReadOle1Stream removed, so the size counts them: 100 bytes of
            // bits are written as 108.
            out.U32(uint32_t(o.presData.size() + 8));
            uint8_t header[8];
            fw::PutU16(header, 8); // anisotropic mapping
            fw::PutU16(header + 2, uint16_t(o.width));
            fw::PutU16(header + 4, uint16_t(o.height));
            fw::PutU16(header + 6, 0);
            out.b.insert(out.b.end(), header, header + 8);
        } else {
            out.U32(uint32_t(o.presData.size()));
        }
        out.Bytes(o.presData);
    } else {
        // Without a format 5 presentation the version and a zero are still written, and
        // ReadOle1Stream accepts this ending.
        out.U32(o.presVersion);
        out.U32(0);
    }
    return out.b;
}

void Ole1ToStorage(const Ole1Object& o, fw::Storage& s)
{
    Out ole;
    ole.U32(0x02000001);
    for (int i = 0; i < 4; ++i)
        ole.U32(0);
    WriteStream(s, QStringLiteral("\x01Ole"), ole.b);
    Out comp;
    // Three numbers and 16 zero bytes make 28 bytes before the user type, the offset at which
    // StorageToOle1 starts to read.
    comp.U32(0xFFFE0001);
    comp.U32(0x00000A03);
    comp.U32(0xFFFFFFFF);
    comp.Bytes(std::vector<uint8_t>(16, 0));
    comp.String(o.className); // user type
    comp.U32(0);              // no clipboard format
    comp.String(o.className); // program id
    comp.U32(kUnicodeMarker);
    comp.U32(0), comp.U32(0), comp.U32(0);
    WriteStream(s, QStringLiteral("\x01" "CompObj"), comp.b);
    Out native;
    native.U32(uint32_t(o.native.size()));
    native.Bytes(o.native);
    WriteStream(s, QStringLiteral("\x01Ole10Native"), native.b);
    // Topic and item names of a linked object, and the versions, for the way back.
    Out names;
    names.U32(o.version);
    names.U32(o.format);
    names.String(o.topic);
    names.String(o.item);
    names.U32(o.presVersion);
    names.String(o.presClass);
    WriteStream(s, QStringLiteral("\x01Ole10ItemName"), names.b);
    if (o.presFormat == 5) {
        Out pres;
        pres.U32(0xFFFFFFFF);
        // These are Windows clipboard formats: 3 is a metafile picture, 8 a DIB, 2 a bitmap. The
        // seven numbers before the width take 28 bytes, again the reader's starting offset.
        pres.U32(o.presClass == "METAFILEPICT" ? 3 : o.presClass == "DIB" ? 8 : 2);
        pres.U32(4); // no target device
        pres.U32(1); // content aspect
        pres.U32(0xFFFFFFFF);
        pres.U32(0);
        pres.U32(0);
        pres.U32(uint32_t(o.width));
        pres.U32(uint32_t(o.height));
        pres.U32(uint32_t(o.presData.size()));
        pres.Bytes(o.presData);
        WriteStream(s, QStringLiteral("\x02OlePres000"), pres.b);
    }
}

// Needs the native data and a class name; the names and presentation streams are optional. A
// stream longer than kMaxOleLength ends in an exception, not in false.
bool StorageToOle1(fw::Storage& s, Ole1Object& o)
{
    const QString nativeName = QStringLiteral("\x01Ole10Native"), compName = QStringLiteral("\x01" "CompObj");
    if (!s.Exists(nativeName) || !s.Exists(compName))
        return false;
    const std::vector<uint8_t> native = StreamBytes(s, nativeName);
    In n{native};
    o.native = n.Bytes(n.U32());
    if (!n.ok)
        return false;
    const std::vector<uint8_t> comp = StreamBytes(s, compName);
    In c{comp};
    c.at = 28;
    c.String(); // user type
    // 0xFFFFFFFF announces a 4-byte format id, skipped here; the 0 that Ole1ToStorage writes has
    // nothing after it.
    if (c.U32() == 0xFFFFFFFF)
        c.U32();
    o.className = c.String();
    if (!c.ok || o.className.isEmpty())
        return false;
    o.version = 0x0501, o.format = 2, o.topic.clear(), o.item.clear(), o.presVersion = 0x0501, o.presClass.clear();
    if (s.Exists(QStringLiteral("\x01Ole10ItemName"))) {
        const std::vector<uint8_t> names = StreamBytes(s, QStringLiteral("\x01Ole10ItemName"));
        In m{names};
        const uint32_t version = m.U32(), format = m.U32();
        const QByteArray topic = m.String(), item = m.String();
        const uint32_t presVersion = m.U32();
        const QByteArray presClass = m.String();
        // Names are taken over only as a whole and only from an embedded object; otherwise the
        // defaults set above stand.
        if (m.ok && format == 2)
            o.version = version, o.topic = topic, o.item = item, o.presVersion = presVersion, o.presClass = presClass;
    }
    o.presFormat = 0;
    o.presData.clear();
    if (s.Exists(QStringLiteral("\x02OlePres000"))) {
        const std::vector<uint8_t> pres = StreamBytes(s, QStringLiteral("\x02OlePres000"));
        In p{pres};
        p.at = 28;
        o.width = int32_t(p.U32());
        o.height = int32_t(p.U32());
        const uint32_t size = p.U32();
        std::vector<uint8_t> data = p.Bytes(size);
        // A presentation cut short is dropped and the object is still returned. Width and height
        // may then have changed, but with presFormat 0 neither writer uses them.
        if (p.ok) {
            o.presFormat = 5;
            o.presData = std::move(data);
            // The class comes from the names stream, not from the format number in this one, so
            // without it a metafile is assumed.
            if (o.presClass.isEmpty())
                o.presClass = "METAFILEPICT";
        }
    }
    return true;
}

} // namespace dcmg
