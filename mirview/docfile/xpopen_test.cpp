// A 7.0/8.0 document opened through the template's own open: converted into a private temporary
// copy, read, and named after the file the user opened, which stays byte for byte as it was.
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "docfile/doctemplate.h"
#include "docmigrate.h"
#include "dialogs/infonotices.h"
#include "docfile/zeldoc.h"
#include "doctools/attach.h"
#include "doctools/docpassword.h"
#include "framework/archive.h"
#include "framework/codepage.h"
#include "framework/env_testing.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "layout/navigation_testdoc.h"
#include "model/frame.h"
#include "model/grapatt.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelprompt.h"
#include "model/paraatt.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "outside/docstore/docstore.h"
#include "pictures/imgobj.h"
#include "outside/docstore/passworddigest.h"

namespace {

// XP records laid out from the format's tables, zero but for the fields given.
struct XpWriter {
    fw::Archive& ar;
    void El(uint32_t tag, uint32_t fixedSize, const std::function<void(fw::RecordBuffer&)>& set = {},
            const std::vector<uint8_t>& tail = {})
    {
        fw::RecordBuffer fixed(fixedSize);
        if (set)
            set(fixed);
        ElementPtr e = NewElement(tag, fixedSize, uint32_t(tail.size()));
        AllocElementParts(e.get());
        std::copy_n(fixed.bytes().begin(), fixedSize, e->fixed);
        std::copy(tail.begin(), tail.end(), e->tail);
        TWriteElement(ar, e.get());
    }
    void DrawObj()
    {
        El(0x11010400, 4, [](auto& r) { r.U32(0, 200); });
        El(0x11010500, 20, [](auto& r) { r.U32(0, 5), r.U32(8, 0xFFFFFF), r.U16(12, 1), r.U8(16, 2); });
        El(0x11010600, 32, [](auto& r) { r.U32(4, 50), r.U32(8, 50), r.U32(20, 0xFFFFFF), r.U8(30, 2); });
        El(0x11010700, 12, [](auto& r) { r.U32(0, 0x808080), r.U8(8, 2); });
        El(0x11010900, 76);
        El(0x11010800, 28, [](auto& r) { r.U32(16, 50), r.U32(20, 40); });
        El(0x11010800, 28, [](auto& r) { r.U32(16, 50), r.U32(20, 40); });
    }
    // A frame record on a page: number, type, rectangle, flags word (bit 15 a picture frame),
    // outline shape tag, and whether contents follow.
    void Frame(int32_t page, uint32_t number, uint8_t type, int32_t left, int32_t top, uint32_t id, bool content,
               uint32_t shapeTag = 0)
    {
        El(0x11010000, 124, [&](auto& r) {
            r.U32(0, uint32_t(page)), r.U32(4, number), r.U8(12, type);
            r.U32(24, uint32_t(left)), r.U32(28, uint32_t(top)), r.U32(32, uint32_t(left + 2000)), r.U32(36, uint32_t(top + 1000));
            r.U32(112, id), r.U32(116, shapeTag), r.U8(122, content ? 1 : 0);
        });
    }
    void Text(const std::vector<std::array<uint32_t, 4>>& nodes)
    {
        El(0x11010200, 4, [](auto& r) { r.U32(0, 1); });
        El(0x11010100, 28, [](auto& r) { r.U8(24, 1); });
        El(0x11010101, uint32_t(nodes.size() * 8), [&](auto& r) {
            for (size_t i = 0; i < nodes.size(); ++i) {
                r.U8(i * 8, uint8_t(nodes[i][0]));
                r.U8(i * 8 + 1, uint8_t(nodes[i][1]));
                r.U16(i * 8 + 2, uint16_t(nodes[i][2]));
                r.U32(i * 8 + 4, nodes[i][3]);
            }
        });
    }
    // A one-row, one-column grid cell of a table: its record and its cell frame with text.
    void Cell(uint32_t frameNumber, int32_t left, int32_t top, int32_t bottom, const std::function<void(fw::RecordBuffer&)>& set)
    {
        El(0x11011901, 136, [&](auto& r) {
            r.U32(16, uint32_t(bottom - top));
            r.U32(88 + 8, 2); // a bottom border of line type 2
            if (set)
                set(r);
        });
        El(0x11010000, 124, [&](auto& r) {
            r.U32(4, frameNumber), r.U8(12, 16);
            r.U32(24, uint32_t(left)), r.U32(28, uint32_t(top)), r.U32(32, uint32_t(left + 3000)), r.U32(36, uint32_t(bottom));
            r.U8(122, 1);
        });
        Text({{0, 0, 0, 'c'}, {0, 2, 0, 13}});
    }
    // An A4 page with its text area; body pages hold one text frame with the nodes.
    void Page(uint16_t number, const std::vector<std::array<uint32_t, 4>>& nodes)
    {
        El(0x11000000, 436, [&](auto& r) {
            r.U32(0, 11906), r.U32(4, 16838), r.U16(28, number), r.U16(30, 1), r.U32(32, 1);
            r.U16(132, 1417), r.U16(134, 1417), r.U16(136, 1134), r.U16(138, 1134), r.U8(140, 1);
            r.U16(132 + 16, 16838 - 2834), r.U16(132 + 40, 11906 - 2268);
            r.U8(132 + 232, 1), r.U8(132 + 280, 1), r.U8(132 + 281, 1);
        });
        for (int i = 0; i < 2; ++i) {
            El(0x11011300, 20);
            DrawObj();
        }
        El(0x11020000, 4); // page-anchored frames
        El(0x11020000, 4, [&](auto& r) { r.U32(0, nodes.empty() ? 0 : 1); });
        if (!nodes.empty()) {
            El(0x11010000, 124, [&](auto& r) {
                r.U32(0, number), r.U32(4, 1), r.U8(12, 2);
                r.U32(24, 1134), r.U32(28, 1417), r.U32(32, 1134 + 9638), r.U32(36, 1417 + 14004);
                r.U32(112, 1), r.U8(122, 1);
            });
            El(0x11010200, 4, [](auto& r) { r.U32(0, 1); });
            El(0x11010100, 28, [](auto& r) { r.U8(24, 1); });
            El(0x11010101, uint32_t(nodes.size() * 8), [&](auto& r) {
                for (size_t i = 0; i < nodes.size(); ++i) {
                    r.U8(i * 8, uint8_t(nodes[i][0]));
                    r.U8(i * 8 + 1, uint8_t(nodes[i][1]));
                    r.U16(i * 8 + 2, uint16_t(nodes[i][2]));
                    r.U32(i * 8 + 4, nodes[i][3]);
                }
            });
        }
        El(0x11020000, 4); // second list
    }
    void Attributes()
    {
        El(0x11012100, 8, [](auto& r) { r.U16(2, 1), r.U16(4, 176); }, std::vector<uint8_t>(176, 0));
        El(0x11010d00, 4);
        for (int i = 0; i < 2; ++i) {
            El(0x11010d02, 20);
            DrawObj();
        }
        El(0x11010e00, 8);
        El(0x11010f00, 4);
        // Two faces: a Korean one and a Japanese one (character set 128).
        std::vector<uint8_t> fonts(128, 0);
        fonts[23] = 129;
        const QByteArray batang = fw::UnicodeToAnsi(QStringLiteral("바탕"));
        std::copy(batang.begin(), batang.end(), fonts.begin() + 28);
        fonts[64 + 23] = 128;
        std::memcpy(fonts.data() + 64 + 28, "MS Mincho", 9);
        El(0x11011600, 4, [](auto& r) { r.U32(0, 2); }, fonts);
        El(0x11011500, 100);
        // Character attributes: 0 the Korean face at 10 pt, 1 the Japanese face.
        El(0x11011200, 44, [](auto& r) { r.U32(0, 2), r.U16(4 + 6, 200); });
        El(0x11011201, 40, [](auto& r) { r.U16(0, 0), r.U16(2, 0), r.U16(6, 200); });
        El(0x11011201, 40, [](auto& r) { r.U16(0, 1), r.U16(2, 1), r.U16(6, 200); });
        El(0x11011a00, 4);
        El(0x11010300, 4);
        El(0x11010400, 4, [](auto& r) { r.U32(0, 200); });
        El(0x11010500, 20, [](auto& r) { r.U32(0, 5), r.U16(12, 1), r.U8(16, 2); });
        El(0x11010600, 32, [](auto& r) { r.U32(20, 0xFFFFFF), r.U8(30, 2); });
        El(0x11010700, 12, [](auto& r) { r.U32(0, 0x808080), r.U8(8, 2); });
        El(0x11011000, 4);
        El(0x14000000, 48, [](auto& r) { r.I32(0, 96), r.I32(4, 96), r.I16(14, 100); }); // shown at 100 %
        El(0x11011b00, 4);
        El(0x15000000, 4);
        El(0x11011e00, 52);
        El(0x11011f00, 4);
        El(0x20000000, 76);
        El(0x11012000, 4);
    }
};

// A password's key and check byte, as the program digests it; none for an open document.
struct XpKey {
    std::array<uint8_t, 8> key{};
    uint8_t check = 0;
    bool on = false;
    static XpKey Of(const char* password)
    {
        XpKey k;
        k.on = ComputePasswordDigest(reinterpret_cast<const uint8_t*>(password), int(std::strlen(password)), k.key.data(),
                                     &k.check) == 1;
        return k;
    }
};

void WriteStream(fw::Storage& root, const QString& name, const std::function<void(XpWriter&)>& body, const XpKey& key = {})
{
    static const uint8_t kNoKey = 0;
    CZelFile file;
    file.Attach(root.CreateStream(name));
    ASSERT_TRUE(key.on ? file.WriteInit(1, key.key.data(), 8) : file.WriteInit(1, &kNoKey, 1));
    fw::Archive ar(&file, fw::Archive::Store);
    XpWriter w{ar};
    body(w);
    ar.Close();
    file.Close();
}

// A 7.0 document of two body pages: "가A" and a Shift-JIS "ぁ" under the Japanese face, and "나";
// with a key, protected by its password.
// A page's worth of CP949 Hangul words and spaces under the Korean face, ending its text.
std::vector<std::array<uint32_t, 4>> FullPageText(int characters)
{
    std::vector<std::array<uint32_t, 4>> nodes;
    for (int i = 0; i < characters; ++i)
        nodes.push_back({0, 0, 0, i % 6 == 5 ? uint32_t(' ') : uint32_t(0xB0A1 + (i % 50))});
    nodes.push_back({0, 2, 0, 13});
    return nodes;
}

void WriteXpDocument(const QString& path, const XpKey& key = {}, int pages = 2, bool fullPages = false,
                     bool attachment = false)
{
    auto file = fw::CompoundFile::Create(path);
    auto root = file->Root();
    {
        auto contents = root->CreateStream(QStringLiteral("Contents"));
        fw::Archive ar(contents.get(), fw::Archive::Store);
        fw::RecordBuffer header(56);
        std::memcpy(header.data(), "ORVANTA Zelmirth 5.00 Document File\x07\x1A", 37);
        header.U16(42, 7);
        header.U16(44, 7);
        ar.Write(header.data(), 56);
        XpWriter w{ar};
        // No background colour (0xFFFFFFFF); with a key, the password bit and its check byte.
        w.El(0x10000000, 304, [&](auto& r) {
            r.U32(0, key.on ? 0x400 : 0), r.U32(4, 100), r.U32(12, 0xFFFFFFFF), r.U8(301, key.check);
        });
        w.El(0x11011100, 4, [&](auto& r) { r.U16(0, attachment ? 1 : 0); });
        if (attachment) {
            // A file named with Hangul, stored as "File1", 8 bytes.
            const QByteArray name = fw::UnicodeToAnsi(QString::fromUtf8("C:\\메모.txt"));
            std::vector<uint8_t> tail(name.begin(), name.end());
            tail.insert(tail.end(), {'F', 'i', 'l', 'e', '1'});
            w.El(0x11011101, 12, [&](auto& r) { r.U32(0, 8), r.U32(4, 1), r.U16(8, uint16_t(name.size())), r.U16(10, 5); }, tail);
        }
        w.El(0x12000000, 4, [](auto& r) { r.U32(0, 1); });
        w.El(0x12000000, 4, [&](auto& r) { r.U32(0, uint32_t(pages)); });
        ar.Close();
    }
    WriteStream(*root, QStringLiteral("Attribute"), [](XpWriter& w) { w.Attributes(); }, key);
    WriteStream(*root, QStringLiteral("MasterPAGE0"), [](XpWriter& w) { w.Page(1, {}); }, key);
    WriteStream(*root, QStringLiteral("PAGE0"), [](XpWriter& w) {
        w.Page(1, {{0, 0, 0, 0xB0A1}, {0, 0, 0, 'A'}, {0, 0, 1, 0x829F}, {0, 2, 0, 13}});
    }, key);
    for (int p = 2; p <= pages; ++p)
        WriteStream(*root, QStringLiteral("PAGE%1").arg(p - 1), [p, fullPages](XpWriter& w) {
            w.Page(uint16_t(p), fullPages ? FullPageText(1600) : std::vector<std::array<uint32_t, 4>>{{0, 0, 0, 0xB3AA}, {0, 2, 0, 13}});
        }, key);
    WriteStream(*root, QStringLiteral("Anchored Frame"), [](XpWriter& w) { w.El(0x11020000, 4); }, key);
    WriteStream(*root, QStringLiteral("Image Stack"), [](XpWriter& w) { w.El(0x11011800, 4); }, key);
    if (attachment)
        root->CreateStorage(QStringLiteral("AttachFiles"))->CreateStream(QStringLiteral("File1"))->Write("attached", 8);
    file->Commit();
}

// A 7.0 document holding a piece of everything the conversion moves: text with special
// characters and anchors, and among the anchored frames a drawing object, text art, a mirrored
// and cropped picture, an embedded object, a connector, outlines of every shape family, and a table whose
// merged area runs on into its part on the second page; a master page anchors a frame of its own.
void WriteRichXpDocument(const QString& path)
{
    auto file = fw::CompoundFile::Create(path);
    auto root = file->Root();
    {
        auto contents = root->CreateStream(QStringLiteral("Contents"));
        fw::Archive ar(contents.get(), fw::Archive::Store);
        fw::RecordBuffer header(56);
        std::memcpy(header.data(), "ORVANTA Zelmirth 5.00 Document File\x07\x1A", 37);
        header.U16(42, 7);
        header.U16(44, 7);
        ar.Write(header.data(), 56);
        XpWriter w{ar};
        w.El(0x10000000, 304, [&](auto& r) { r.U32(4, 100), r.U32(12, 0xFFFFFFFF); });
        w.El(0x11011100, 4);
        w.El(0x12000000, 4, [](auto& r) { r.U32(0, 1); });
        w.El(0x12000000, 4, [](auto& r) { r.U32(0, 2); });
        ar.Close();
    }
    WriteStream(*root, QStringLiteral("Attribute"), [](XpWriter& w) { w.Attributes(); });
    WriteStream(*root, QStringLiteral("MasterPAGE0"), [](XpWriter& w) { w.Page(1, {{3, 0, 0, 30}, {0, 2, 0, 13}}); });
    // Anchors of frames 20 to 26 and 40 to 44, then a Shift-JIS, an extended-Hanja and a symbol character.
    WriteStream(*root, QStringLiteral("PAGE0"), [](XpWriter& w) {
        std::vector<std::array<uint32_t, 4>> nodes{{0, 0, 0, 0xB0A1}};
        for (uint32_t n : {20, 21, 22, 23, 24, 25, 26, 40, 41, 42, 43, 44})
            nodes.push_back({3, 0, 0, n});
        nodes.push_back({5, 1, 0, 0x829F0000});
        nodes.push_back({5, 2, 0, 0x12010000});
        nodes.push_back({5, 4, 0, 0x263A0000});
        nodes.push_back({0, 2, 0, 13});
        w.Page(1, nodes);
    });
    WriteStream(*root, QStringLiteral("PAGE1"), [](XpWriter& w) { w.Page(2, {{0, 0, 0, 0xB3AA}, {3, 0, 0, 27}, {0, 2, 0, 13}}); });
    WriteStream(*root, QStringLiteral("Anchored Frame"), [](XpWriter& w) {
        w.El(0x11020000, 4, [](auto& r) { r.U32(0, 14); });
        w.Frame(1, 20, 7, 1500, 2000, 20, true); // an ellipse
        w.DrawObj();
        w.Frame(1, 21, 22, 1500, 3500, 21, true); // text art "가나" in 굴림
        w.DrawObj();
        {
            const QByteArray face = fw::UnicodeToAnsi(QString::fromUtf8("굴림"));
            const QByteArray text = fw::UnicodeToAnsi(QString::fromUtf8("가나"));
            w.El(0x11010c00, 92, [&](auto& r) {
                std::memcpy(r.data() + 52, face.constData(), size_t(face.size()));
                r.U16(84, uint16_t(text.size()));
            }, std::vector<uint8_t>(text.begin(), text.end()));
        }
        w.Frame(1, 22, 12, 1500, 5000, 0x8000 | 22, false); // a picture, mirrored top to bottom
        w.El(0x11030000, 308, [](auto& r) {
            std::memcpy(r.data(), "picture.bmp", 11);
            r.U16(264, 0x2);
            r.U32(284, 0), r.U32(288, 10000), r.U32(292, 100000), r.U32(296, 100000);
        });
        w.Frame(1, 23, 14, 1500, 6500, 23, true); // an embedded object, storage "Embedding 23"
        w.El(0x11011400, 64, [](auto& r) { r.U32(0, 256), r.U32(4, 23); }, {1, 0, 0, 0, 3, 0, 0, 0, 'o', 'l', 'e'});
        w.Frame(1, 24, 15, 1134, 8000, 24, true); // the table's first part: its last row runs on
        w.El(0x11011900, 68, [](auto& r) { r.U32(32, 5), r.U32(36, 2), r.U32(40, 1); });
        w.Cell(240, 1134, 8000, 8500, {});
        w.Cell(241, 1134, 8500, 9000, [](auto& r) { r.U32(108, 2), r.U32(120, 1); });
        w.Frame(1, 25, 4, 5000, 2000, 25, true, 0x11010b05); // a block-arrow outline
        w.DrawObj();
        w.El(0x11010b00, 72, [](auto& r) { r.U32(0, 106); });
        w.El(0x11010b05, 24, [](auto& r) { r.U32(0, 7); });
        w.DrawObj();
        w.Frame(1, 26, 21, 5000, 4000, 26, true); // a connector
        w.DrawObj();
        w.El(0x11010a00, 40);
        w.Frame(2, 27, 15, 1134, 1417, 27, true); // the table's second part, repeating the area
        w.El(0x11011900, 68, [](auto& r) { r.U32(32, 5), r.U32(36, 1), r.U32(40, 1); });
        w.Cell(270, 1134, 1417, 1917, [](auto& r) {
            r.U32(108, 3), r.U32(112, 1), r.U32(0, 1417), r.U32(4, 1134), r.U32(8, 3000), r.U32(12, 500);
            r.U32(88 + 8, 7);
        });
        w.Frame(1, 30, 5, 3000, 3000, 30, true); // the master page's rectangle
        w.DrawObj();
        // Outlines of the other shape families, each on a drawing object: template, border,
        // placard, tag and star (the placard and the tag with their 4-byte records).
        for (uint32_t family = 0; family <= 4; ++family) {
            w.Frame(1, 40 + family, 4, 7000, 1500 + 1200 * int32_t(family), 40 + family, true, 0x11010b00 + family);
            w.DrawObj();
            w.El(0x11010b00, 72, [family](auto& r) { r.U32(0, family == 0 ? 29 : 402); });
            if (family == 2 || family == 3)
                w.El(0x11010b00 + family, 4, [](auto& r) { r.U32(0, 3); });
            w.DrawObj();
        }
    });
    WriteStream(*root, QStringLiteral("Image Stack"), [](XpWriter& w) { w.El(0x11011800, 4); });
    auto embedding = root->CreateStorage(QStringLiteral("Embedding 23"));
    embedding->CreateStream(QStringLiteral("\x01Ole"))->Write("ole", 3);
    file->Commit();
}

// The password dialog answered with a text (an empty one cancels), counted.
struct PasswordTyping : PasswordDialogRunner {
    QString text;
    int asked = 0;
    PasswordDialogRunner* previous;
    explicit PasswordTyping(QString t) : text(std::move(t)), previous(InstallPasswordDialogRunner(this)) {}
    ~PasswordTyping() override { InstallPasswordDialogRunner(previous); }
    int Run(CDocPasswordDlg& dlg) override
    {
        ++asked;
        if (text.isEmpty())
            return fw::IDCANCEL;
        dlg.m_entered = text;
        return dlg.OnOK() ? fw::IDOK : fw::IDCANCEL;
    }
};

// The body text from the first body line on, through the linked frames.
QString BodyText(const CZelDoc& doc)
{
    QString text;
    for (TCLine* l = doc.GetFirstBodyLine(); l; l = l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr)
        text += TestDoc::Text(l);
    return text;
}

QByteArray Digest(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// Tests that look for leftovers give the process a temporary folder of its own: other test
// processes convert at the same time in the shared one.
struct PrivateTempFolder {
    QTemporaryDir dir;
    fw::ScopedEnv tmp{"TMPDIR", QFile::encodeName(dir.path())};
};

// Files and folders in the temporary folder whose names conversions use.
QStringList ConversionLeftovers()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("zel-*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(XpOpen, AnXpDocumentOpensConvertedAndItsFileStaysAsItWas)
{
    PrivateTempFolder privateTemp;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("old.mxp"));
    WriteXpDocument(path);
    const QByteArray before = Digest(path);
    const QStringList leftoversBefore = ConversionLeftovers();
    std::vector<int> shown;
    const ModelMessageHook previous = SetModelMessageHook([&shown](int id, const std::vector<int>&) { shown.push_back(id); });
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    fw::TempProfile profile;
    fw::ui::ScopedDialogScript dialogs;

    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(path);
    SetModelMessageHook(previous);
    ASSERT_NE(doc, nullptr) << "messages: " << shown.size();
    EXPECT_EQ(doc->m_sourceFormat, 28);
    EXPECT_EQ(doc->GetPathName(), QFileInfo(path).absoluteFilePath());
    EXPECT_TRUE(doc->m_flags2 & CZelDoc::kConvertedOld);
    EXPECT_TRUE(doc->m_flags2 & CZelDoc::kConvertedOldLayout);
    TCPage* first = doc->GetBodyPages()->GetAt(0);
    ASSERT_NE(first, nullptr);
    // The text is decoded by its faces' code pages; laid out again, it may take fewer pages.
    EXPECT_TRUE(TestDoc::Text(first->GetFirstLine()).startsWith(QString::fromUtf8("가Aぁ")))
        << "text [" << TestDoc::Text(first->GetFirstLine()).toStdString() << "]";
    EXPECT_TRUE(BodyText(*doc).contains(QString::fromUtf8("나"))) << BodyText(*doc).toStdString();
    // Read as a converted document: its paragraphs keep the older table-line behaviour.
    EXPECT_EQ(doc->GetParaAttArray()->GetDefault().GetTableLineOption(), 1);
    EXPECT_EQ(doc->GetParaAttArray()->GetAt(first->GetFirstLine()->GetParaAttIndex()).GetTableLineOption(), 1);
    EXPECT_FALSE(CZelDoc::GetLoadContext().convertedDocument);
    EXPECT_GE(doc->GetBodyPages()->GetSize(), 1);
    EXPECT_NE(doc->GetWebPages()->GetAt(0), nullptr);
    EXPECT_EQ(Digest(path), before);
    EXPECT_EQ(ConversionLeftovers(), leftoversBefore);
    EXPECT_TRUE(shown.empty()) << "first message " << (shown.empty() ? 0 : shown[0]);
    EXPECT_TRUE(prompts.Shown().empty());
    // The notice of a converted document, once.
    EXPECT_EQ(dialogs.Shown(), std::vector<int>{OldVersionNoticeDialog::kTemplateId});
}

TEST(XpOpen, OpensTheProgramMakesForTheUserShowNoNotice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("old.mxp"));
    WriteXpDocument(path);
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    fw::TempProfile profile;
    fw::ui::ScopedDialogScript dialogs;
    TCDocTemplate templ;
    {
        const TCNoticeSwitchOff off;
        EXPECT_NE(templ.OpenDocumentFile(path), nullptr);
    }
    EXPECT_EQ(CZelDoc::NoticeSwitch(), 1);
    // Nor one that is not to be seen.
    EXPECT_TRUE(templ.CloseAllDocuments());
    EXPECT_NE(templ.OpenDocumentFile(path, false), nullptr);
    EXPECT_TRUE(dialogs.Shown().empty());
}

TEST(XpOpen, AProtectedDocumentOpensWithItsPasswordAndWithoutOne)
{
    PrivateTempFolder privateTemp;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("locked.mxp"));
    const XpKey key = XpKey::Of("secret7");
    ASSERT_TRUE(key.on);
    WriteXpDocument(path, key);
    const QStringList leftoversBefore = ConversionLeftovers();
    fw::TempProfile profile;
    for (bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "password typed" : "password refused");
        fw::ScriptedResponder prompts;
        fw::ScopedPromptResponder promptScope{&prompts};
        fw::ui::ScopedDialogScript dialogs;
        PasswordTyping password(typed ? QStringLiteral("secret7") : QString());
        TCDocTemplate templ;
        CZelDoc* doc = templ.OpenDocumentFile(path);
        EXPECT_EQ(ConversionLeftovers(), leftoversBefore);
        EXPECT_EQ(password.asked, 1);
        if (!typed) {
            // Refused: no document and nothing more said.
            EXPECT_EQ(doc, nullptr);
            EXPECT_TRUE(dialogs.Shown().empty());
            EXPECT_TRUE(prompts.Shown().empty());
            continue;
        }
        ASSERT_NE(doc, nullptr);
        EXPECT_FALSE(doc->m_flags & CZelDoc::kPassword);
        EXPECT_TRUE(TestDoc::Text(doc->GetBodyPages()->GetAt(0)->GetFirstLine()).startsWith(QString::fromUtf8("가A")));
        EXPECT_EQ(dialogs.Shown(), std::vector<int>{OldVersionNoticeDialog::kTemplateId});
        // After the notice: the document is no longer protected.
        ASSERT_EQ(prompts.Shown().size(), 1u);
        EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(TCDocTemplate::kUnprotectedNotice));
    }
}

