#include "pictures/pictureinsert.h"

#include <optional>

#include <gtest/gtest.h>

#include <QMimeData>
#include <QSize>
#include <QTemporaryDir>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "editing/editservices.h"
#include "editing/macrohooks_testing.h"
#include "editing/zelop.h"
#include "framework/gdi/metafile.h"
#include "imgfx.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "table/table.h"
#include "tableedit/tableframes.h"
#include "pictures/pageimages_testdoc.h"

namespace {

// Records the undo steps insertions ask for; restores the slot on exit.
struct RecordedSteps {
    RecordedSteps() : saved(PictureInsertServices())
    {
        Current() = this;
        PictureInsertServices().recordInsertedFrame = [](TCZelOp&, TCFrame& frame, bool inText) {
            Current()->steps.emplace_back(frame.m_id, inText);
            return true;
        };
    }
    ~RecordedSteps()
    {
        PictureInsertServices() = saved;
        Current() = nullptr;
    }
    static RecordedSteps*& Current()
    {
        static RecordedSteps* current = nullptr;
        return current;
    }
    TCPictureInsertServices saved;
    std::vector<std::pair<int32_t, bool>> steps;
};

class PictureInsert : public ::testing::Test, public pagetest::PageDoc {
protected:
    void SetUp() override
    {
        Make(1, false);
        ASSERT_TRUE(m_dir.isValid());
        m_op = Doc().GetZelOp();
        ASSERT_NE(m_op, nullptr);
        m_steps.emplace();
    }
    // A 40 × 20 picture file.
    QString PictureFile(const QString& name, uint32_t colour)
    {
        const QString path = m_dir.filePath(name);
        HGLOBALMEM dib = pagetest::SolidDib(40, 20, colour);
        EXPECT_NE(ProgramImgFX().SaveImage(path, dib), 0);
        GlobalMemFree(dib);
        return path;
    }
    TCFrame* TextBox() const
    {
        const TCFrameList& list = m_d->Page(1)->GetBodyFrames();
        for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f))
            if (f->m_type == TCFrame::kTextBox)
                return f;
        return nullptr;
    }

    QTemporaryDir m_dir;
    TCZelOp* m_op = nullptr;
    // Made after the document (whose start-up installs the real undo step), restored before it.
    std::optional<RecordedSteps> m_steps;
};

TEST_F(PictureInsert, AtTheCaretThePictureBecomesAnAnchorCharacter)
{
    TCLine* line = TextBox()->GetFirstLine();
    ASSERT_NE(line, nullptr);
    const int before = line->GetNodes()->GetSize();
    m_op->GetCaret()->SetPosition(line, 3, TCCaret::kText);
    TCImgObj* picture = m_op->InsertPictureFromFile(PictureFile("a.bmp", 0x0000FF), nullptr, false);
    ASSERT_NE(picture, nullptr);
    TCLine* anchor = picture->m_anchorLine;
    ASSERT_NE(anchor, nullptr);
    const TCCharNode& node = (*anchor->GetNodes())[picture->m_anchorIndex];
    EXPECT_EQ(node.kind, 3);
    EXPECT_EQ(int32_t(node.value), picture->m_id);
    EXPECT_EQ(picture->GetPlacementMode(), 1);
    EXPECT_EQ(picture->GetOwnerList(), Doc().GetBodyAnchoredFrames());
    // The caret stands behind the new character; the paragraph was composed with it.
    EXPECT_EQ(m_op->GetCaret()->m_line, anchor);
    EXPECT_EQ(m_op->GetCaret()->m_index, picture->m_anchorIndex + 1);
    int total = 0;
    for (TCLine* l = TextBox()->GetFirstLine(); l; l = TextBox()->GetLineList()->GetNext(l))
        total += l->GetNodes()->GetSize();
    EXPECT_EQ(total, before + 1);
    EXPECT_EQ(m_steps->steps, (std::vector<std::pair<int32_t, bool>>{{picture->m_id, true}}));
    // 40 × 20 pixels at 96 per inch, fitted into the text box, which it fits.
    EXPECT_EQ(picture->m_rect.Width(), 600);
    EXPECT_EQ(picture->m_rect.Height(), 300);
}

