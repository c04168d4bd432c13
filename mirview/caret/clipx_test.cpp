// The clip on a real X clipboard: a copy serves the private format and plain text to other
// programs (xclip), a second process reads the private format back and pastes it into a document
// of its own, and the clip outlives its source and goes when another program takes the
// clipboard. The parent test starts Xvfb and runs the writer in a copy of this program there;
// the writer runs the reader in another copy.
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "caret/caretedit_testdoc.h"
#include "caret/clip_testing.h"
#include "caret/clipboardclip.h"
#include "caret/clipdata.h"
#include "caret/clippaste.h"
#include "fields/bookmark.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "caret/selectionset.h"
#include "framework/clipboard.h"
#include "framework/records.h"
#include "framework/xvfb_testing.h"
#include "model/framelist.h"
#include "model/typeset.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "pictures/pageimages_testdoc.h"

namespace {

const char kRole[] = "MIR_CLIPX_ROLE";
const char kDir[] = "MIR_CLIPX_DIR";

void PumpFor(int ms, const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Runs a program while this one goes on serving the clipboard; its output (and exit code).
QByteArray RunServing(const QString& program, const QStringList& args, const QByteArray& input = {}, int* exitCode = nullptr,
                      const QProcessEnvironment* env = nullptr)
{
    QProcess p;
    if (env)
        p.setProcessEnvironment(*env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted())
        return "<not started>";
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    PumpFor(60000, [&] { return p.state() == QProcess::NotRunning; });
    p.waitForFinished(100);
    if (exitCode)
        *exitCode = p.state() == QProcess::NotRunning ? p.exitCode() : -1;
    return p.readAll();
}

QByteArray Xclip(const QString& target) { return RunServing("xclip", {"-o", "-selection", "clipboard", "-t", target}); }

bool InRole(const char* role) { return qEnvironmentVariable(kRole) == QLatin1String(role); }

} // namespace

class ClipOnXTest : public CaretEditTest {
protected:
    // "ab", line break, "c", a paragraph end; then x, a picture, a bookmark around y, a field.
    void MakeSource()
    {
        SetText(QStringLiteral("ab") + QChar(11) + QStringLiteral("c\nxyz"));
        TCLine* second = SecondParagraph();
        ASSERT_TRUE(second);
        TCImgStack& store = *doc->GetImgStack();
        auto* picture = new TCImgObj(QString(), &store, store.AddImageData(QString(), pagetest::SolidDib(4, 4, 0x00FF00), true), true);
        picture->m_id = doc->NewFrameId();
        picture->SetFrameRect({0, 0, 720, 720}, true);
        doc->GetAnchoredFrameList()->AddFrame(picture, TCFrame::kNoZOrder);
        TCBookmark* mark = doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("mark"));
        std::unique_ptr<TCField> field = doc->GetFieldArray()->CreateFieldByTag(0);
        field->SetName(QStringLiteral("F"));
        const uint16_t fieldId = doc->GetFieldArray()->AddField(field);
        TCCharNodeArray* nodes = second->GetNodes();
        // x [pic] [mark y mark] [field z field]
        nodes->InsertAt(1, MakeCharNode(uint32_t(picture->m_id), m_att, 3));
        nodes->InsertAt(2, MakeCharNode(mark->m_id, m_att, 1, 1));
        nodes->InsertAt(4, MakeCharNode(mark->m_id, m_att, 1, 2));
        nodes->InsertAt(5, MakeCharNode(fieldId, m_att, 4, 1));
        nodes->InsertAt(7, MakeCharNode(fieldId, m_att, 4, 2));
        second->SetLineFlag(1, 1);
    }
    void Select(TCLine* from, int fromIndex, TCLine* to, int toIndex) { Caret().SetSelection(from, fromIndex, to, toIndex); }
    // The first line of the second paragraph (the line break ends a line, not the paragraph).
    TCLine* SecondParagraph() const
    {
        TCLine* l = Next(Body()->GetFirstLine());
        while (l && !l->IsParagraphFirst())
            l = Next(l);
        return l;
    }
};