TEST(XpOpen, AnXpStorageReachingTheDocumentItselfIsConvertedThere)
{
    PrivateTempFolder privateTemp;
    // An embedded document (or any open past the template) of 7.0 converts in the compound-file
    // step: read from a private copy, marked converted, nothing left behind.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("inner.mxp"));
    WriteXpDocument(path);
    const QByteArray before = Digest(path);
    const QStringList leftoversBefore = ConversionLeftovers();
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    TCDocTemplate templ;
    for (bool embedded : {false, true}) {
        SCOPED_TRACE(embedded);
        CZelDoc doc;
        doc.m_embedded = embedded;
        ASSERT_TRUE(embedded ? doc.OnOpenDocument(path) : doc.OpenCompoundFile(path));
        EXPECT_EQ(doc.m_converted, 1);
        EXPECT_TRUE(doc.m_flags2 & CZelDoc::kConvertedOld);
        EXPECT_TRUE(TestDoc::Text(doc.GetBodyPages()->GetAt(0)->GetFirstLine()).startsWith(QString::fromUtf8("가Aぁ")));
        EXPECT_EQ(Digest(path), before);
        EXPECT_EQ(ConversionLeftovers(), leftoversBefore);
    }
    EXPECT_TRUE(prompts.Shown().empty());
}