TEST_F(PictureInsert, ARememberedPositionTakesThePictureOnceAndAStaleOneIsForgotten)
{
    TCLine* line = TextBox()->GetFirstLine();
    ASSERT_GE(line->GetNodes()->GetSize(), 6);
    // With no caret in the text, a position left by another command still puts the picture in
    // the text, there, and is used once.
    m_op->GetCaret()->ClearMode();
    m_op->m_mouseMode = 1;
    RememberPictureInsertPosition(&Doc(), line, 5);
    TCImgObj* first = m_op->InsertPictureFromFile(PictureFile("a.bmp", 0x0000FF), nullptr, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_anchorLine, line);
    EXPECT_EQ(first->m_anchorIndex, 5);
    EXPECT_EQ(m_op->GetCaret()->m_mode, TCCaret::kText);
    EXPECT_FALSE(HasPictureInsertPosition());

    // A position the text no longer holds is dropped; the picture goes where the caret is.
    RememberPictureInsertPosition(&Doc(), line, 5);
    EXPECT_TRUE(HasPictureInsertPosition());
    line->GetNodes()->RemoveAt(1, line->GetNodes()->GetSize() - 2);
    m_op->GetCaret()->SetPosition(line, 1, TCCaret::kText);
    TCImgObj* second = m_op->InsertPictureFromFile(PictureFile("b.bmp", 0x00FF00), nullptr, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_anchorLine, line);
    EXPECT_EQ(second->m_anchorIndex, 1);
    EXPECT_FALSE(HasPictureInsertPosition());

    // One left in another document is forgotten too, and without a text caret the picture floats.
    struct OtherDoc : pagetest::PageDoc {
        TCLine* FirstLine() const { return m_d->Page(1)->GetBodyFrames().GetFirst()->GetFirstLine(); }
    } other;
    other.Make(1, false);
    RememberPictureInsertPosition(&other.Doc(), other.FirstLine(), 0);
    m_op->GetCaret()->ClearMode();
    m_op->m_mouseMode = 0;
    TCImgObj* third = m_op->InsertPictureFromFile(PictureFile("c.bmp", 0xFF0000), nullptr, false);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->IsFloating());
    EXPECT_FALSE(HasPictureInsertPosition());
}

TEST_F(PictureInsert, APictureNeverGoesBetweenAFieldStartAndItsText)
{
    TCLine* line = TextBox()->GetFirstLine();
    ASSERT_GE(line->GetNodes()->GetSize(), 4);
    line->GetNodes()->At(2)->kind = 4;
    line->GetNodes()->At(2)->flags = 0x01;
    m_op->GetCaret()->SetPosition(line, 3, TCCaret::kText);
    TCImgObj* picture = m_op->InsertPictureFromFile(PictureFile("a.bmp", 0x0000FF), nullptr, false);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->m_anchorIndex, 2);
    EXPECT_EQ((*line->GetNodes())[3].kind, 4);
}

TEST_F(PictureInsert, ATextFrameThatGrowsGivesThePictureRoomAsTallAsItIsWide)
{
    TCFrame* box = TextBox();
    box->m_flags |= 0x1000;
    box->m_rect.bottom = box->m_rect.top + 200;
    // 40 × 20 pixels = 600 × 300 twips: it fits the box's width, and now its height too.
    m_op->GetCaret()->SetPosition(box->GetFirstLine(), 1, TCCaret::kText);
    TCImgObj* picture = m_op->InsertPictureFromFile(PictureFile("a.bmp", 0x0000FF), nullptr, false);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->m_rect.Height(), 300);
}

TEST_F(PictureInsert, AMacroBeingRecordedGetsTheFileAndWhereItWent)
{
    TCMacroCapture recorded;
    m_op->GetCaret()->SetPosition(TextBox()->GetFirstLine(), 1, TCCaret::kText);
    const QString a = PictureFile("a.bmp", 0x0000FF);
    TCImgObj* inText = m_op->InsertPictureFromFile(a, nullptr, false);
    m_op->GetCaret()->ClearMode();
    const QString b = PictureFile("b.bmp", 0x00FF00), c = PictureFile("c.bmp", 0xFF0000);
    ASSERT_EQ(m_op->InsertPictures({b, c}, 5, 5, nullptr), 2);
    ASSERT_NE(inText, nullptr);
    // Each frame's id is a script variable, which the action names last.
    ASSERT_EQ(recorded.Ids(), (std::vector<int>{8382, 8382, 8382}));
    ASSERT_EQ(recorded.variables.size(), 3u);
    EXPECT_EQ(recorded.variables[0], inText->m_id);
    const auto& first = recorded.actions[0];
    EXPECT_EQ(first.texts, QStringList{a});
    EXPECT_EQ(first.numbers, (std::vector<int>{1, 0, 0, 0, 0, 0, 0})) << "in the text, no rectangle, variable 0";
    EXPECT_EQ(recorded.actions[1].numbers.front(), 0) << "floating";
    EXPECT_EQ(recorded.actions[1].numbers.back(), 1);
    EXPECT_EQ(recorded.actions[2].texts, QStringList{c});
    // Not recording: nothing.
    EditingServices().macroRecording = [] { return false; };
    m_op->InsertPictureFromFile(a, nullptr, false);
    EXPECT_EQ(recorded.actions.size(), 3u);
}

