// Whole documents over arbitrary streams. The input is byte 0 and then a list of streams, each a
// name index (byte), a 32-bit length and the stream's bytes as the records hold them ("Contents"
// raw, the others before docstore's encoding). Bit 0 of byte 0 set: the streams make a current
// document, which is read and written again. Clear: they make an XP document, which is read,
// converted and saved, and the saved document is read back and written again; the body pages'
// frames are also made 4.50 objects, as a save down to 4.50 makes them.
//
// With DOCCONVERT_FUZZ_WRITE_CURRENT naming a file, the XP road writes the converted document's
// streams there in the same input form (a current-format seed made from an XP one).
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "curdocument.h"
#include "curtoxp.h"
#include "docmigrate.h"
#include "flatdoc.h"
#include "flatdowngrade.h"
#include "flatobjects.h"
#include "framework/exceptions.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "outside/docstore/docstore.h"
#include "xpconvert.h"
#include "xpdocument.h"

namespace {

const char* const kNames[] = {"Contents",    "Attribute",      "MasterPAGE0", "PAGE0",
                              "PAGE1",       "Anchored Frame", "Image Stack", "Master Anchored Frame",
                              "WebPAGE0",    "MasterPAGE1",    "PAGE2"};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];
const uint8_t kNoKey = 0;

int Answer(const QString&, const QString&, unsigned) { return 1; }

QString Folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/docconvert-fuzz-XXXXXX"));
    return dir.path();
}

// Writes the input's streams into a new compound file; false when the input ends inside one.
bool WriteStreams(const QString& path, const uint8_t* data, size_t size)
{
    auto file = fw::CompoundFile::Create(path);
    auto root = file->Root();
    size_t at = 0;
    while (at < size) {
        if (size - at < 5)
            return false;
        const size_t name = data[at] % kNameCount;
        const size_t length = fw::GetU32(data + at + 1);
        at += 5;
        if (length > size - at)
            return false;
        const QString n = QString::fromLatin1(kNames[name]);
        if (root->Exists(n))
            root->DestroyElement(n);
        if (name == 0) {
            root->CreateStream(n)->Write(data + at, length);
        } else {
            CZelFile stream;
            stream.Attach(root->CreateStream(n));
            if (!stream.WriteInit(1, &kNoKey, 1))
                return false;
            stream.Write(data + at, length);
            stream.Close();
        }
        at += length;
    }
    file->Commit();
    return true;
}

// The streams of a compound file in the input form.
std::vector<uint8_t> ReadStreams(fw::Storage& root)
{
    std::vector<uint8_t> out{1};
    for (size_t i = 0; i < kNameCount; ++i) {
        const QString n = QString::fromLatin1(kNames[i]);
        if (!root.Exists(n))
            continue;
        std::vector<uint8_t> bytes;
        if (i == 0) {
            auto s = root.OpenStream(n);
            bytes.resize(size_t(s->GetLength()));
            s->Read(bytes.data(), bytes.size());
        } else {
            CZelFile s;
            s.Attach(root.OpenStream(n));
            if (!s.ReadInit(1, &kNoKey, 1))
                continue;
            bytes.resize(size_t(s.GetLength()));
            s.Read(bytes.data(), bytes.size());
        }
        out.push_back(uint8_t(i));
        uint8_t length[4];
        fw::PutU32(length, uint32_t(bytes.size()));
        out.insert(out.end(), length, length + 4);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// Each frame of the body pages as the 4.50 object it goes back to.
void FramesTo45(const dcmg::TCXpDocument& xp)
{
    for (const auto& page : xp.m_bodyPages.m_pages) {
        if (!page)
            continue;
        for (const auto& frame : page->m_main.m_frames) {
            if (!frame)
                continue;
            dcmg::TC45Object o;
            if (auto* picture = dynamic_cast<const dcmg::TCXpImgObj*>(frame.get()); picture && frame->Type() == 5)
                dcmg::XpPictureTo45(xp.m_images, *picture, o);
            else if (frame->m_oleItem)
                dcmg::XpOleTo45(xp.m_images, *frame, *frame->m_oleItem, o);
            else
                dcmg::DrawingTo45(*frame, o);
            dcmg::FrameBorderTo45(*frame, o);
        }
    }
}

// Reads a current document and writes it again.
void ReadAndRewrite(const QString& path, const QString& copy)
{
    auto file = fw::CompoundFile::Open(path, fw::CompoundFile::Access::Read);
    auto root = file->Root();
    dcmg::TC2005Document doc;
    doc.SetRootStorage(root.get());
    doc.Load();
    auto out = fw::CompoundFile::Create(copy);
    auto outRoot = out->Root();
    doc.SetRootStorage(outRoot.get());
    doc.SetAttachmentSource(root.get());
    doc.Save();

    // Then down to 7.0, read back, and down to 4.50.
    auto xpFile = fw::CompoundFile::CreateInMemory();
    auto xpRoot = xpFile->Root();
    {
        dcmg::TCXpDocument xp;
        xp.SetRootStorage(xpRoot.get());
        xp.SetAttachmentSource(root.get());
        dcmg::CurrentToXp(doc, xp).Convert(root.get(), xpRoot.get());
        xp.Save();
    }
    dcmg::TCXpDocument xp;
    xp.SetRootStorage(xpRoot.get());
    if (!xp.Load())
        return;
    CZel95File flat;
    if (!flat.Open(copy + QStringLiteral(".45"), CZel95File::ModeReadWrite | CZel95File::ModeCreate))
        return;
    dcmg::TC45Document down;
    down.SetFile(&flat);
    dcmg::XpTo45(xp, down, QStringLiteral("copy.mrt")).Run();
    down.Save();
    flat.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    DocMigrateServices().messageBox = Answer;
    const QString source = Folder() + QStringLiteral("/source"), converted = Folder() + QStringLiteral("/converted"),
                  copy = Folder() + QStringLiteral("/copy");
    try {
        if (!WriteStreams(source, data + 1, size - 1))
            return 0;
        if (data[0] & 1) {
            ReadAndRewrite(source, copy);
            return 0;
        }
        {
            auto file = fw::CompoundFile::Open(source, fw::CompoundFile::Access::Read);
            auto root = file->Root();
            dcmg::TCXpDocument xp;
            xp.SetRootStorage(root.get());
            try {
                if (!xp.Load())
                    return 0;
            } catch (const fw::Exception&) {
                // A damaged list keeps what was read, as the user may choose.
                if (dcmg::TCXpDocument::StreamMarker() == 0)
                    return 0;
            }
            FramesTo45(xp);
            auto out = fw::CompoundFile::Create(converted);
            auto outRoot = out->Root();
            dcmg::TC2005Document cur;
            cur.SetRootStorage(outRoot.get());
            cur.SetAttachmentSource(root.get());
            dcmg::XpToCurrent(xp, cur).Run();
            out->Commit();
        }
        if (const QString dump = qEnvironmentVariable("DOCCONVERT_FUZZ_WRITE_CURRENT"); !dump.isEmpty()) {
            auto file = fw::CompoundFile::Open(converted, fw::CompoundFile::Access::Read);
            auto root = file->Root();
            const std::vector<uint8_t> streams = ReadStreams(*root);
            QFile f(dump);
            if (f.open(QIODevice::WriteOnly))
                f.write(reinterpret_cast<const char*>(streams.data()), qint64(streams.size()));
        }
        ReadAndRewrite(converted, copy);
    } catch (const fw::Exception&) {
        // Every damaged record ends in the framework's exceptions, never in anything worse.
    }
    return 0;
}