TEST(XpOpen, AFailedConversionNamesTheVersionAndLeavesNothing)
{
    PrivateTempFolder privateTemp;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An XP header over an "Attribute" stream that does not read.
    const QString path = dir.filePath(QStringLiteral("broken.mxp"));
    WriteXpDocument(path);
    {
        auto file = fw::CompoundFile::Open(path, fw::CompoundFile::Access::ReadWrite);
        auto root = file->Root();
        root->DestroyElement(QStringLiteral("PAGE0"));
        file->Commit();
    }
    const QStringList leftoversBefore = ConversionLeftovers();
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    TCDocTemplate templ;
    EXPECT_EQ(templ.OpenDocumentFile(path), nullptr);
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_TRUE(prompts.Shown()[0].text.endsWith(fw::LoadResourceString(TCDocTemplate::kConversionFailedMessage)))
        << prompts.Shown()[0].text.toStdString();
    EXPECT_EQ(ConversionLeftovers(), leftoversBefore);
}

TEST(XpOpen, BenchmarkOpeningA500PageDocument)
{
    if (!qEnvironmentVariableIsSet("MIR_BENCH"))
        GTEST_SKIP() << "a benchmark: MIR_BENCH=1 runs it";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.mxp"));
    WriteXpDocument(path, {}, 500, true);
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    fw::TempProfile profile;
    fw::ui::ScopedDialogScript dialogs;
    TCDocTemplate templ;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    CZelDoc* doc = templ.OpenDocumentFile(path);
    const qint64 elapsed = timer.nsecsElapsed();
    ASSERT_NE(doc, nullptr);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("XP document of 500 pages (%lld bytes) converted and opened in %.1f ms (%d body pages after layout); "
                "peak resident %ld KiB (%ld KiB before)\n",
                qint64(QFileInfo(path).size()), double(elapsed) / 1e6, doc->GetBodyPages()->GetSize(), after.ru_maxrss,
                before.ru_maxrss);
}