// Writer: copies through AddSelectionData and lets xclip and a second process read the clip.
TEST_F(ClipOnXTest, Writer)
{
    if (!InRole("writer"))
        GTEST_SKIP() << "runs inside ClipOnX.UnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    MakeSource();
    TCLine* first = Body()->GetFirstLine();
    TCLine* second = SecondParagraph();
    ASSERT_TRUE(second);
    const QString privateMime = fw::ClipboardFormatMime(PrivateClipFormat());
    EXPECT_EQ(privateMime, QStringLiteral("application/x-mirview-mireth-format"));

    // "ab", line break, "c" and its paragraph end.
    Select(first, 0, second, 0);
    ASSERT_TRUE(AddSelectionData(Caret(), false));
    PumpFor(300, [] { return false; });
    const QByteArray targets = Xclip("TARGETS");
    EXPECT_TRUE(targets.contains(privateMime.toUtf8())) << targets.toStdString();
    EXPECT_TRUE(targets.contains("text/plain")) << targets.toStdString();
    EXPECT_EQ(Xclip("text/plain"), QByteArray("ab\r\nc\r\n"));

    // Everything: the reader gets the private format.
    Select(first, 0, second, second->GetCharCount() - 1);
    ASSERT_TRUE(AddSelectionData(Caret(), false));
    TCClipData* clip = CurrentClipboardClipData();
    ASSERT_TRUE(clip);
    EXPECT_EQ(Xclip("text/plain"), QByteArray("ab\r\nc\r\nx yz"));
    const QString dir = qEnvironmentVariable(kDir);
    QFile dump(dir + QStringLiteral("/writer.txt"));
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    dump.write(QByteArray::fromStdString(cliptest::Dump(*clip)));
    dump.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kRole, "reader");
    int code = -1;
    const QByteArray log = RunServing(QCoreApplication::applicationFilePath(), {"--gtest_filter=ClipOnXTest.Reader"}, {}, &code, &env);
    EXPECT_EQ(code, 0) << log.toStdString();
    EXPECT_TRUE(log.contains("[  PASSED  ] 1 test")) << log.toStdString();

    // A working copy pasted back into its source keeps every attribute index.
    const int atts = doc->GetTextAttArray()->GetCount();
    Caret().SetPosition(first, 0, TCCaret::kText);
    QString error;
    ASSERT_EQ(PasteClipboard(Caret(), 0, &error), 1) << error.toStdString();
    EXPECT_EQ(doc->GetTextAttArray()->GetCount(), atts);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Body()->GetFirstLine()->GetCharNode(uint16_t(i))->attr, m_att);

    // Selected objects: pictures of them as BMP, EMF and PNG; the PNG is as large as the frames
    // at 96 dots per inch, grown by 2 + 2 pixels across and 3 + 2 down.
    auto* box = new TCFrame;
    box->m_type = TCFrame::kRectangle;
    box->m_id = doc->NewFrameId();
    box->SetFrameRect({1440, 1440, 2880, 2160}, true);
    box->SetPage(doc->GetBodyPages()->GetAt(0), 0);
    doc->GetAnchoredFrameList()->AddFrame(box, TCFrame::kNoZOrder);
    doc->m_selection->AddTail(box);
    Caret().m_mode = TCCaret::kObjects;
    ASSERT_TRUE(AddSelectionData(Caret(), false));
    const QByteArray objectTargets = Xclip("TARGETS");
    for (const char* mime : {"image/bmp", "image/emf", "image/png"})
        EXPECT_TRUE(objectTargets.contains(mime)) << mime << " in " << objectTargets.toStdString();
    EXPECT_FALSE(objectTargets.contains("text/plain"));
    const QString png = dir + QStringLiteral("/objects.png");
    {
        QFile f(png);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Xclip("image/png"));
    }
    if (!QStandardPaths::findExecutable("pngcheck").isEmpty()) {
        int pngOk = -1;
        const QByteArray check = RunServing("pngcheck", {png}, {}, &pngOk);
        EXPECT_EQ(pngOk, 0) << check.toStdString();
    }
    EXPECT_EQ(RunServing("identify", {"-format", "%wx%h", png}), QByteArray("100x53"));
    EXPECT_TRUE(Xclip("image/bmp").startsWith("BM"));
    const QByteArray emf = Xclip("image/emf");
    ASSERT_GE(emf.size(), 44);
    EXPECT_EQ(fw::GetU32(reinterpret_cast<const uint8_t*>(emf.constData()) + 40), 0x464D4520u); // " EMF"
    // A fresh copy, nothing of it rendered yet, outlives its document.
    ASSERT_TRUE(AddSelectionData(Caret(), false));
    doc->m_selection->RemoveAll(false);
    Caret().m_mode = TCCaret::kText;

    // The source closes: the renderings still read.
    doc->OnCloseDocument();
    doc.reset();
    EXPECT_EQ(Xclip("image/png").left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_FALSE(Xclip(privateMime).isEmpty());
    // Another program takes the clipboard: the clip goes.
    RunServing("xclip", {"-i", "-selection", "clipboard"}, "taken by xclip");
    PumpFor(10000, [] { return fw::CurrentClipboardClip() == nullptr; });
    EXPECT_EQ(fw::CurrentClipboardClip(), nullptr);
}

