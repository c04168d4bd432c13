/*
 * Checks the exporter from outside, by parsing its output with a separate Python program instead
 * of the writer's own code. Each test builds a small document through the PageDoc base, exports it
 * into a temporary folder and looks at the returned flag, the files left there, or the JSON that
 * Read brings back. The Python reader follows the record order of the WriteViewerData overloads,
 * so a change of layout there must be made in the script too. It needs an interpreter at
 * /usr/bin/python3.
 */
#include "present/viewerfile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "framework/prompt.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/imgstack.h"
#include "pictures/pageimages_testdoc.h"
#include "present/presentobj.h"
#include "present/presentpage.h"

namespace {

// A reader written from the file's tables: parses the whole file and fails unless the last byte
// is reached exactly; prints what it found.
constexpr char kReader[] = R"PY(
import json, struct, sys
b = open(sys.argv[1], 'rb').read()
p = 0
def u32():
    global p
    v = struct.unpack_from('<I', b, p)[0]; p += 4; return v
def i32():
    global p
    v = struct.unpack_from('<i', b, p)[0]; p += 4; return v
def string():
    global p
    assert b[p:p+3] == b'\xff\xfe\xff', b[p:p+3]
    p += 3
    n = b[p]; p += 1
    if n == 0xFF:
        n = struct.unpack_from('<H', b, p)[0]; p += 2
        if n == 0xFFFF:
            n = u32()
    s = b[p:p+2*n].decode('utf-16-le'); p += 2*n
    return s
def block():
    global p
    n = u32(); data = b[p:p+n]; p += n; return data
out = {}
out['signature'] = string()
out['head'] = b[:4].hex()
assert u32() == 0x102
show_start = p
show = [u32() for _ in range(10)]
pairs = u32()
for _ in range(pairs): u32(); u32()
assert u32() == 0
out['showBytes'] = p - show_start
pages = u32()
out['pages'] = []
for _ in range(pages):
    pg = {'paper': [u32(), u32()]}
    fields = [u32() for _ in range(11)]
    assert u32() == 4
    u32()
    pg['pictureKey'] = fields[5]
    pg['memo'] = string()
    strokes = []
    for _ in range(u32()):
        w, c, k, kind, k2 = u32(), u32(), u32(), u32(), u32()
        assert k == k2
        strokes.append({'kind': kind, 'points': [[i32(), i32()] for _ in range(k)]})
    pg['strokes'] = strokes
    pg['metafileBytes'] = len(block())
    items = []
    for _ in range(u32()):
        effect, delay, sound, order = u32(), u32(), u32(), u32()
        rect = [i32() for _ in range(4)]
        assert u32() == 0
        items.append({'effect': effect, 'metafileBytes': len(block())})
    pg['items'] = items
    for _ in range(u32()):
        for _ in range(u32()): u32(); block()
        [i32() for _ in range(4)]
    links = []
    for _ in range(u32()):
        kind = u32(); [i32() for _ in range(4)]; value = u32(); links.append([kind, value, string()])
    pg['links'] = links
    out['pages'].append(pg)
pictures = []
for _ in range(u32()):
    key, flags = u32(), u32(); name = string()
    if flags & 2:
        kind = u32()
        if kind == 32:
            p += 32; u32()
        block()
    else:
        block()
    pictures.append(key)
out['pictures'] = pictures
sounds = []
for _ in range(u32()):
    key = u32(); sounds.append([key, len(block())])
out['sounds'] = sounds
out['tail'] = b[-8:].hex()
assert p == len(b), (p, len(b))
print(json.dumps(out))
)PY";