TEST(XpOpen, BenchmarkSavingA500PageDocumentInTheOlderLayouts)
{
    if (!qEnvironmentVariableIsSet("MIR_BENCH"))
        GTEST_SKIP() << "a benchmark: MIR_BENCH=1 runs it";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.mxp"));
    WriteXpDocument(path, {}, 500, true);
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    fw::TempProfile profile;
    fw::ui::ScopedDialogScript dialogs;
    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    for (int code : {28, 4}) {
        const QString target = dir.filePath(QStringLiteral("saved%1.mrt").arg(code));
        QElapsedTimer timer;
        timer.start();
        ASSERT_EQ(doc->SaveInFormat(target, code, false), 1);
        const qint64 elapsed = timer.nsecsElapsed();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("document of %d body pages saved in the %s layout (%lld bytes) in %.1f ms; peak resident %ld KiB\n",
                    doc->GetBodyPages()->GetSize(), code == 28 ? "7.0" : "4.50", qint64(QFileInfo(target).size()),
                    double(elapsed) / 1e6, usage.ru_maxrss);
    }
}

TEST(XpOpen, EveryKindOfFrameReachesItsListAndTheLoaderReadsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("rich.mxp"));
    WriteRichXpDocument(path);
    std::vector<int> shown;
    const ModelMessageHook previous = SetModelMessageHook([&shown](int id, const std::vector<int>&) { shown.push_back(id); });
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    fw::TempProfile profile;
    fw::ui::ScopedDialogScript dialogs;
    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(path);
    SetModelMessageHook(previous);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(shown.empty()) << "first message " << (shown.empty() ? 0 : shown[0]);
    EXPECT_TRUE(prompts.Shown().empty());
    // Body anchors name frames 20 to 27; the master page's anchor names 30.
    std::map<int32_t, int> bodyTypes, masterTypes;
    for (TCFrame* f = doc->GetBodyAnchoredFrames()->GetFirst(); f; f = doc->GetBodyAnchoredFrames()->GetNext(f))
        bodyTypes[f->m_id] = f->m_type;
    for (TCFrame* f = doc->GetMasterAnchoredFrames()->GetFirst(); f; f = doc->GetMasterAnchoredFrames()->GetNext(f))
        masterTypes[f->m_id] = f->m_type;
    EXPECT_EQ(bodyTypes, (std::map<int32_t, int>{{20, 7}, {21, 22}, {22, 12}, {23, 14}, {24, 15}, {25, 4}, {26, 21}, {27, 15},
                                                 {40, 4}, {41, 4}, {42, 4}, {43, 4}, {44, 4}}));
    EXPECT_EQ(masterTypes, (std::map<int32_t, int>{{30, 5}}));
    for (TCFrame* f = doc->GetBodyAnchoredFrames()->GetFirst(); f; f = doc->GetBodyAnchoredFrames()->GetNext(f)) {
        if (f->m_type != 12) {
            EXPECT_NE(f->GetContent(), nullptr) << "frame " << f->m_id;
        }
    }
    // The picture mirrored top to bottom has its top and bottom crops turned.
    auto* picture = dynamic_cast<TCImgObj*>(doc->GetBodyAnchoredFrames()->FindFrameById(22));
    ASSERT_NE(picture, nullptr);
    const TRect crop = picture->GetState().crop;
    EXPECT_EQ(crop.top, 0);
    EXPECT_EQ(crop.bottom, 90000);
    EXPECT_EQ(crop.left, 0);
    EXPECT_EQ(crop.right, 100000);
    // Each outline keeps its family.
    std::map<int32_t, uint32_t> shapes;
    for (TCFrame* f = doc->GetBodyAnchoredFrames()->GetFirst(); f; f = doc->GetBodyAnchoredFrames()->GetNext(f))
        if (f->GetGrapAtt())
            shapes[f->m_id] = f->GetGrapAtt()->GetShapeTag();
    EXPECT_EQ(shapes, (std::map<int32_t, uint32_t>{{25, 0x11010b05}, {40, 0x11010b00}, {41, 0x11010b01}, {42, 0x11010b02},
                                                   {43, 0x11010b03}, {44, 0x11010b04}}));
    // The special characters became ordinary ones.
    const QString text = BodyText(*doc);
    EXPECT_TRUE(text.contains(QChar(0x3041))) << text.toStdString();
    EXPECT_TRUE(text.contains(QChar(0x263A))) << text.toStdString();
}