// Reader: another process reads the private format and pastes it into a document of its own.
TEST_F(ClipOnXTest, Reader)
{
    if (!InRole("reader"))
        GTEST_SKIP() << "runs inside ClipOnXTest.Writer";
    // A new document that holds a field named F, a bookmark and attributes of its own.
    auto target = std::make_unique<CZelDoc>();
    ASSERT_TRUE(target->OnNewDocument());
    std::unique_ptr<TCField> own = target->GetFieldArray()->CreateFieldByTag(0);
    own->SetName(QStringLiteral("F"));
    ASSERT_NE(target->GetFieldArray()->AddField(own), 0);
    target->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("other"));
    for (int i = 0; i < 3; ++i) {
        TCTextAtt att = *target->GetDefaultTextAtt();
        att.data()[10] = uint8_t(20 + i);
        target->GetTextAttArray()->FindOrAdd(att);
    }
    const int atts = target->GetTextAttArray()->GetCount();
    const int32_t framesBefore = target->m_nextFrameId;
    QString error;
    std::unique_ptr<TCClipData> clip = ReadClipboardClip(target.get(), &error);
    ASSERT_TRUE(clip) << error.toStdString();
    QFile writer(qEnvironmentVariable(kDir) + QStringLiteral("/writer.txt"));
    ASSERT_TRUE(writer.open(QIODevice::ReadOnly));
    EXPECT_EQ(cliptest::Dump(*clip), writer.readAll().toStdString());
    ASSERT_TRUE(clip->m_anchoredFrames);

    // Pasted twice, from two working copies.
    TCLine* first = target->GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine();
    for (int i = 0; i < 2; ++i) {
        TCClipData copy;
        copy.CopyFrom(*clip);
        target->m_caret->SetPosition(first, 0, TCCaret::kText);
        ASSERT_EQ(PasteClipAtCaret(*target->m_caret, copy), 1);
        first = target->GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine();
    }
    std::vector<int32_t> frames;
    std::vector<uint32_t> fields, bookmarks;
    uint16_t attrOfA = 0;
    for (TCLine* l = first; l; l = Next(l))
        for (int i = 0; i < l->GetCharCount(); ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            if (n->IsObject())
                frames.push_back(int32_t(n->value));
            else if (n->kind == 4 && n->flags == 1)
                fields.push_back(n->value);
            else if (n->kind == 1 && n->flags == 1)
                bookmarks.push_back(n->value);
            else if (n->kind == 0 && n->value == u'a')
                attrOfA = n->attr;
        }
    // New frame, field and bookmark ids, one set per paste.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NE(frames[0], frames[1]);
    for (int32_t id : frames) {
        EXPECT_GT(id, framesBefore);
        EXPECT_TRUE(target->GetAnchoredFrameList()->FindFrameById(id));
    }
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_NE(fields[0], fields[1]);
    for (uint32_t id : fields) {
        const TCField* f = target->GetFieldArray()->FindById(id);
        ASSERT_TRUE(f);
        EXPECT_NE(f->GetName(), QStringLiteral("F"));
    }
    // The second paste finds the bookmark's name taken by the first: one bookmark came.
    EXPECT_EQ(bookmarks.size(), 1u);
    EXPECT_TRUE(target->GetTypesetInfo()->GetBookmarks().FindByName(QStringLiteral("mark")));
    // The target's own attribute and font indexes for the source's face.
    EXPECT_GE(attrOfA, atts);
    const TCTextAtt& att = target->GetTextAttArray()->GetAtOrDefault(attrOfA);
    EXPECT_EQ(target->GetFontArray()->GetAt(att.GetLatinFace())->GetFaceName(), QStringLiteral("Courier New"));
    // One picture, two references.
    ASSERT_EQ(target->GetImgStack()->GetSize(), 1);
    EXPECT_EQ(target->GetImgStack()->GetAt(0)->m_refs, 2);
}

TEST(ClipOnX, UnderXvfb)
{
    if (!qEnvironmentVariable(kRole).isEmpty())
        GTEST_SKIP();
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xclip").isEmpty())
        GTEST_SKIP() << "Xvfb or xclip is not installed";
    fw::VirtualDisplay x(340);
    const QString display = x.Display();
    ASSERT_FALSE(display.isEmpty());
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(kRole, "writer");
    env.insert(kDir, dir.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ClipOnXTest.Writer"});
    ASSERT_TRUE(child.waitForFinished(180000));
    const QString log = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains("[  PASSED  ] 1 test")) << log.toStdString();
}