// Passes the script by -c and the file as its first argument. A failed assert in the script, a
// missing interpreter or a run over 30 seconds is recorded as a test failure with the script's
// error text, and the empty object returned makes later lookups yield defaults instead of
// crashing.
QJsonObject Read(const QString& path)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    if (!py.waitForFinished(30000) || py.exitCode() != 0) {
        ADD_FAILURE() << py.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

class ViewerFile : public ::testing::Test, public pagetest::PageDoc {
protected:
    // Declared before m_prompts, which holds its address: members are destroyed in reverse order,
    // so the responder outlives its user.
    fw::ScriptedResponder m_responder;
    fw::ScopedPromptResponder m_prompts{&m_responder};
    // The folder and all that a test exported into it are deleted with the fixture.
    QTemporaryDir m_dir;
};

// Fills at least one entry of most record kinds: a picture shared by two pages, a stroke, a memo,
// a sound and a frame item. An error in any field's width would throw the reader off its place and
// fail the script.
TEST_F(ViewerFile, AReaderOfTheTablesParsesEveryRecordToTheLastByte)
{
    Make(2, false);
    CZelDoc& doc = Doc();
    CPresentObj* show = doc.GetPresentObj();
    TCImgStack& store = *doc.GetImgStack();
    const int32_t key = store.AddImageData(QStringLiteral("bg.bmp"), pagetest::SolidDib(4, 4, 0x00FF00), true);
    // The smallest RIFF shell: the size field 4 covers just the WAVE tag. The export copies sound
    // bytes without parsing them, so no samples are needed.
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    const uint32_t sound = show->m_sounds.Add(QStringLiteral("a.wav"), wav);
    for (int n = 1; n <= 2; ++n) {
        auto record = std::make_unique<CPresentPageInfo>();
        record->m_pictureKey = key;
        record->m_backgroundKind = 0;
        if (n == 1) {
            const TPoint points[] = {{1, 2}, {3, 4}, {5, 6}};
            record->AddStroke(5, 0xFF, points, CMouseStroke::kFreehand);
            record->m_soundId = int32_t(sound);
            // Korean letters prove the UTF-16 path: 2 letters, a space and 3 Latin letters are 6
            // units, stored as 12 bytes.
            record->m_memo = QStringLiteral("메모 abc");
        }
        // The export keeps these settings because they are already of the page settings type;
        // otherwise it would replace them with defaults and lose the stroke and memo.
        doc.GetBodyPages()->GetAt(n - 1)->m_showSettings = std::move(record);
    }
    AddPicture(1, {1440, 6000, 3000, 8000}, 0x0000FF);
    auto item = std::make_unique<CPresentFrameInfo>();
    item->m_effect = 7;
    // Relies on AddPicture having put its frame at the end of the body list, so this must come
    // after it and before any other frame is added.
    doc.GetBodyPages()->GetAt(0)->GetBodyFrames().GetLast()->SetPresentation(std::move(item));

    const QString path = m_dir.filePath("show.vod");
    ASSERT_TRUE(WritePresentationViewerFile(doc, path, {}));
    const QJsonObject out = Read(path);
    // The string marker FF FE FF, then the length 0x16, which is 22 units.
    EXPECT_EQ(out["head"].toString(), "fffeff16");
    EXPECT_EQ(out["signature"].toString(), QStringLiteral("Zel Present Data File") + QChar(0x1A));
    // 10 settings, a pair count of 0 and the closing zero: 12 words of 4 bytes.
    EXPECT_EQ(out["showBytes"].toInt(), 48);
    const QJsonArray pages = out["pages"].toArray();
    ASSERT_EQ(pages.size(), 2);
    const QJsonObject page1 = pages[0].toObject();
    EXPECT_EQ(page1["memo"].toString(), QStringLiteral("메모 abc"));
    ASSERT_EQ(page1["strokes"].toArray().size(), 1);
    EXPECT_EQ(page1["strokes"].toArray()[0].toObject()["points"].toArray().size(), 3);
    ASSERT_EQ(page1["items"].toArray().size(), 1);
    EXPECT_EQ(page1["items"].toArray()[0].toObject()["effect"].toInt(), 7);
    // No metafile was set above, so a length over 0 here and for the page shows that the export
    // itself did the drawing.
    EXPECT_GT(page1["items"].toArray()[0].toObject()["metafileBytes"].toInt(), 0);
    EXPECT_GT(page1["metafileBytes"].toInt(), 0);
    EXPECT_EQ(out["pictures"].toArray().size(), 1) << "the picture of both pages is written once";
    EXPECT_EQ(out["pictures"].toArray()[0].toInt(), key);
    ASSERT_EQ(out["sounds"].toArray().size(), 1);
    // The stored key must be the one Add returned, since page 1's sound id refers to it.
    EXPECT_EQ(out["sounds"].toArray()[0].toArray()[0].toInt(), int(sound));
}

TEST_F(ViewerFile, WithoutPairsPicturesOrSoundsTheFileEndsWithTwoZeroCounts)
{
    Make(1, false);
    const QString path = m_dir.filePath("plain.vod");
    ASSERT_TRUE(WritePresentationViewerFile(Doc(), path, {}));
    const QJsonObject out = Read(path);
    EXPECT_EQ(out["showBytes"].toInt(), 48);
    // The last 8 bytes are the picture count and the sound count, both 0. The reader has also
    // checked that nothing follows them.
    EXPECT_EQ(out["tail"].toString(), "0000000000000000");
    EXPECT_TRUE(out["pages"].toArray()[0].toObject()["links"].toArray().isEmpty());
}

TEST_F(ViewerFile, CancellingLeavesNoFileAndAnOldOneAsItWas)
{
    Make(2, false);
    const QString fresh = m_dir.filePath("fresh.vod"), old = m_dir.filePath("old.vod");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old bytes");
    }
    // Step is called with page 1 once that page is written; 1 < 1 is false, so the export stops
    // with page 2 still to come.
    const auto cancelAfterFirst = [](int page, int) { return page < 1; };
    EXPECT_FALSE(WritePresentationViewerFile(Doc(), fresh, cancelAfterFirst));
    EXPECT_FALSE(WritePresentationViewerFile(Doc(), old, cancelAfterFirst));
    EXPECT_FALSE(QFile::exists(fresh));
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old bytes");
    // The one file is old.vod; a forgotten .part of either export would raise the number.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1) << "no partial file is left";
}

TEST_F(ViewerFile, AFolderThatCannotBeWrittenIsReportedAndNothingIsWritten)
{
    Make(1, false);
    // The folder doesn't exist, so creating x.vod.part fails and the export gives up before it
    // writes a byte.
    const QString path = m_dir.filePath("no/such/folder/x.vod");
    EXPECT_FALSE(WritePresentationViewerFile(Doc(), path, {}));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + ".part"));
}

} // namespace