// What the program holds of a document's frames: the anchored frames by id with their types and
// shape families, and the page frames' types.
struct FrameSummary {
    std::map<int32_t, int> bodyTypes, masterTypes;
    std::map<int32_t, uint32_t> shapes;
    QString text;
    bool operator==(const FrameSummary&) const = default;
};

FrameSummary Frames(CZelDoc& doc)
{
    FrameSummary s;
    for (TCFrame* f = doc.GetBodyAnchoredFrames()->GetFirst(); f; f = doc.GetBodyAnchoredFrames()->GetNext(f)) {
        s.bodyTypes[f->m_id] = f->m_type;
        if (f->GetGrapAtt())
            s.shapes[f->m_id] = f->GetGrapAtt()->GetShapeTag();
    }
    for (TCFrame* f = doc.GetMasterAnchoredFrames()->GetFirst(); f; f = doc.GetMasterAnchoredFrames()->GetNext(f))
        s.masterTypes[f->m_id] = f->m_type;
    s.text = BodyText(doc);
    return s;
}

TEST(XpOpen, EveryKindOfFrameGoesBackToTheOlderLayoutAndOpensAgainAsItWas)
{
    QTemporaryDir dir, temp;
    ASSERT_TRUE(dir.isValid() && temp.isValid());
    fw::ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    const QString path = dir.filePath(QStringLiteral("rich.mxp")), saved = dir.filePath(QStringLiteral("saved.mxp"));
    WriteRichXpDocument(path);
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    fw::TempProfile profile;
    fw::ui::ScopedDialogScript dialogs;
    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    const FrameSummary before = Frames(*doc);
    ASSERT_EQ(doc->SaveInFormat(saved, 28, false), 1);
    EXPECT_TRUE(prompts.Shown().empty());
    // The private copy's folder is gone (other scratch of the program may stay there).
    EXPECT_EQ(QDir(temp.path()).entryList({QStringLiteral("mirsave-*")}, QDir::AllEntries | QDir::Hidden), QStringList{});
    ASSERT_TRUE(templ.CloseDocument(doc));
    CZelDoc* again = templ.OpenDocumentFile(saved);
    ASSERT_NE(again, nullptr);
    const FrameSummary after = Frames(*again);
    EXPECT_EQ(after.bodyTypes, before.bodyTypes);
    EXPECT_EQ(after.masterTypes, before.masterTypes);
    EXPECT_EQ(after.shapes, before.shapes);
    // Characters neither code page 949 nor the extended Hanja plane holds come back as "?".
    QString expected;
    for (QChar c : before.text) {
        uint16_t index = 0;
        const bool held = fw::UnicodeToAnsi(QString(c)) != "?" || IsExtendedHanja(c.unicode(), &index);
        expected += held ? c : QChar(u'?');
    }
    EXPECT_NE(expected, before.text);
    EXPECT_EQ(after.text, expected);
}