TEST_F(PictureInsert, AnAnchorInMarkedTextTakesTheAttributeWithoutMarks)
{
    TCLine* line = TextBox()->GetFirstLine();
    TCTextAtt marked = Doc().GetTextAttArray()->GetAtOrDefault((*line->GetNodes())[2].attr);
    marked.SetMarkFlags(0x05);
    const uint16_t markedIndex = Doc().GetTextAttArray()->FindOrAdd(marked);
    line->GetNodes()->At(2)->attr = markedIndex;
    m_op->GetCaret()->ClearMode(); // the caret elsewhere: the node before gives the attribute
    auto* frame = new TCFrame;
    frame->m_id = Doc().NewFrameId();
    m_op->InsertFrameAnchor(line, 3, frame, false, 0, TCFrame::kNoZOrder);
    const TCCharNode& anchor = (*line->GetNodes())[3];
    EXPECT_EQ(anchor.kind, 3);
    EXPECT_NE(anchor.attr, markedIndex);
    EXPECT_EQ(Doc().GetTextAttArray()->GetAtOrDefault(anchor.attr).GetMarkFlags(), 0);
    EXPECT_EQ(frame->GetPlacementMode(), 1);
}

TEST_F(PictureInsert, SeveralFilesFloatInACascadeEachItsOwnStep)
{
    m_op->GetCaret()->ClearMode();
    const QStringList files{PictureFile("1.bmp", 0xFF0000), PictureFile("2.bmp", 0x00FF00), PictureFile("3.bmp", 0x0000FF)};
    EXPECT_EQ(m_op->InsertPictures(files, 5, 5, nullptr), 3);
    ASSERT_EQ(m_steps->steps.size(), 3u);
    std::vector<TCImgObj*> pictures;
    for (const auto& [id, inText] : m_steps->steps) {
        EXPECT_FALSE(inText);
        TCFrame* frame = Doc().FindFrameById(id);
        ASSERT_NE(dynamic_cast<TCImgObj*>(frame), nullptr);
        pictures.push_back(static_cast<TCImgObj*>(frame));
    }
    // Centred on the page (nothing narrower shows without a view), then 5 mm = 283 twips apart.
    const int32_t paper = m_d->Page(1)->m_paper.m_width;
    EXPECT_EQ(pictures[0]->m_rect.left, (paper - 600) / 2);
    for (size_t i = 1; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i]->m_rect.left - pictures[i - 1]->m_rect.left, 283);
        EXPECT_EQ(pictures[i]->m_rect.top - pictures[i - 1]->m_rect.top, 283);
        EXPECT_TRUE(pictures[i]->IsFloating());
    }
    // The last one is the selection; the store holds one item per file, each embedded once.
    EXPECT_EQ(m_op->GetSelection()->GetFirstFrame(), pictures[2]);
    EXPECT_EQ(Doc().GetImgStack()->GetSize(), 4); // with the fixture's own picture
    EXPECT_EQ(Doc().GetImgStack()->FindItem(pictures[1]->m_imageKey)->m_embeddedRefs, 1);
    // A file that cannot be read inserts nothing and leaves nothing in the store.
    EXPECT_EQ(m_op->InsertPictures({m_dir.filePath("missing.bmp")}, 5, 5, nullptr), 0);
    EXPECT_EQ(Doc().GetImgStack()->GetSize(), 4);
}