TEST(XpOpen, AttachedFilesComeAlongAndTheNextSaveCarriesThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("attached.mxp")), saved = dir.filePath(QStringLiteral("saved.zel"));
    WriteXpDocument(path, {}, 2, false, true);
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    fw::TempProfile profile;
    fw::ui::ScopedDialogScript dialogs;
    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    TCAttachArray* attachments = doc->GetAttachArray();
    ASSERT_EQ(attachments->CountAttachments(), 1);
    EXPECT_EQ(attachments->GetAt(0)->m_name, QString::fromUtf8("C:\\메모.txt"));
    EXPECT_TRUE(attachments->HasPendingStorage());
    // The converted copy is gone, yet the data is the document's: a save writes it.
    ASSERT_TRUE(doc->SaveToCompoundFile(saved));
    auto file = fw::CompoundFile::Open(saved, fw::CompoundFile::Access::Read);
    auto root = file->Root();
    ASSERT_TRUE(root->Exists(QStringLiteral("AttachFiles")));
    auto stream = root->OpenStorage(QStringLiteral("AttachFiles"))->OpenStream(attachments->GetAt(0)->m_streamName);
    char bytes[9] = {};
    EXPECT_EQ(stream->Read(bytes, 8), 8u);
    EXPECT_STREQ(bytes, "attached");
}

// The document holds nothing of the file it came from: saved in its own 7.0 layout over that
// very file, it opens again with its text and its attached data.
TEST(XpOpen, ADocumentSavedDownOverItsOwnFileOpensAgainWithItsAttachedData)
{
    PrivateTempFolder privateTemp;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("attached.mxp"));
    WriteXpDocument(path, {}, 2, false, true);
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    fw::TempProfile profile;
    fw::ui::ScopedDialogScript dialogs;
    TCDocTemplate templ;
    CZelDoc* doc = templ.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    const QString text = BodyText(*doc);
    const QByteArray before = Digest(path);
    ASSERT_EQ(doc->SaveInFormat(path, 28, false), 1);
    EXPECT_NE(Digest(path), before);
    EXPECT_EQ(GetZelFileVersion(path.toStdU16String().c_str()), 7);
    doc->SetModifiedMark(false);
    ASSERT_TRUE(templ.CloseDocument(doc));

    CZelDoc* again = templ.OpenDocumentFile(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(BodyText(*again), text);
    TCAttachArray* attachments = again->GetAttachArray();
    ASSERT_EQ(attachments->CountAttachments(), 1);
    const QString saved = dir.filePath(QStringLiteral("saved.zel"));
    ASSERT_TRUE(again->SaveToCompoundFile(saved));
    auto file = fw::CompoundFile::Open(saved, fw::CompoundFile::Access::Read);
    auto root = file->Root();
    ASSERT_TRUE(root->Exists(QStringLiteral("AttachFiles")));
    auto stream = root->OpenStorage(QStringLiteral("AttachFiles"))->OpenStream(attachments->GetAt(0)->m_streamName);
    char bytes[9] = {};
    EXPECT_EQ(stream->Read(bytes, 8), 8u);
    EXPECT_STREQ(bytes, "attached");
}