TEST_F(PictureInsert, ClipboardPicturesOfEachKind)
{
    m_op->GetCaret()->ClearMode();
    TCImgStack& store = *Doc().GetImgStack();
    // A 32-bit DIB is stored with 24 bits.
    {
        QByteArray dib(40 + 2 * 4, '\0');
        auto* p = reinterpret_cast<uint8_t*>(dib.data());
        fw::PutU32(p, 40);
        fw::PutU32(p + 4, 2);
        fw::PutU32(p + 8, 1);
        fw::PutU16(p + 12, 1);
        fw::PutU16(p + 14, 32);
        fw::PutU32(p + 40, 0x00112233);
        fw::PutU32(p + 44, 0x00445566);
        QMimeData data;
        data.setData(kMimeDib, dib);
        ASSERT_EQ(m_op->PasteClipboardPicture(data), 1);
        const TCFrame* frame = Doc().FindFrameById(m_steps->steps.back().first);
        const auto* picture = dynamic_cast<const TCImgObj*>(frame);
        ASSERT_NE(picture, nullptr);
        HGLOBALMEM stored = store.GetImage(picture->m_imageKey);
        ASSERT_TRUE(IsDibHandle(stored));
        EXPECT_EQ(fw::GetU16(stored->data + 14), 24);
        EXPECT_EQ(stored->data[40], 0x33);
        EXPECT_EQ(stored->data[43], 0x66);
    }
    // An enhanced metafile becomes a vector picture.
    {
        fw::EmfRecorder emf(QRect(0, 0, 2540, 1270));
        emf.Rectangle(0, 0, 96, 48);
        const std::vector<uint8_t> bytes = emf.Finish();
        QMimeData data;
        data.setData(kMimeEmf, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        ASSERT_EQ(m_op->PasteClipboardPicture(data), 1);
        const auto* picture = dynamic_cast<const TCImgObj*>(Doc().FindFrameById(m_steps->steps.back().first));
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->IsVectorImage());
        // The frame is the metafile's frame, 1 × 0.5 inch (its edges are inclusive).
        EXPECT_NEAR(picture->m_rect.Width(), 1440, 1);
        EXPECT_NEAR(picture->m_rect.Height(), 720, 1);
    }
    // A bare classic metafile gets a one-inch box at 1440 units per inch.
    {
        fw::WmfRecorder wmf;
        wmf.Rectangle(0, 0, 100, 50);
        const std::vector<uint8_t> bytes = wmf.Finish();
        QMimeData data;
        data.setData(kMimeWmf, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        ASSERT_EQ(m_op->PasteClipboardPicture(data), 1);
        const auto* picture = dynamic_cast<const TCImgObj*>(Doc().FindFrameById(m_steps->steps.back().first));
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->IsVectorImage());
        EXPECT_EQ(picture->m_rect.Width(), 1440);
    }
    const size_t steps = m_steps->steps.size();
    QMimeData text;
    text.setText(QStringLiteral("no picture"));
    EXPECT_EQ(m_op->PasteClipboardPicture(text), 0);
    QMimeData broken;
    broken.setData(kMimeDib, QByteArray("BM not a bitmap"));
    EXPECT_EQ(m_op->PasteClipboardPicture(broken), 0);
    EXPECT_EQ(m_steps->steps.size(), steps);
}

} // namespace

TEST_F(PictureInsert, InACellThePictureFitsTheRoomItsParagraphsLineSpacingLeaves)
{
    // A one-cell table 500 twips high (no top or bottom margin) in the text box's text; the
    // cell's paragraph takes 300 twips of line spacing.
    TCFrame* box = TextBox();
    TCFrame* tableFrame = BuildTableFrame(&Doc(), m_d->Page(1), nullptr, 0, {0, 0, 3000, 500}, 1, 1, 0, 0, nullptr);
    ASSERT_NE(tableFrame, nullptr);
    tableFrame->m_flags |= 0x100;
    Doc().GetBodyAnchoredFrames()->AddFrame(tableFrame, TCFrame::kNoZOrder);
    ASSERT_EQ(tableFrame->SetAnchor(box->GetFirstLine(), 0), 1);
    TCLine* cellLine = TableOfFrame(tableFrame)->GetFirstCell()->GetFrame()->GetFirstLine();
    TCParaAtt spaced = Doc().GetParaAttArray()->GetAt(cellLine->GetParaAttIndex());
    spaced.SetLineSpacingMode(0);
    spaced.SetLineSpacingValue(300);
    cellLine->SetParaAttIndex(uint16_t(Doc().GetParaAttArray()->FindOrAdd(spaced)));

    // 40 × 20 pixels = 600 × 300 twips, fitted into 500 − 300 = 200 twips of height.
    m_op->GetCaret()->SetPosition(cellLine, 0, TCCaret::kText);
    TCImgObj* picture = m_op->InsertPictureFromFile(PictureFile("a.bmp", 0x0000FF), nullptr, false);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->m_rect.Height(), 200);
    EXPECT_EQ(picture->m_rect.Width(), 400);
}
