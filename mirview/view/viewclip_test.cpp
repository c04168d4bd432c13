// The view's clipboard commands through its command map (copy and select all on a read-only
// document, pasting twice, pasting what another program put there), the import's order of
// formats, the document-file test of dropped files, and drops of the text selection with their
// undo giving the saved streams back.
#include "view/viewclip.h"

#include <set>

#include <gtest/gtest.h>

#include "mir_testdirs.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QRubberBand>
#include <QToolButton>
#include <QMimeData>
#include <QUrl>

#include "caret/caret.h"
#include "caret/clipboardclip.h"
#include "caret/clipdata.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "caret/findreplace.h"
#include "editing/charedit.h"
#include "fields/captions.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "editing/noteinsert.h"
#include "editing/notes.h"
#include "editing/notetexts.h"
#include "editing/selectiondrop.h"
#include "editing/zelop.h"
#include "framework/clipboard.h"
#include "framework/prompt.h"
#include "drawing/drawfactory.h"
#include "drawing/drawobj.h"
#include "framework/gdi/testing.h"
#include "layout/glyphrun.h"
#include "framework/ui/command.h"
#include "framework/ui/dialogrunner.h"
#include "table/table_testing.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableinsert.h"
#include "tableedit/tablemanager.h"
#include "framework/strings.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "model/cellformula.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/style.h"
#include "model/framegeom.h"
#include "undo/undo_testdoc.h"
#include "undo/undorecord.h"
#include "view/rangeservices.h"
#include "view/viewdoc_testing.h"
#include "view/viewhosts.h"
#include "view/zelview.h"

namespace {

// Every table the view's clipboard half fills, put back afterwards.
class ScopedClipSlots {
public:
    ScopedClipSlots()
        : m_view(ViewServices()), m_input(InputServices()), m_geom(FrameGeomServices()), m_lines(LineEditHooks()),
          m_undo(UndoServices()), m_range(RangeCommandServices()), m_import(ClipImportServices()), m_drag(DragRunner())
    {
        InstallViewClipServices();
    }
    ~ScopedClipSlots()
    {
        ViewServices() = m_view;
        InputServices() = m_input;
        FrameGeomServices() = m_geom;
        LineEditHooks() = m_lines;
        UndoServices() = m_undo;
        RangeCommandServices() = m_range;
        ClipImportServices() = m_import;
        DragRunner() = m_drag;
        DropPosition().Clear();
        fw::ClearClipboardClip();
    }

private:
    std::remove_reference_t<decltype(ViewServices())> m_view;
    std::remove_reference_t<decltype(InputServices())> m_input;
    std::remove_reference_t<decltype(FrameGeomServices())> m_geom;
    std::remove_reference_t<decltype(LineEditHooks())> m_lines;
    std::remove_reference_t<decltype(UndoServices())> m_undo;
    std::remove_reference_t<decltype(RangeCommandServices())> m_range;
    TCClipImportServices m_import;
    TCDragRunner m_drag;
};

class ViewClipTest : public undotest::UndoDocTest {
protected:
    void SetUp() override
    {
        m_plain = !m_withObjects;
        m_paragraphs = m_withObjects ? 30 : 6;
        undotest::UndoDocTest::SetUp();
        if (HasFatalFailure())
            return;
        m_slots = std::make_unique<ScopedClipSlots>();
        view = std::make_unique<CZelView>(doc.get());
        view->resize(640, 480);
        view->OnInitialUpdate();
        view->GetZelOp()->m_mouseMode = 1;
        doc->m_caret->SetOwner(view->GetZelOp(), false);
        // The view's first update lays out what was pending: that is the state to come back to.
        s0 = Save();
    }
    void TearDown() override
    {
        view.reset();
        m_slots.reset();
        undotest::UndoDocTest::TearDown();
    }
    TCCaret& Caret() { return *doc->m_caret; }
    // The characters of paragraph n (without its paragraph mark).
    QString Text(int n) const
    {
        QString out;
        for (TCLine* l = Paragraph(n); l; l = undotest::NextLine(l)) {
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode* node = l->GetCharNode(uint16_t(i));
                if (node->kind == 0 && node->value != 10)
                    out += QChar(char16_t(node->value));
            }
            if (l->IsParagraphLast())
                break;
        }
        return out;
    }
    // The line and index of the k-th character of paragraph n.
    std::pair<TCLine*, int> At(int n, int k) const
    {
        for (TCLine* l = Paragraph(n); l; l = undotest::NextLine(l)) {
            if (k < l->GetCharCount() || l->IsParagraphLast())
                return {l, k};
            k -= l->GetCharCount();
        }
        return {nullptr, 0};
    }
    void Select(int n, int from, int to)
    {
        auto [a, ai] = At(n, from);
        auto [c, ci] = At(n, to);
        Caret().SetSelection(a, ai, c, ci);
    }
    void PlaceCaret(int n, int k)
    {
        auto [l, i] = At(n, k);
        Caret().SetPosition(l, i, TCCaret::kText);
    }
    void Type(const QString& text)
    {
        ASSERT_EQ(view->GetZelOp()->InsertString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 0, 1, 0, 0,
                      0, nullptr),
            1);
    }
    void ExpectUndoneToStart(int pushed)
    {
        for (int i = 0; i < pushed; ++i)
            ASSERT_EQ(Undo().Undo(Op()), 1);
        undotest::Streams undone = Save(), start = s0;
        undone.erase(QStringLiteral("Attribute"));
        start.erase(QStringLiteral("Attribute"));
        EXPECT_TRUE(undone == start) << undotest::Differences(start, undone).toStdString() << "\n" << Dump().toStdString();
    }

    bool m_withObjects = false;
    viewtest::ScopedOptions m_options;
    ScopedViewServices m_viewServices;
    std::unique_ptr<ScopedClipSlots> m_slots;
    std::unique_ptr<CZelView> view;
};

TEST_F(ViewClipTest, CopyAndSelectAllWorkReadOnlyWhilePasteChangesNothing)
{
    doc->m_flags |= CZelDoc::kReadOnly;
    PlaceCaret(1, 3);
    ASSERT_TRUE(view->OnCommand(57642));
    EXPECT_EQ(Caret().m_mode, TCCaret::kBlock);
    ASSERT_TRUE(view->OnCommand(57634));
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(Text(0))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(Text(5))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("\r\n")));
    PlaceCaret(2, 0);
    view->OnCommand(57637);
    view->OnCommand(57635);
    EXPECT_TRUE(Save() == s0);
}

// The sample document as the program opens it: select all and copy leave the last paragraph's
// mark out; after pasting HTML at the start (the reader builds it at the end of the text and
// moves it up) and after undoing that, the copy is the same but for the pasted text, with no
// paragraph left over at the end.
TEST(ViewClipSampleTest, SelectAllAndCopyGiveTheSameEndBeforeAndAfterAnHtmlPasteAndItsUndo)
{
    ScopedViewServices services;
    auto clipSlots = std::make_unique<ScopedClipSlots>();
    viewtest::ScopedOptions options;
    auto doc = std::make_unique<CZelDoc>();
    ASSERT_TRUE(doc->LoadFromCompoundFile(QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt")));
    auto view = std::make_unique<CZelView>(doc.get());
    view->resize(640, 480);
    view->OnInitialUpdate();
    view->GetZelOp()->m_mouseMode = 1;
    doc->m_caret->SetOwner(view->GetZelOp(), false);
    const auto copyAll = [&] {
        doc->m_caret->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
        EXPECT_TRUE(view->OnCommand(57642));
        EXPECT_TRUE(view->OnCommand(57634));
        return QGuiApplication::clipboard()->text();
    };
    const QString before = copyAll();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_FALSE(before.endsWith(QStringLiteral("\r\n")));
    auto* html = new QMimeData;
    html->setData(QStringLiteral("text/html"),
        QStringLiteral(u"<html><body><pre>가나다 from LibreOffice</pre>\n</body></html>").toUtf8());
    QGuiApplication::clipboard()->setMimeData(html);
    doc->m_caret->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
    ASSERT_TRUE(view->OnCommand(57637));
    EXPECT_EQ(copyAll().toStdString(), (QStringLiteral(u"가나다 from LibreOffice") + before).toStdString());
    ASSERT_EQ(doc->m_undoManager->Undo(doc->GetZelOp()), 1);
    EXPECT_EQ(copyAll().toStdString(), before.toStdString());
    view.reset();
    clipSlots.reset();
}

// Select all in the text makes the find engine's next search start afresh, not continue within
// the old selection.
TEST_F(ViewClipTest, SelectAllStartsTheNextSearchAfresh)
{
    TCFindReplace* existing = ExistingProgramFindEngine();
    struct Restore {
        TCZelOp* op;
        bool fresh;
        uint32_t options;
        ~Restore()
        {
            TCFindReplace& f = *ExistingProgramFindEngine();
            f.SetZelOp(op);
            f.m_newSearch = fresh;
            f.m_options = options;
        }
    } restore{existing ? existing->GetZelOp() : nullptr, existing && existing->m_newSearch,
        existing ? existing->m_options : 0u};
    TCFindReplace& find = ProgramFindEngine(view->GetZelOp());
    find.m_newSearch = false;
    find.m_options = TCFindReplace::kMatchSelected | TCFindReplace::kMatchCase;
    // The shell's end of a selection (scope, highlighter) sees the whole text selected.
    int completed = 0;
    InputServices().selectionCompleted = [&](TCZelOp& op) {
        ++completed;
        EXPECT_EQ(op.GetCaret()->m_mode, TCCaret::kBlock);
    };
    PlaceCaret(2, 3);
    ASSERT_TRUE(view->OnCommand(57642));
    EXPECT_EQ(Caret().m_mode, TCCaret::kBlock);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(find.m_newSearch);
    EXPECT_EQ(find.m_options, TCFindReplace::kMatchCase);
}

TEST_F(ViewClipTest, TwoPastesGiveTheSameClipAndAfterAnotherOwnerThePasteReadsTheClipboard)
{
    const QString word = Text(1).mid(2, 9);
    Select(1, 2, 11);
    s0 = Save(); // the selection marks its lines for the highlight
    ASSERT_TRUE(view->OnCommand(57634));
    EXPECT_TRUE(Save() == s0) << "a copy changes nothing";
    const int before = Undo().GetUndoCount();
    // The style combos are refilled after the clip's paste.
    static int refills = 0;
    refills = 0;
    struct RestoreStyles {
        TCStyleServices saved = StyleServices();
        ~RestoreStyles() { StyleServices() = saved; }
    } restoreStyles;
    StyleServices().refillStyleCombos = [](const QStringList&) { ++refills; };
    PlaceCaret(3, 0);
    view->OnCommand(57637);
    EXPECT_EQ(refills, 1);
    // The paste's options belong just below the caret, on its page.
    const TCPasteState& state = PasteStateOf(doc.get());
    EXPECT_EQ(state.optionKind, 1);
    EXPECT_EQ(state.anchorPage, Caret().m_line->GetPage()->m_pageNumber);
    EXPECT_GT(state.anchorY, Caret().m_line->GetFrame()->m_rect.top + Caret().m_line->GetY());
    view->OnCommand(57637);
    EXPECT_TRUE(Text(3).startsWith(word + word)) << Text(3).toStdString();
    // Another program's text: its CR LF ends a paragraph.
    QGuiApplication::clipboard()->setText(QStringLiteral("xyz\r\nabc"));
    EXPECT_EQ(CurrentClipboardClipData(), nullptr);
    PlaceCaret(4, 0);
    view->OnCommand(57637);
    EXPECT_EQ(Text(4), QStringLiteral("xyz"));
    EXPECT_TRUE(Text(5).startsWith(QStringLiteral("abc"))) << Text(5).toStdString();
    ExpectUndoneToStart(Undo().GetUndoCount() - before);
}

TEST_F(ViewClipTest, TheImportTakesTheRichestFormatItCanRead)
{
    // The private clip wins over the text beside it.
    Select(2, 0, 4);
    TCClipData clip;
    ASSERT_TRUE(clip.CopyTextSelection(Caret()));
    const QString clipText = Text(2).left(4);
    QMimeData both;
    both.setData(fw::ClipboardFormatMime(PrivateClipFormat()), WriteClipBytes(clip));
    both.setText(QStringLiteral("OTHER"));
    PlaceCaret(1, 0);
    EXPECT_NE(ImportDataObject(*view, false, &both, nullptr, 0), 0);
    EXPECT_TRUE(Text(1).startsWith(clipText)) << Text(1).toStdString();
    EXPECT_FALSE(Text(1).contains(QStringLiteral("OTHER")));
    // RTF or HTML alone without their importers (the fixture puts them back): the import fails
    // and nothing changes.
    ClipImportServices().pasteRtf = nullptr;
    ClipImportServices().pasteHtml = nullptr;
    const undotest::Streams now = Save();
    for (const char* mime : {"text/rtf", "text/html"}) {
        SCOPED_TRACE(mime);
        QMimeData alone;
        alone.setData(QString::fromLatin1(mime), QByteArrayLiteral("{\\rtf1 x}<b>x</b>"));
        PlaceCaret(1, 0);
        EXPECT_EQ(ImportDataObject(*view, false, &alone, nullptr, 0), 0);
    }
    EXPECT_TRUE(Save() == now);
    // HTML with text pastes the text.
    QMimeData html;
    html.setHtml(QStringLiteral("<b>bold</b>"));
    html.setText(QStringLiteral("bold"));
    PlaceCaret(4, 0);
    EXPECT_NE(ImportDataObject(*view, false, &html, nullptr, 0), 0);
    EXPECT_TRUE(Text(4).startsWith(QStringLiteral("bold")));
}

TEST_F(ViewClipTest, DroppedDocumentFilesAreToldByTheirFileName)
{
    struct Row {
        const char* path;
        bool document;
    } rows[] = {
        {"/tmp/a.mrt", true},       {"/tmp/A.MRT", true},       {"/tmp/form.frm", true},
        {"/tmp/b.mrt.bak", true},   {"/tmp/c.Mrt", false},      {"/tmp/pic.png", false},
        {"/tmp/x.mrt/pic.png", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromLatin1(r.path))});
        EXPECT_EQ(DataHasDocumentFiles(&data), r.document);
    }
}

TEST_F(ViewClipTest, TextDropsMoveOrCopyAndEachUndoesInOneStep)
{
    struct Row {
        const char* name;
        int from, to, drop;
        bool copy;
        // The paragraph's text afterwards, from the one before.
        std::function<QString(const QString&)> expect;
        bool changes;
    };
    const Row rows[] = {
        {"on itself: only the caret moves", 2, 8, 5, false, [](const QString& t) { return t; }, false},
        {"with Ctrl at the range's end: duplicated", 2, 8, 8, true,
            [](const QString& t) { return t.left(8) + t.mid(2, 6) + t.mid(8); }, true},
        {"with Ctrl at the range's start: duplicated", 2, 8, 2, true,
            [](const QString& t) { return t.left(2) + t.mid(2, 6) + t.mid(2); }, true},
        {"a move to a later place of the line lands at the drop caret", 2, 5, 12, false,
            [](const QString& t) { return t.left(2) + t.mid(5, 7) + t.mid(2, 3) + t.mid(12); }, true},
        {"a move to an earlier place", 6, 9, 1, false,
            [](const QString& t) { return t.left(1) + t.mid(6, 3) + t.mid(1, 5) + t.mid(9); }, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString before = Text(1);
        Select(1, r.from, r.to);
        auto [line, index] = At(1, r.drop);
        DropPosition().Set(line, index);
        const int count = Undo().GetUndoCount();
        uint32_t keys = r.copy ? winmsg::MK_CONTROL : 0;
        DropSelection(*view->GetZelOp(), nullptr, keys, 1, nullptr);
        EXPECT_EQ(Text(1), r.expect(before));
        EXPECT_EQ(DropPosition().GetLine(), nullptr);
        if (!r.changes) {
            EXPECT_EQ(Caret().m_mode, TCCaret::kText);
            EXPECT_EQ(Undo().GetUndoCount(), count);
            continue;
        }
        ExpectUndoneToStart(1);
        EXPECT_EQ(Undo().GetUndoCount(), count) << "one step";
    }
}

TEST_F(ViewClipTest, TheDroppableRangeLeavesOutTheSelectionAndKeepsItsEndsForCopies)
{
    EXPECT_EQ(IsDropOutsideRange(nullptr, nullptr, 0, 0, nullptr, 0, false), 0);
    auto [line, index] = At(2, 0);
    // Inside one line of a column block only the block's own columns count.
    auto [next, nextIndex] = At(3, 0);
    EXPECT_EQ(IsDropOutsideRange(line, next, 2, 6, next, 1, false, true), 1);
    EXPECT_EQ(IsDropOutsideRange(line, next, 2, 6, next, 4, false, true), 0);
    EXPECT_EQ(IsDropOutsideRange(line, line, 2, 6, line, 6, true), 1);
    EXPECT_EQ(IsDropOutsideRange(line, line, 2, 6, line, 4, true), 0);
    (void)index;
    (void)nextIndex;
}

TEST_F(ViewClipTest, ADroppedPictureFileBecomesAFrameAtThePointAndADocumentFileIsRefused)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = m_dir.filePath(QStringLiteral("dropped.png"));
    ASSERT_TRUE(image.save(png));
    const QString mrt = m_dir.filePath(QStringLiteral("other.mrt"));
    QFile(mrt).open(QIODevice::WriteOnly);
    PlaceCaret(1, 0);
    s0 = Save();
    const QPoint client(200, 150);
    // `asX`: with the text form of the address list that files dragged from another program
    // carry on X.
    const auto drop = [&](const QString& file, bool asX) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        if (asX)
            data.setText(QUrl::fromLocalFile(file).toString() + QStringLiteral("\r\n"));
        // Qt hands a drop to the widget its drag entered.
        QDragEnterEvent enter(client, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDropEvent event(QPointF(client), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
        return event.isAccepted();
    };
    for (bool asX : {false, true}) {
        EXPECT_FALSE(drop(mrt, asX)) << asX;
        EXPECT_TRUE(Save() == s0) << "a refused drop changes nothing " << asX;
    }
    TCFrameList* anchored = doc->GetAnchoredFrameList();
    const auto count = [&] {
        int n = 0;
        for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f))
            ++n;
        return n;
    };
    const int before = count();
    ASSERT_TRUE(drop(png, true));
    ASSERT_EQ(count(), before + 1);
    for (int n = 0; n < m_paragraphs; ++n)
        EXPECT_FALSE(Text(n).contains(QStringLiteral("file:"))) << "the address went in as text: " << Text(n).toStdString();
    TCFrame* picture = anchored->GetFirst();
    for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f))
        if (f->m_type != TCFrame::kTextBox)
            picture = f;
    QPoint device = client;
    view->ClientToDocPoint(&device);
    TCPage* page = view->GetZelOp()->PageFromPoint(device, false);
    ASSERT_NE(page, nullptr);
    const TPoint at = view->GetZelOp()->DeviceToPagePoint(page, device);
    EXPECT_TRUE(picture->IsFloating());
    EXPECT_EQ(picture->m_rect.left, at.x);
    EXPECT_EQ(picture->m_rect.top, at.y);
    EXPECT_GT(picture->m_rect.Width(), 0);
}

// The document with a bookmark and a text box floating on the page, anchored in paragraph 3.
class ViewClipObjectsTest : public ViewClipTest {
protected:
    using Chain = std::vector<std::pair<int, std::string>>;
    void SetUp() override
    {
        m_withObjects = true;
        ViewClipTest::SetUp();
    }
    // Footnotes in the body (paragraphs 1 and 10) and in the text box anchored in paragraph 3,
    // numbered 1 "aanote", 2 "bxnote", 3 "ccnote"; laid out.
    void AddNotes()
    {
        TCZelOp* op = view->GetZelOp();
        const auto bodyNote = [&](int paragraph, const QString& text) {
            Caret().SetPosition(Paragraph(paragraph), 2, TCCaret::kText);
            ASSERT_NE(InsertFootnote(*op), 0);
            Type(text);
        };
        bodyNote(1, QStringLiteral("aanote"));
        bodyNote(10, QStringLiteral("ccnote"));
        // The box's note, put in the way a paste puts one.
        TCFrame* box = doc->FindFrameById(m_boxId);
        ASSERT_NE(box, nullptr);
        TCLine* boxLine = box->GetFirstLine();
        const uint16_t attr = boxLine->GetCharNode(0)->attr;
        ASSERT_EQ(InsertFootnoteRefNode(doc.get(), boxLine, 3, 1, 1), 1);
        TCLineList texts;
        TCLine* t = CreateNoteTextLine(doc.get(), kNoteKindFootnote, 1, 1, false);
        t->GetNodes()->InsertText(QStringLiteral("bxnote"), attr, 1);
        texts.AddTail(t);
        const uint32_t first = InsertPastedFootnoteTexts(doc.get(), boxLine, 0, &texts);
        ASSERT_NE(first, 0u);
        boxLine->GetCharNode(3)->value = (boxLine->GetCharNode(3)->value & 0xFFFF0000u) | (first & 0xFFFF);
        RenumberAllFootnotes(doc.get());
        ReflowFrame(doc.get(), box);
        ReflowFrame(doc.get(), Body());
        ASSERT_EQ(NoteChain(), (Chain{{1, "aanote"}, {2, "bxnote"}, {3, "ccnote"}}));
    }
    QString NoteText(int number) const
    {
        QString out;
        for (TCLine* l = FindNoteText(doc.get(), kNoteKindFootnote, number); l && l->GetNoteNumber() == number;
             l = undotest::NextLine(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* c = l->GetCharNode(uint16_t(i)); c->kind == 0 && c->value != 10)
                    out += QChar(char16_t(c->value));
        return out;
    }
    // The footnote texts in the order the first page's note area holds them.
    Chain NoteChain() const
    {
        Chain out;
        TCFrame* area = doc->GetBodyPages()->GetAt(0)->GetFootnoteFrame();
        for (TCLine* l = area ? area->GetFirstLine() : nullptr; l; l = undotest::NextLine(l))
            if (l->GetNoteNumber() && (out.empty() || out.back().first != l->GetNoteNumber()))
                out.push_back({l->GetNoteNumber(), NoteText(l->GetNoteNumber()).toStdString()});
        return out;
    }
    // The layout left pending is done; with `whole`, every body line is laid out afresh first,
    // so that the state is one the layout leaves as it is.
    void Settle(bool whole = false)
    {
        if (whole) {
            for (TCLine* l = doc->GetFirstBodyLine(); l; l = undotest::NextLine(l))
                MarkLineRelayout(l);
            doc->m_pendingLayoutPage = 1;
        }
        for (int guard = 0; doc->m_pendingLayoutPage > 0 && guard < 100; ++guard)
            view->GetZelOp()->LayoutInBackground();
    }
    undotest::Streams SettledSave(bool whole = false)
    {
        Settle(whole);
        return Save();
    }
    // The number the first footnote reference in the frame's text carries.
    static int RefOf(TCFrame* f)
    {
        for (TCLine* l = f->GetFirstLine(); l; l = undotest::NextLine(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); IsFootnoteRef(*n))
                    return int(n->value & 0xFFFF);
        return 0;
    }
};

TEST_F(ViewClipObjectsTest, TheDeleteQuestionCancelsOrKeepsOrTakesTheFloatingObjects)
{
    struct Row {
        const char* name;
        int answer;
        bool textGoes, boxStays;
    } rows[] = {
        {"cancel", fw::IDCANCEL, false, true},
        {"no: the objects stay", fw::IDNO, true, true},
        {"yes: the objects go too", fw::IDYES, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString before = Text(3);
        Select(3, 2, 10);
        s0 = Save();
        const int count = Undo().GetUndoCount();
        fw::ScriptedResponder responder;
        fw::ScopedPromptResponder scope(&responder);
        responder.Queue(r.answer);
        view->OnCommand(57632);
        ASSERT_EQ(responder.Shown().size(), 1u);
        EXPECT_EQ(responder.Shown()[0].text, fw::LoadResourceString(40005));
        EXPECT_EQ(Text(3) != before, r.textGoes);
        EXPECT_EQ(doc->FindFrameById(m_boxId) != nullptr, r.boxStays);
        if (!r.textGoes) {
            EXPECT_TRUE(Save() == s0);
            continue;
        }
        while (Undo().GetUndoCount() > count)
            ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(Text(3), before);
        ASSERT_NE(doc->FindFrameById(m_boxId), nullptr);
    }
}

TEST_F(ViewClipObjectsTest, PastedFloatingFramesStepAwayFromTheirOriginalsAndOneFrameGoesInlineAtATextCaret)
{
    m_options.Env().SetOptionU8(623, 5);
    m_options.Env().SetOptionU8(624, 3);
    const int32_t dx = 5 * 14400 / 254, dy = 3 * 14400 / 254;
    TCFrame* box = doc->FindFrameById(m_boxId);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsFloating());
    const TRect original = box->m_rect;
    view->GetZelOp()->m_mouseMode = 0;
    Caret().ClearMode();
    view->GetZelOp()->GetSelection()->AddTail(box);
    Caret().m_mode = TCCaret::kObjects;
    ASSERT_TRUE(view->OnCommand(57634));
    ASSERT_NE(CurrentClipboardClipData(), nullptr);
    EXPECT_EQ(CurrentClipboardClipData()->m_clipKind, TCClipData::kObjects);
    TCFrameList* anchored = doc->GetAnchoredFrameList();
    const auto boxes = [&] {
        std::vector<TCFrame*> out;
        for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f))
            if (f->m_type == TCFrame::kTextBox)
                out.push_back(f);
        return out;
    };
    // Floating, with no caret in the text: one step away, then two.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        Caret().ClearMode();
        view->GetZelOp()->GetSelection()->RemoveAll(false);
        view->OnCommand(57637);
        const std::vector<TCFrame*> now = boxes();
        ASSERT_EQ(now.size(), size_t(1 + n));
        bool found = false;
        for (TCFrame* f : now)
            if (f->m_id != m_boxId && f->m_rect.left == original.left + n * dx && f->m_rect.top == original.top + n * dy) {
                found = true;
                EXPECT_TRUE(f->IsFloating());
                EXPECT_EQ(f->m_rect.Width(), original.Width());
            }
        EXPECT_TRUE(found) << "no copy " << n << " steps away";
    }
    // One frame with a text caret: inline in the text at the caret.
    view->GetZelOp()->m_mouseMode = 1;
    view->GetZelOp()->GetSelection()->RemoveAll(false);
    PlaceCaret(5, 2);
    TCLine* line = Caret().m_line;
    const int index = Caret().m_index;
    const QString text = Text(5);
    const int count = Undo().GetUndoCount();
    view->OnCommand(57637);
    const TCCharNode* node = line->GetCharNode(uint16_t(index));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kind, 3);
    const int32_t inlinedId = int32_t(node->value);
    TCFrame* inlined = doc->FindFrameById(inlinedId);
    ASSERT_NE(inlined, nullptr);
    EXPECT_FALSE(inlined->IsFloating());
    // One undo step takes the frame out with its anchor; redo puts it back.
    ASSERT_EQ(Undo().GetUndoCount(), count + 1);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(doc->FindFrameById(inlinedId), nullptr);
    EXPECT_EQ(Text(5), text);
    ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_EQ(Text(5).size(), text.size());
    int anchors = 0;
    for (TCLine* l = Paragraph(5); l; l = undotest::NextLine(l)) {
        for (int i = 0; i < l->GetCharCount(); ++i)
            anchors += l->GetCharNode(uint16_t(i))->kind == 3;
        if (l->IsParagraphLast())
            break;
    }
    EXPECT_EQ(anchors, 1);
}

// With a text caret, a clip of two frames floats, and so does a single connector (type 21); at a
// drop point the top-left corner of the pasted frames' bounding box lies on the point, without a
// paste-offset step.
TEST_F(ViewClipObjectsTest, TwoFramesOrAConnectorFloatAndAtADropPointTheBoundingBoxCornerLiesThere)
{
    m_options.Env().SetOptionU8(623, 5);
    m_options.Env().SetOptionU8(624, 3);
    TCZelOp* op = view->GetZelOp();
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    const auto add = [&](uint8_t type, TRect r) {
        auto* f = new TCFrame;
        f->m_type = type;
        f->m_id = doc->NewFrameId();
        f->SetFrameRect(r, true);
        f->SetContent(CreateDrawObjectForFrameType(type));
        if (auto* d = dynamic_cast<TCDrawObj*>(f->GetContent()))
            d->SetAsRectangle({0, 0}, {r.Width(), r.Height()});
        doc->GetBodyAnchoredFrames()->AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(page, 0);
        f->SetAnchor(Paragraph(6), 0);
        return f;
    };
    TCFrame* box = doc->FindFrameById(m_boxId);
    TCFrame* second = add(TCFrame::kRectangle, {5000, 3000, 6000, 3600});
    TCFrame* connector = add(TCFrame::kConnector, {2000, 5000, 4000, 5600});
    const auto copy = [&](std::vector<TCFrame*> frames) {
        op->m_mouseMode = 0;
        Caret().ClearMode();
        op->GetSelection()->RemoveAll(false);
        for (TCFrame* f : frames)
            op->GetSelection()->AddTail(f);
        Caret().m_mode = TCCaret::kObjects;
        ASSERT_TRUE(view->OnCommand(57634));
    };
    const auto newFrames = [&](const std::set<int32_t>& old) {
        std::vector<TCFrame*> out;
        for (TCFrame* f = doc->GetAnchoredFrameList()->GetFirst(); f; f = doc->GetAnchoredFrameList()->GetNext(f))
            if (!old.count(f->m_id))
                out.push_back(f);
        return out;
    };
    const auto ids = [&] {
        std::set<int32_t> out;
        for (TCFrame* f = doc->GetAnchoredFrameList()->GetFirst(); f; f = doc->GetAnchoredFrameList()->GetNext(f))
            out.insert(f->m_id);
        return out;
    };
    struct Row {
        const char* name;
        std::vector<TCFrame*> frames;
    } rows[] = {{"two frames", {box, second}}, {"a connector", {connector}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        copy(r.frames);
        op->m_mouseMode = 1;
        op->GetSelection()->RemoveAll(false);
        PlaceCaret(2, 3);
        const QString text = Text(2);
        const std::set<int32_t> old = ids();
        ASSERT_TRUE(view->OnCommand(57637));
        const std::vector<TCFrame*> pasted = newFrames(old);
        ASSERT_EQ(pasted.size(), r.frames.size());
        for (TCFrame* f : pasted)
            EXPECT_TRUE(f->IsFloating());
        EXPECT_EQ(Text(2), text) << "nothing went into the text at the caret";
    }
    // At a drop point: the clip's bytes, as another window drops them.
    copy({box, second});
    QMimeData bytes;
    bytes.setData(fw::ClipboardFormatMime(PrivateClipFormat()), WriteClipBytes(*CurrentClipboardClipData()));
    const QPoint client(300, 200);
    QPoint device = client;
    view->ClientToDocPoint(&device);
    TCPage* target = op->PageFromPoint(device, false);
    ASSERT_NE(target, nullptr);
    const TPoint at = op->DeviceToPagePoint(target, device);
    const std::set<int32_t> old = ids();
    ASSERT_EQ(ImportDataObject(*view, false, &bytes, &client, 0), 1);
    const std::vector<TCFrame*> pasted = newFrames(old);
    ASSERT_EQ(pasted.size(), 2u);
    int32_t left = INT32_MAX, top = INT32_MAX;
    for (TCFrame* f : pasted) {
        left = std::min(left, f->m_rect.left);
        top = std::min(top, f->m_rect.top);
    }
    EXPECT_EQ(left, at.x);
    EXPECT_EQ(top, at.y);
    // The two keep their places towards each other.
    EXPECT_EQ(pasted[1]->m_rect.left - pasted[0]->m_rect.left, second->m_rect.left - box->m_rect.left);
}

// A paste of floating frames and a paste that makes its own text box are one step each: undo
// takes exactly the new frames out (the saved streams come back, the frame counter aside, which
// stays past the ids the undone frames keep for their redo), redo puts them back, three times.
TEST_F(ViewClipObjectsTest, PastedFramesUndoAndRedoByteForByte)
{
    TCFrame* box = doc->FindFrameById(m_boxId);
    ASSERT_NE(box, nullptr);
    TCZelOp* op = view->GetZelOp();
    op->m_mouseMode = 0;
    Caret().ClearMode();
    op->GetSelection()->AddTail(box);
    Caret().m_mode = TCCaret::kObjects;
    ASSERT_TRUE(view->OnCommand(57634));
    struct Row {
        const char* name;
        bool textClip;
    } rows[] = {{"floating frames pasted", false}, {"text pasted without a caret into a new box", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.textClip)
            QGuiApplication::clipboard()->setText(QStringLiteral("boxed"));
        Caret().ClearMode();
        op->m_mouseMode = 0;
        op->GetSelection()->RemoveAll(false);
        Undo().Clear();
        const undotest::Streams before = Save();
        const int32_t idsBefore = doc->m_nextFrameId;
        const int frames = doc->GetAnchoredFrameList()->GetCount();
        view->OnCommand(57637);
        ASSERT_GT(doc->GetAnchoredFrameList()->GetCount(), frames);
        ASSERT_NE(Undo().GetUndoTop(), nullptr);
        bool pasteStep = false;
        for (TCUndoNode* n = Undo().GetUndoTop(); n; n = n->m_next)
            pasteStep = pasteStep || n->m_action == 8531;
        EXPECT_TRUE(pasteStep);
        const undotest::Streams after = Save();
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            while (Undo().GetUndoTop())
                ASSERT_EQ(Undo().Undo(Op()), 1);
            EXPECT_EQ(doc->GetAnchoredFrameList()->GetCount(), frames);
            const int32_t counter = doc->m_nextFrameId;
            doc->m_nextFrameId = idsBefore;
            const undotest::Streams undone = Save();
            doc->m_nextFrameId = counter;
            EXPECT_TRUE(undone == before) << undotest::Differences(undone, before).toStdString();
            while (Undo().GetRedoTop())
                ASSERT_EQ(Undo().Redo(Op()), 1);
            const undotest::Streams redone = Save();
            EXPECT_TRUE(redone == after) << undotest::Differences(redone, after).toStdString();
        }
    }
}

// Footnotes in the body (paragraphs 1 and 10) and in the text box anchored in paragraph 3: a
// copy of the box carries its note's text; pasted floating (anchored at the page's first
// paragraph) or inline at a text caret in paragraph 5 the text comes along, every note is
// numbered in the order of its reference and the note area lists the texts in that order; undo
// and redo keep the numbers and the order. Undo of a floating paste gives the saved bytes back,
// redo the pasted ones.
TEST_F(ViewClipObjectsTest, ACopiedBoxBringsItsFootnoteTextAndTheNotesRenumber)
{
    TCZelOp* op = view->GetZelOp();
    AddNotes();
    if (HasFatalFailure())
        return;
    TCFrame* box = doc->FindFrameById(m_boxId);
    const auto chain = [&] { return NoteChain(); };
    const auto refOf = [](TCFrame* f) { return RefOf(f); };
    op->m_mouseMode = 0;
    Caret().ClearMode();
    op->GetSelection()->RemoveAll(false);
    op->GetSelection()->AddTail(box);
    Caret().m_mode = TCCaret::kObjects;
    ASSERT_TRUE(view->OnCommand(57634));
    TCClipData* clip = CurrentClipboardClipData();
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->m_footnoteLines && clip->m_footnoteLines->GetFirst());
    EXPECT_EQ(clip->m_footnoteLines->GetFirst()->GetNoteNumber(), 1) << "numbered from 1 in the clip";

    struct Row {
        const char* name;
        int caretParagraph; // -1: no caret, the copy floats
        bool fromBytes;     // read from the clip's bytes, as another process gets it
        int copyNumber, originalNumber;
        Chain notes;
    } rows[] = {
        {"floating, anchored ahead of every note", -1, false, 1, 3,
            {{1, "bxnote"}, {2, "aanote"}, {3, "bxnote"}, {4, "ccnote"}}},
        {"floating, from the clip's bytes", -1, true, 1, 3,
            {{1, "bxnote"}, {2, "aanote"}, {3, "bxnote"}, {4, "ccnote"}}},
        {"inline at a caret between the box and the last note", 5, false, 3, 2,
            {{1, "aanote"}, {2, "bxnote"}, {3, "bxnote"}, {4, "ccnote"}}},
    };
    QMimeData bytes;
    bytes.setData(fw::ClipboardFormatMime(PrivateClipFormat()), WriteClipBytes(*clip));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        op->GetSelection()->RemoveAll(false);
        if (r.caretParagraph < 0) {
            op->m_mouseMode = 0;
            Caret().ClearMode();
        } else {
            op->m_mouseMode = 1;
            Caret().SetPosition(Paragraph(r.caretParagraph), 4, TCCaret::kText);
        }
        Undo().Clear();
        const undotest::Streams before = Save();
        const int32_t idsBefore = doc->m_nextFrameId;
        std::set<int32_t> old;
        for (TCFrame* f = doc->GetAnchoredFrameList()->GetFirst(); f; f = doc->GetAnchoredFrameList()->GetNext(f))
            old.insert(f->m_id);
        if (r.fromBytes) {
            ASSERT_EQ(ImportDataObject(*view, false, &bytes, nullptr, 0), 1);
        } else {
            ASSERT_TRUE(view->OnCommand(57637));
        }
        TCFrame* copy = nullptr;
        for (TCFrame* f = doc->GetAnchoredFrameList()->GetFirst(); f; f = doc->GetAnchoredFrameList()->GetNext(f))
            if (!old.count(f->m_id) && f->m_type == TCFrame::kTextBox)
                copy = f;
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->IsFloating(), r.caretParagraph < 0);
        EXPECT_EQ(refOf(copy), r.copyNumber);
        EXPECT_EQ(refOf(box), r.originalNumber);
        EXPECT_EQ(chain(), r.notes);
        const undotest::Streams after = Save();
        const int32_t idsAfter = doc->m_nextFrameId;
        // The frame counter aside, which stays past the ids the undone frames keep.
        const auto saveWithCounter = [&](int32_t ids) {
            const int32_t counter = doc->m_nextFrameId;
            doc->m_nextFrameId = ids;
            const undotest::Streams out = Save();
            doc->m_nextFrameId = counter;
            return out;
        };
        while (Undo().GetUndoTop())
            ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(chain(), (Chain{{1, "aanote"}, {2, "bxnote"}, {3, "ccnote"}}));
        EXPECT_EQ(refOf(box), 2);
        if (r.caretParagraph < 0) {
            const undotest::Streams undone = saveWithCounter(idsBefore);
            EXPECT_TRUE(undone == before) << undotest::Differences(undone, before).toStdString();
        }
        while (Undo().GetRedoTop())
            ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(chain(), r.notes);
        EXPECT_EQ(refOf(box), r.originalNumber);
        if (r.caretParagraph < 0) {
            const undotest::Streams redone = saveWithCounter(idsAfter);
            EXPECT_TRUE(redone == after) << undotest::Differences(redone, after).toStdString();
        }
        while (Undo().GetUndoTop())
            ASSERT_EQ(Undo().Undo(Op()), 1);
        ASSERT_EQ(chain(), (Chain{{1, "aanote"}, {2, "bxnote"}, {3, "ccnote"}}));
    }
}

// Body text with its note pasted as text ahead of the box that holds a note, or behind it: each
// note is numbered in the order of its reference, the note area lists the texts in that order,
// each text stays with its reference; undo gives the saved bytes back, redo the pasted ones (each
// compared once the layout the paste left pending is done).
TEST_F(ViewClipObjectsTest, TextWithANotePastedAroundABoxWithANoteKeepsReadingOrderAndUndoesByteForByte)
{
    AddNotes();
    if (HasFatalFailure())
        return;
    TCFrame* box = doc->FindFrameById(m_boxId);
    Caret().SetSelection(Paragraph(1), 0, Paragraph(1), 4);
    ASSERT_TRUE(view->OnCommand(57634));
    const std::string aa = "aanote", bx = "bxnote", cc = "ccnote";
    struct Row {
        const char* name;
        int paragraph, index;
        Chain notes;
        int boxNumber;
    } rows[] = {
        {"ahead of the box: its note moves up with the body notes behind", 2, 1, {{1, aa}, {2, aa}, {3, bx}, {4, cc}}, 3},
        {"after the box's anchor in its paragraph", 3, 9, {{1, aa}, {2, bx}, {3, aa}, {4, cc}}, 2},
        {"paragraphs behind the box", 5, 1, {{1, aa}, {2, bx}, {3, aa}, {4, cc}}, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Caret().SetPosition(Paragraph(r.paragraph), r.index, TCCaret::kText);
        Undo().Clear();
        const undotest::Streams before = SettledSave(true);
        ASSERT_TRUE(view->OnCommand(57637));
        EXPECT_EQ(NoteChain(), r.notes);
        EXPECT_EQ(RefOf(box), r.boxNumber);
        const undotest::Streams after = SettledSave();
        const int32_t idsAfter = doc->m_nextFrameId;
        for (int cycle = 0; cycle < 2; ++cycle) {
            SCOPED_TRACE(cycle);
            while (Undo().GetUndoTop())
                ASSERT_EQ(Undo().Undo(Op()), 1);
            EXPECT_EQ(NoteChain(), (Chain{{1, aa}, {2, bx}, {3, cc}}));
            EXPECT_EQ(RefOf(box), 2);
            const undotest::Streams undone = SettledSave();
            EXPECT_TRUE(undone == before) << undotest::Differences(undone, before).toStdString();
            while (Undo().GetRedoTop())
                ASSERT_EQ(Undo().Redo(Op()), 1);
            EXPECT_EQ(NoteChain(), r.notes);
            // The frame counter as the paste left it: its layout passed a note on to the next
            // page more than once, each time in a new area.
            Settle();
            const int32_t counter = doc->m_nextFrameId;
            doc->m_nextFrameId = idsAfter;
            const undotest::Streams redone = Save();
            doc->m_nextFrameId = counter;
            EXPECT_TRUE(redone == after) << undotest::Differences(redone, after).toStdString();
        }
        while (Undo().GetUndoTop())
            ASSERT_EQ(Undo().Undo(Op()), 1);
    }
}

// Endnotes ride in an object clip as footnotes do: the box's endnote text comes along numbered
// from 1 and takes its number where the copy lands, the document's endnotes behind it moving up.
TEST_F(ViewClipObjectsTest, ACopiedBoxBringsItsEndnoteTextAndTheEndnotesRenumber)
{
    TCZelOp* op = view->GetZelOp();
    const auto note = [&](TCLine* line, int index, const QString& text) {
        Caret().SetPosition(line, index, TCCaret::kText);
        ASSERT_NE(InsertEndnote(*op), 0);
        ASSERT_EQ(op->InsertString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 0, 1, 0, 0, 0, nullptr), 1);
    };
    const bool inBoxes = NoteOptions().notesInTableCells;
    NoteOptions().notesInTableCells = true; // lets the box take a note of its own
    TCFrame* box = doc->FindFrameById(m_boxId);
    ASSERT_NE(box, nullptr);
    note(Paragraph(1), 2, QStringLiteral("aaend"));
    note(Paragraph(10), 2, QStringLiteral("ccend"));
    note(box->GetFirstLine(), 3, QStringLiteral("bxend"));
    NoteOptions().notesInTableCells = inBoxes;
    const auto noteText = [&](int number) {
        QString out;
        for (TCLine* l = FindNoteText(doc.get(), kNoteKindEndnote, number); l && l->GetNoteNumber() == number;
             l = undotest::NextLine(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* c = l->GetCharNode(uint16_t(i)); c->kind == 0 && c->value != 10)
                    out += QChar(char16_t(c->value));
        return out;
    };
    const auto texts = [&] {
        std::vector<QString> out;
        for (int n = 1; FindNoteText(doc.get(), kNoteKindEndnote, n); ++n)
            out.push_back(noteText(n));
        return out;
    };
    const auto refOf = [](TCFrame* f) {
        for (TCLine* l = f->GetFirstLine(); l; l = undotest::NextLine(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); IsEndnoteRef(*n))
                    return int(n->value & 0xFFFF);
        return 0;
    };
    using Texts = std::vector<QString>;
    const QString aa = QStringLiteral("aaend"), bx = QStringLiteral("bxend"), cc = QStringLiteral("ccend");
    ASSERT_EQ(texts(), (Texts{aa, bx, cc}));
    ASSERT_EQ(refOf(box), 2);

    op->m_mouseMode = 0;
    Caret().ClearMode();
    op->GetSelection()->RemoveAll(false);
    op->GetSelection()->AddTail(box);
    Caret().m_mode = TCCaret::kObjects;
    ASSERT_TRUE(view->OnCommand(57634));
    TCClipData* clip = CurrentClipboardClipData();
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->m_endnoteLines && clip->m_endnoteLines->GetFirst());
    EXPECT_EQ(clip->m_endnoteLines->GetFirst()->GetNoteNumber(), 1) << "numbered from 1 in the clip";
    EXPECT_FALSE(clip->m_footnoteLines && clip->m_footnoteLines->GetFirst());
    QMimeData bytes;
    bytes.setData(fw::ClipboardFormatMime(PrivateClipFormat()), WriteClipBytes(*clip));

    // The endnotes stand on a page of their own after the body, the page the view is at after
    // typing the last one: a floating copy goes there, behind every reference.
    struct Row {
        const char* name;
        int caretParagraph; // -1: no caret, the copy floats
        bool fromBytes;     // read from the clip's bytes, as another process gets it
        int page, copyNumber, originalNumber;
        Texts notes;
    } rows[] = {
        {"floating on the endnotes' page, behind every note", -1, false, 2, 4, 2, {aa, bx, cc, bx}},
        {"floating, from the clip's bytes", -1, true, 2, 4, 2, {aa, bx, cc, bx}},
        {"inline at a caret between the box and the last note", 5, false, 1, 3, 2, {aa, bx, bx, cc}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        op->GetSelection()->RemoveAll(false);
        if (r.caretParagraph < 0) {
            op->m_mouseMode = 0;
            Caret().ClearMode();
        } else {
            op->m_mouseMode = 1;
            Caret().SetPosition(Paragraph(r.caretParagraph), 4, TCCaret::kText);
        }
        Undo().Clear();
        std::set<int32_t> old;
        for (TCFrame* f = doc->GetAnchoredFrameList()->GetFirst(); f; f = doc->GetAnchoredFrameList()->GetNext(f))
            old.insert(f->m_id);
        if (r.fromBytes) {
            ASSERT_EQ(ImportDataObject(*view, false, &bytes, nullptr, 0), 1);
        } else {
            ASSERT_TRUE(view->OnCommand(57637));
        }
        TCFrame* copy = nullptr;
        for (TCFrame* f = doc->GetAnchoredFrameList()->GetFirst(); f; f = doc->GetAnchoredFrameList()->GetNext(f))
            if (!old.count(f->m_id) && f->m_type == TCFrame::kTextBox)
                copy = f;
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetPage() ? copy->GetPage()->m_pageNumber : 0, r.page);
        EXPECT_EQ(copy->IsFloating(), r.caretParagraph < 0);
        EXPECT_EQ(refOf(copy), r.copyNumber);
        EXPECT_EQ(refOf(box), r.originalNumber);
        EXPECT_EQ(texts(), r.notes);
        EXPECT_EQ(doc->GetTypesetInfo()->GetEndnote().m_noteCount, 4);
        while (Undo().GetUndoTop())
            ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(texts(), (Texts{aa, bx, cc}));
        EXPECT_EQ(refOf(box), 2);
        while (Undo().GetRedoTop())
            ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(texts(), r.notes);
        EXPECT_EQ(refOf(box), r.originalNumber);
        while (Undo().GetUndoTop())
            ASSERT_EQ(Undo().Undo(Op()), 1);
        ASSERT_EQ(texts(), (Texts{aa, bx, cc}));
    }
}

TEST_F(ViewClipTest, PastingAgainInAnotherFormPastesAgainAndTheFormInForceCannotBeChosen)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("again"));
    PlaceCaret(2, 0);
    view->OnCommand(57637);
    ASSERT_TRUE(Text(2).startsWith(QStringLiteral("again")));
    // The last undo entry is no frame paste: nothing is undone, the text goes in once more.
    ASSERT_TRUE(view->OnCommand(9993));
    EXPECT_TRUE(Text(2).startsWith(QStringLiteral("againagain"))) << Text(2).toStdString();
    const auto state = [&](int id) {
        fw::ui::CmdUI ui(id);
        view->OnUpdateCommand(ui);
        return std::pair(ui.IsEnabled(), ui.GetCheck());
    };
    EXPECT_EQ(state(9993), std::pair(false, 1));
    EXPECT_EQ(state(9991).second, 0);
    // Another owner's data withdraws the offer of the re-paste forms.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/rtf"), QByteArrayLiteral("{\\rtf1 x}"));
    QGuiApplication::clipboard()->setMimeData(data);
    QCoreApplication::processEvents();
    EXPECT_EQ(PasteStateOf(doc.get()).optionKind, 0);
    const QString now = Text(2);
    view->OnCommand(9991);
    EXPECT_EQ(Text(2), now);
    // A re-paste of an ordinary paste that fails says so.
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    view->OnCommand(4728);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, fw::LoadResourceString(103));
}

// A paste without a caret makes a text box, one undo step for box and text. Pasting that again
// as text takes the box paste back and makes the new box where the old one's corner stood; undo
// gives the saved bytes back, redo the re-pasted ones.
TEST_F(ViewClipTest, PastingAgainTakesBackAPasteThatMadeItsOwnTextBox)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("boxed"));
    Caret().ClearMode();
    view->GetZelOp()->m_mouseMode = 0;
    const undotest::Streams before = Save();
    const int32_t idsBefore = doc->m_nextFrameId;
    const int frames = doc->GetAnchoredFrameList()->GetCount();
    view->OnCommand(57637);
    TCFrame* box = Caret().m_line ? Caret().m_line->GetFrame() : nullptr;
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->m_type, TCFrame::kTextBox);
    ASSERT_EQ(Undo().GetUndoCount(), 1) << "the box and its text are one step";
    ASSERT_EQ(Undo().GetUndoTop()->m_action, 8531u);
    ASSERT_EQ(PasteStateOf(doc.get()).optionKind, 1);
    // Moved, so that the re-paste's place is told apart from the default one.
    box->m_rect.left += 1440;
    box->m_rect.right += 1440;
    box->m_rect.top += 720;
    const TPoint corner{box->m_rect.left, box->m_rect.top};
    const int32_t boxId = box->m_id;
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    ASSERT_TRUE(view->OnCommand(9993));
    EXPECT_TRUE(responder.Shown().empty());
    EXPECT_EQ(doc->FindFrameById(boxId), nullptr) << "the box paste is undone";
    EXPECT_EQ(PasteStateOf(doc.get()).lastForm, 3);
    ASSERT_EQ(doc->GetAnchoredFrameList()->GetCount(), frames + 1);
    TCFrame* again = Caret().m_line ? Caret().m_line->GetFrame() : nullptr;
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->m_type, TCFrame::kTextBox);
    EXPECT_EQ(again->GetFirstLine()->CopyText(true).trimmed(), QStringLiteral("boxed"));
    // A pixel's rounding at most.
    const int32_t pixel = 1440 * 100 / (96 * view->GetZelOp()->m_zoom) + 1;
    EXPECT_NEAR(again->m_rect.left, corner.x, pixel);
    EXPECT_NEAR(again->m_rect.top, corner.y, pixel);
    ASSERT_EQ(Undo().GetUndoCount(), 1);
    const undotest::Streams after = Save();
    ASSERT_EQ(Undo().Undo(Op()), 1);
    const int32_t counter = doc->m_nextFrameId;
    doc->m_nextFrameId = idsBefore;
    const undotest::Streams undone = Save();
    doc->m_nextFrameId = counter;
    EXPECT_TRUE(undone == before) << undotest::Differences(undone, before).toStdString();
    ASSERT_EQ(Undo().Redo(Op()), 1);
    const undotest::Streams redone = Save();
    EXPECT_TRUE(redone == after) << undotest::Differences(redone, after).toStdString();
}

// The option buttons open the action menu: after a text paste the re-paste forms, the form in
// force disabled and checked; choosing another pastes again in it. The small button offers the
// edge markers, the paste-form button the cell-paste modes.
TEST_F(ViewClipTest, TheOptionButtonsOfferTheFormsOfTheirVariantAndRunTheChosenOne)
{
    struct Item {
        int command;
        QString text;
        bool enabled, checked;
    };
    std::vector<Item> shown;
    int pick = 0;
    struct Restore {
        ~Restore() { PasteMenuRunner() = nullptr; }
    } restore;
    PasteMenuRunner() = [&](QMenu& menu, QPoint) -> QAction* {
        shown.clear();
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions()) {
            shown.push_back({a->data().toInt(), a->text(), a->isEnabled(), a->isChecked()});
            if (a->data().toInt() == pick)
                chosen = a;
        }
        return chosen;
    };
    const auto click = [&](int id) {
        auto* button = view->findChild<QToolButton*>(QStringLiteral("option-button-%1").arg(id));
        ASSERT_NE(button, nullptr);
        button->click();
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("again"));
    PlaceCaret(2, 0);
    view->OnCommand(57637);
    ASSERT_TRUE(Text(2).startsWith(QStringLiteral("again")));
    ASSERT_EQ(PasteStateOf(doc.get()).optionKind, 1);
    pick = 4728;
    click(9983);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].command, 4727);
    EXPECT_EQ(shown[0].text, fw::LoadResourceString(34537));
    EXPECT_FALSE(shown[0].enabled) << "the form in force";
    EXPECT_TRUE(shown[0].checked);
    EXPECT_EQ(shown[1].command, 4728);
    EXPECT_TRUE(shown[1].enabled);
    EXPECT_TRUE(Text(2).startsWith(QStringLiteral("againagain"))) << "the chosen form pasted again";
    EXPECT_EQ(PasteStateOf(doc.get()).lastForm, 2);
    // Now form 2 is in force; picking the disabled item runs nothing.
    const QString now = Text(2);
    click(9983);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].enabled);
    EXPECT_FALSE(shown[1].enabled);
    EXPECT_TRUE(shown[1].checked);
    EXPECT_EQ(Text(2), now);
    // The other variants by their buttons.
    pick = 0;
    click(9984);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].command, 9986);
    EXPECT_EQ(shown[1].command, 9985);
    click(9987);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].command, 4752);
    EXPECT_EQ(shown[3].command, 4755);
    // HTML text offers its own forms; a variant without items shows no menu.
    const auto html = PasteOptionsMenuItems(1, fw::ClipboardFormatOfMime(QStringLiteral("text/html")));
    ASSERT_EQ(html.size(), 3u);
    EXPECT_EQ(html[0].first, 9991);
    EXPECT_EQ(html[2].first, 9993);
    shown.clear();
    EXPECT_EQ(ShowPasteOptionsMenu(*view, 2013, 0, 0, QPoint()), 1);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ShowPasteOptionsMenu(*view, 2014, 1, 0, QPoint()), 0);
}

TEST_F(ViewClipTest, ATextBoxFromARectangleIsReadyForTypingWithTheFlagsAsked)
{
    struct Row {
        const char* name;
        int16_t mouseMode;
        uint8_t autoResize, autoWidth;
        bool resizeOn, widthOn;
    } rows[] = {
        {"both asked", 1, 1, 3, true, true},
        {"an even value leaves a flag off", 1, 2, 0, false, false},
        {"the plain tools clear both", 150, 1, 1, false, false},
    };
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        view->GetZelOp()->m_mouseMode = r.mouseMode;
        TCFrame* box = CreateFrameObject(*view->GetZelOp(), page, {2000, 3000, 5000, 4000}, r.autoResize, r.autoWidth,
            TCFrame::kNoZOrder, 0xFF);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->m_type, TCFrame::kTextBox);
        EXPECT_TRUE(box->IsFloating());
        EXPECT_EQ((box->m_flags & 0x1000) != 0, r.resizeOn);
        EXPECT_EQ((box->m_flags & 0x2000) != 0, r.widthOn);
        EXPECT_EQ(box->GetPage(), page);
        EXPECT_EQ(Caret().m_mode, TCCaret::kText);
        ASSERT_NE(Caret().m_line, nullptr);
        EXPECT_EQ(Caret().m_line->GetFrame(), box);
    }
}

TEST_F(ViewClipTest, APasteWithoutACaretGoesIntoANewTextBox)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("boxed"));
    Caret().ClearMode();
    view->GetZelOp()->m_mouseMode = 0;
    view->OnCommand(57637);
    ASSERT_EQ(Caret().m_mode, TCCaret::kText);
    TCFrame* box = Caret().m_line ? Caret().m_line->GetFrame() : nullptr;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->m_type, TCFrame::kTextBox);
    QString text;
    for (int i = 0; i < box->GetFirstLine()->GetCharCount(); ++i)
        if (const TCCharNode* n = box->GetFirstLine()->GetCharNode(uint16_t(i)); n->kind == 0 && n->value != 10)
            text += QChar(char16_t(n->value));
    EXPECT_EQ(text, QStringLiteral("boxed"));
}

class ViewClipMouseTest : public ViewClipTest {
protected:
    void SetUp() override
    {
        ViewClipTest::SetUp();
        if (HasFatalFailure())
            return;
        view->show();
        view->UpdateScrollBars(3);
    }
    QPoint ClientAt(int n, int k) const
    {
        auto [line, index] = At(n, k);
        int x = GetCharOffsetInLine(doc.get(), line, index), y = line->GetY() - line->GetAscent() / 2;
        view->GetZelOp()->FrameToDeviceXY(line->GetFrame(), x, y);
        return view->DocToClientPoint(QPoint(x, y));
    }
    void Send(QEvent::Type type, QPoint client, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(client), QPointF(view->viewport()->mapToGlobal(client)), Qt::LeftButton, buttons,
            Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &e);
    }
};

TEST_F(ViewClipMouseTest, ThePressedSelectionMovesToTheDropCaretWhereTheButtonIsReleased)
{
    const QString before = Text(1);
    Select(1, 2, 8);
    const int count = Undo().GetUndoCount();
    Send(QEvent::MouseButtonPress, ClientAt(1, 5), Qt::LeftButton);
    for (int k = 9; k <= 14; ++k)
        Send(QEvent::MouseMove, ClientAt(1, k), Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, ClientAt(1, 14), Qt::NoButton);
    EXPECT_EQ(Text(1), before.left(2) + before.mid(8, 6) + before.mid(2, 6) + before.mid(14));
    // One step back (the streams of a drop's undo are compared by the drop test; the highlight's
    // line marks differ here).
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Text(1), before);
    EXPECT_EQ(Undo().GetUndoCount(), count);
}

// A frame protected against drops takes no text dropped into it; the same drag without the
// protection moves the text.
TEST_F(ViewClipMouseTest, AProtectedFrameRefusesTheDroppedText)
{
    static TCFrame* guarded = nullptr;
    struct Restore {
        bool (*hook)(TCFrame*) = CharEditHooks().isFrameProtected;
        ~Restore()
        {
            CharEditHooks().isFrameProtected = hook;
            guarded = nullptr;
        }
    } restore;
    CharEditHooks().isFrameProtected = [](TCFrame* frame) { return frame == guarded; };
    const auto drag = [&] {
        Select(1, 2, 8);
        Send(QEvent::MouseButtonPress, ClientAt(1, 5), Qt::LeftButton);
        for (int k = 9; k <= 14; ++k)
            Send(QEvent::MouseMove, ClientAt(1, k), Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, ClientAt(1, 14), Qt::NoButton);
    };
    const QString before = Text(1);
    const int count = Undo().GetUndoCount();
    guarded = Paragraph(1)->GetFrame();
    drag();
    EXPECT_EQ(Text(1), before);
    EXPECT_EQ(Undo().GetUndoCount(), count);
    EXPECT_EQ(DropPosition().GetLine(), nullptr);
    guarded = nullptr;
    drag();
    EXPECT_EQ(Text(1), before.left(2) + before.mid(8, 6) + before.mid(2, 6) + before.mid(14));
}

// The text selection dragged out of the window and dropped back in moves once (the drag's end
// takes nothing more out), one undo step; taken by another program with a move it leaves.
TEST_F(ViewClipMouseTest, TextDraggedOutAndBackInMovesOnce)
{
    const QString before = Text(1);
    TCZelOp* op = view->GetZelOp();
    struct Row {
        const char* name;
        bool backIn;
        QString after;
    } rows[] = {
        {"dropped back in", true, before.left(2) + before.mid(8, 6) + before.mid(2, 6) + before.mid(14)},
        {"moved by another program", false, before.left(2) + before.mid(8)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Select(1, 2, 8);
        const QPoint dropClient = ClientAt(1, 14);
        DragRunner() = [&](QDrag& drag, Qt::DropActions allowed, Qt::DropAction) {
            if (!r.backIn)
                return Qt::MoveAction;
            QDragEnterEvent enter(dropClient, allowed, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &enter);
            QDropEvent drop(QPointF(dropClient), allowed, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &drop);
            return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        };
        const int count = Undo().GetUndoCount();
        // The pointer has left the window.
        QPoint outside(-50, -50);
        view->ClientToDocPoint(&outside);
        InputServices().dragSelectionOut(*op, nullptr, TCMouseHit::kDragging, outside, 0);
        EXPECT_EQ(Text(1), r.after);
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(Text(1), before);
        EXPECT_EQ(Undo().GetUndoCount(), count) << "one step";
    }
}

// Once the selection has gone out as a drag, the gesture is over: the platform's drag loop took
// the release, and the next press, which reaches the view as a move with the button down (the
// toolkit never saw the button go up), and its release do not drop the selection again.
TEST_F(ViewClipMouseTest, TheGestureEndsWithADragOut)
{
    const QString before = Text(1);
    Select(1, 2, 8);
    DragRunner() = [](QDrag&, Qt::DropActions, Qt::DropAction) { return Qt::CopyAction; };
    const int count = Undo().GetUndoCount();
    Send(QEvent::MouseButtonPress, ClientAt(1, 5), Qt::LeftButton);
    Send(QEvent::MouseMove, QPoint(-50, -50), Qt::LeftButton);
    Send(QEvent::MouseMove, ClientAt(1, 14), Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, ClientAt(1, 14), Qt::NoButton);
    EXPECT_EQ(Text(1), before);
    EXPECT_EQ(Undo().GetUndoCount(), count);
}

TEST_F(ViewClipMouseTest, AClickInsideTheSelectionPlacesTheCaret)
{
    const QString before = Text(1);
    Select(1, 2, 8);
    Send(QEvent::MouseButtonPress, ClientAt(1, 5), Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, ClientAt(1, 5), Qt::NoButton);
    EXPECT_EQ(Caret().m_mode, TCCaret::kText);
    EXPECT_EQ(Text(1), before);
}

// A link dragged from a browser (or any program) comes as its address list with the address as
// text: the text goes in where it is let go, as one undo step. The view is painted first, as a
// window on screen is: a point finds no character in text that drawing has not placed.
TEST_F(ViewClipMouseTest, ADroppedWebLinkPastesAsTextAtThePoint)
{
    (void)view->grab();
    PlaceCaret(3, 0);
    const QString before = Text(1), third = Text(3);
    const int steps = Undo().GetUndoCount();
    const QString link = QStringLiteral("https://example.org/a?b=1");
    QMimeData data;
    data.setUrls({QUrl(link)});
    data.setText(link);
    const QPoint client = ClientAt(1, 5);
    QDragEnterEvent enter(client, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDropEvent drop(QPointF(client), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    ASSERT_TRUE(drop.isAccepted());
    EXPECT_EQ(Text(1), before.left(5) + link + before.mid(5));
    EXPECT_EQ(Text(3), third) << "not at the old caret";
    ASSERT_EQ(Undo().GetUndoCount(), steps + 1);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Text(1), before);
}

TEST_F(ViewClipTest, APasteOfWhatNothingReadsShowsItsMessageAndChangesNothing)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/rtf"), QByteArrayLiteral("{\\rtf1 x}"));
    QGuiApplication::clipboard()->setMimeData(data);
    PlaceCaret(2, 1);
    s0 = Save();
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    view->OnCommand(57637);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, fw::LoadResourceString(103));
    EXPECT_TRUE(Save() == s0);
}

// The outside importers of HTML and RTF: each wins over the text beside it, its insertion is one
// undo step (the importer runs with recording off), and a failing importer lets the text go in.
TEST_F(ViewClipTest, HtmlAndRtfGoThroughTheirImportersAsOneUndoStepAndFallBackToTheText)
{
    struct Row {
        const char* mime;
        bool succeeds;
        const char* expect;
    } rows[] = {
        {"text/html", true, "FROM-IMPORTER"},
        {"text/rtf", true, "FROM-IMPORTER"},
        {"text/html", false, "plain"},
        {"text/rtf", false, "plain"},
    };
    QByteArray seen;
    bool plainForm = false;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.mime) + (r.succeeds ? " read" : " refused"));
        const auto insert = [&, ok = r.succeeds](TCZelOp& op, const QByteArray& bytes) {
            seen = bytes;
            EXPECT_TRUE(EditState().bulkLoad);
            if (!ok)
                return 0;
            QMimeData text;
            text.setText(QStringLiteral("FROM-IMPORTER"));
            return op.PasteTextFromDataObject(&text, fw::CF_UNICODETEXT);
        };
        ClipImportServices().pasteHtml = insert;
        ClipImportServices().pasteRtf = [&](TCZelOp& op, const QByteArray& bytes, bool plain) {
            plainForm = plain;
            return insert(op, bytes);
        };
        PlaceCaret(2, 1);
        const QString before = Text(2);
        s0 = Save();
        const int count = Undo().GetUndoCount();
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(r.mime), QByteArrayLiteral("<b>rich</b>"));
        data->setText(QStringLiteral("plain"));
        QGuiApplication::clipboard()->setMimeData(data);
        view->OnCommand(57637);
        EXPECT_EQ(seen, QByteArrayLiteral("<b>rich</b>"));
        EXPECT_EQ(Text(2), before.left(1) + QString::fromLatin1(r.expect) + before.mid(1));
        EXPECT_FALSE(EditState().bulkLoad);
        ASSERT_EQ(Undo().GetUndoCount(), count + 1);
        ExpectUndoneToStart(1);
    }
    EXPECT_TRUE(plainForm) << "an ordinary paste asks the RTF importer for its first form";
}

TEST_F(ViewClipTest, PasteSpecialPastesTheChosenFormAndCancelChangesNothing)
{
    Select(2, 0, 4);
    TCClipData clip;
    ASSERT_TRUE(clip.CopyTextSelection(Caret()));
    const QString clipText = Text(2).left(4);
    const auto offer = [&] {
        auto* data = new QMimeData;
        data->setData(fw::ClipboardFormatMime(PrivateClipFormat()), WriteClipBytes(clip));
        data->setText(QStringLiteral("OTHER"));
        QGuiApplication::clipboard()->setMimeData(data);
    };
    offer();
    PlaceCaret(1, 0);
    const QString before = Text(1);
    s0 = Save();
    std::vector<unsigned> offered;
    int answer = fw::IDCANCEL;
    unsigned pick = 0;
    fw::ui::ScopedDialogScript script;
    script.Answer<TCPasteSpecialRecord>(kPasteSpecialDialog, [&](TCPasteSpecialRecord& r) {
        offered.clear();
        for (size_t i = 0; i < r.formats.size(); ++i) {
            offered.push_back(r.formats[i].first);
            if (r.formats[i].first == pick)
                r.chosen = int(i);
        }
        return answer;
    });
    view->OnCommand(57639);
    EXPECT_EQ(offered, (std::vector<unsigned>{PrivateClipFormat(), fw::CF_TEXT, fw::CF_UNICODETEXT}));
    EXPECT_TRUE(Save() == s0) << "cancel";
    const int count = Undo().GetUndoCount();
    answer = fw::IDOK;
    pick = fw::CF_UNICODETEXT;
    view->OnCommand(57639);
    EXPECT_TRUE(Text(1).startsWith(QStringLiteral("OTHER"))) << Text(1).toStdString();
    pick = PrivateClipFormat();
    view->OnCommand(57639);
    EXPECT_TRUE(Text(1).startsWith(QStringLiteral("OTHER") + clipText)) << Text(1).toStdString();
    ASSERT_EQ(Undo().GetUndoCount(), count + 2) << "each paste special is one step";
    // (The page stream of a clip read from another program's data is compared elsewhere.)
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Text(1), QStringLiteral("OTHER") + before);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Text(1), before);
}

TEST_F(ViewClipTest, APasteLinkFailsWithItsMessageAndCopiesOfPickedCellsAreRefused)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("linked"));
    PlaceCaret(2, 1);
    s0 = Save();
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    view->OnCommand(57638);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, fw::LoadResourceString(103));
    EXPECT_TRUE(Save() == s0);
    TCTableManager* tables = view->GetZelOp()->GetTableManager();
    ASSERT_NE(tables, nullptr);
    Select(2, 0, 4);
    s0 = Save(); // the selection marks its lines for the highlight
    tables->m_selectionState = 2;
    size_t shown = 1;
    for (int id : {57634, 57635}) {
        SCOPED_TRACE(id);
        view->OnCommand(id);
        ASSERT_EQ(responder.Shown().size(), ++shown);
        EXPECT_EQ(responder.Shown().back().text, fw::LoadResourceString(22204));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("linked"));
        EXPECT_TRUE(Save() == s0);
    }
    tables->m_selectionState = 0;
}

// Selected objects dragged out of the window: the drag carries their clip and descriptor; dropped
// back into the view (real drag events) they move by the pointer's way, taken elsewhere with a
// move they leave the document, copied elsewhere they stay.
TEST_F(ViewClipObjectsTest, DraggedOutObjectsMoveBackInOrLeaveWhenAnotherProgramTakesThem)
{
    TCFrame* box = doc->FindFrameById(m_boxId);
    ASSERT_NE(box, nullptr);
    TCZelOp* op = view->GetZelOp();
    const auto selectBox = [&] {
        op->m_mouseMode = 0;
        Caret().ClearMode();
        op->GetSelection()->RemoveAll(false);
        op->GetSelection()->AddTail(doc->FindFrameById(m_boxId));
        Caret().m_mode = TCCaret::kObjects;
    };
    // The selected frames' deletion belongs to the engine's slot: here it is only asked.
    int deletions = 0;
    InputServices().deleteSelectedFrames = [&](TCZelOp& engine, int) {
        EXPECT_TRUE(engine.GetSelection()->FindNode(doc->FindFrameById(m_boxId)));
        ++deletions;
    };
    struct Row {
        const char* name;
        bool backIn;
        Qt::DropAction taken;
        bool stays; // no deletion asked of the engine
        QPoint offset; // of the drop from the press, client pixels
    } rows[] = {
        {"dropped back into the view", true, Qt::MoveAction, true, {40, 30}},
        {"dropped back where the drag began: refused", true, Qt::MoveAction, true, {0, 0}},
        {"copied by another program", false, Qt::CopyAction, true, {40, 30}},
        {"moved by another program", false, Qt::MoveAction, false, {40, 30}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        selectBox();
        const TRect before = doc->FindFrameById(m_boxId)->m_rect;
        TRect bounds;
        op->GetSelection()->GetBoundingRect(bounds, 2);
        // The press: inside the box, in device units.
        int px = before.left + 300, py = before.top + 300;
        op->PageToDeviceXY(box->GetPage(), px, py);
        const QPoint press(px, py);
        const TPoint pressed = op->DeviceToPagePoint(box->GetPage(), press);
        const QPoint dropClient = view->DocToClientPoint(press) + r.offset;
        const int deletionsBefore = deletions;
        QSize extent;
        QPoint grab;
        bool described = false;
        DragRunner() = [&](QDrag& drag, Qt::DropActions allowed, Qt::DropAction) {
            EXPECT_TRUE(allowed & Qt::MoveAction);
            const QMimeData* data = drag.mimeData();
            EXPECT_TRUE(data->hasFormat(fw::ClipboardFormatMime(PrivateClipFormat())));
            described = GetObjectInfo(*data, &extent, &grab);
            if (!r.backIn)
                return r.taken;
            QDragEnterEvent enter(dropClient, allowed, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &enter);
            QDropEvent drop(QPointF(dropClient), allowed, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &drop);
            EXPECT_EQ(drop.isAccepted(), !r.offset.isNull());
            return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        };
        const int count = Undo().GetUndoCount();
        InputServices().dragSelectionOut(*op, nullptr, TCMouseHit::kDragging, press, 0);
        ASSERT_TRUE(described);
        EXPECT_EQ(extent, QSize(bounds.Width() * 254 / 144, bounds.Height() * 254 / 144));
        EXPECT_EQ(grab, QPoint((pressed.x - bounds.left) * 254 / 144, (pressed.y - bounds.top) * 254 / 144));
        EXPECT_EQ(deletions - deletionsBefore, r.stays ? 0 : 1);
        TCFrame* now = doc->FindFrameById(m_boxId);
        ASSERT_NE(now, nullptr);
        if (r.backIn && r.offset.isNull()) {
            EXPECT_EQ(now->m_rect, before);
            EXPECT_EQ(Undo().GetUndoCount(), count);
        } else if (r.backIn) {
            int dx = 40, dy = 30;
            op->DeviceToDocXY(dx, dy);
            EXPECT_NEAR(now->m_rect.left - before.left, dx, 2);
            EXPECT_NEAR(now->m_rect.top - before.top, dy, 2);
        } else {
            EXPECT_EQ(now->m_rect.left, before.left);
        }
    }
}

// A frame standing in the text, dragged out of the window and dropped back in, moves its anchor
// to the text under the pointer (with Ctrl a copy goes there); either is one undo step, and the
// move's redo takes the anchor there again.
TEST_F(ViewClipObjectsTest, AFrameInTheTextDraggedOutAndBackInMovesOnceOrIsCopied)
{
    TCZelOp* op = view->GetZelOp();
    op->m_mouseMode = 0;
    Caret().ClearMode();
    op->GetSelection()->AddTail(doc->FindFrameById(m_boxId));
    Caret().m_mode = TCCaret::kObjects;
    ASSERT_TRUE(view->OnCommand(57634));
    op->m_mouseMode = 1;
    op->GetSelection()->RemoveAll(false);
    PlaceCaret(3, 1);
    TCLine* line = Caret().m_line;
    view->OnCommand(57637);
    const TCCharNode* node = line->GetCharNode(uint16_t(Caret().m_index > 0 ? 1 : 0));
    ASSERT_TRUE(node && node->kind == 3);
    const int32_t id = int32_t(node->value);
    ASSERT_FALSE(doc->FindFrameById(id)->IsFloating());
    view->show();
    view->UpdateScrollBars(3);
    // Where the anchors naming a frame stand, by paragraph.
    const auto anchorsOf = [&](int n, int32_t frameId) {
        std::vector<int> at;
        int k = 0;
        for (TCLine* l = Paragraph(n); l; l = undotest::NextLine(l)) {
            for (int i = 0; i < l->GetCharCount(); ++i, ++k)
                if (const TCCharNode* c = l->GetCharNode(uint16_t(i)); c->IsObject() && (frameId == 0 ? c->kind == 3 : int32_t(c->value) == frameId))
                    at.push_back(k);
            if (l->IsParagraphLast())
                break;
        }
        return at;
    };
    auto [target, targetIndex] = At(2, 6);
    int tx = GetCharOffsetInLine(doc.get(), target, targetIndex), ty = target->GetY() - target->GetAscent() / 2;
    op->FrameToDeviceXY(target->GetFrame(), tx, ty);
    const QPoint dropClient = view->DocToClientPoint(QPoint(tx, ty));
    struct Row {
        const char* name;
        Qt::KeyboardModifiers keys;
        bool copy;
    } rows[] = {{"moved", Qt::NoModifier, false}, {"copied with Ctrl", Qt::ControlModifier, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TCFrame* frame = doc->FindFrameById(id);
        ASSERT_NE(frame, nullptr);
        op->m_mouseMode = 0;
        Caret().ClearMode();
        op->GetSelection()->RemoveAll(false);
        op->GetSelection()->AddTail(frame);
        Caret().SetPosition(frame->m_anchorLine, frame->m_anchorIndex, TCCaret::kObjects);
        int px = frame->m_rect.left + frame->m_rect.Width() / 2, py = frame->m_rect.top + frame->m_rect.Height() / 2;
        op->PageToDeviceXY(frame->GetPage(), px, py);
        const int count = Undo().GetUndoCount();
        // The states compare with the text laid out afresh.
        Relayout(Paragraph(1), Paragraph(4));
        s0 = Save();
        const int32_t ids = doc->m_nextFrameId;
        const std::vector<int> before2 = anchorsOf(2, 0);
        DragRunner() = [&](QDrag& drag, Qt::DropActions allowed, Qt::DropAction) {
            QDragEnterEvent enter(dropClient, allowed, drag.mimeData(), Qt::LeftButton, r.keys);
            QCoreApplication::sendEvent(view->viewport(), &enter);
            QDropEvent drop(QPointF(dropClient), allowed, drag.mimeData(), Qt::LeftButton, r.keys);
            QCoreApplication::sendEvent(view->viewport(), &drop);
            EXPECT_TRUE(drop.isAccepted());
            return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        };
        InputServices().dragSelectionOut(*op, nullptr, TCMouseHit::kDragging, QPoint(px, py),
            r.copy ? winmsg::MK_CONTROL : 0);
        EXPECT_EQ(anchorsOf(3, id).size(), 1u - (r.copy ? 0 : 1)) << "the original's anchor";
        const std::vector<int> after2 = anchorsOf(2, 0);
        ASSERT_EQ(after2.size(), before2.size() + 1);
        const int landed = after2.back();
        EXPECT_NEAR(landed, 6, 1);
        TCFrame* dropped = op->GetSelection()->GetFirstFrame();
        ASSERT_NE(dropped, nullptr);
        EXPECT_EQ(dropped->m_id == id, !r.copy);
        EXPECT_EQ(anchorsOf(2, dropped->m_id), std::vector<int>{landed});
        EXPECT_FALSE(dropped->IsFloating());
        EXPECT_EQ(Undo().GetUndoCount(), count + 1) << "one step";
        if (!r.copy) {
            ASSERT_EQ(Undo().Undo(Op()), 1);
            EXPECT_EQ(anchorsOf(3, id).size(), 1u);
            EXPECT_TRUE(anchorsOf(2, id).empty());
            ASSERT_EQ(Undo().Redo(Op()), 1);
            EXPECT_EQ(anchorsOf(2, id), std::vector<int>{landed});
            EXPECT_TRUE(anchorsOf(3, id).empty());
        }
        // Undo gives the saved streams back (a copy's id stays taken by its record).
        ASSERT_EQ(Undo().Undo(Op()), 1);
        Relayout(Paragraph(1), Paragraph(4));
        const int32_t used = doc->m_nextFrameId;
        doc->m_nextFrameId = ids;
        undotest::Streams undone = Save(), start = s0;
        doc->m_nextFrameId = used;
        undone.erase(QStringLiteral("Attribute"));
        start.erase(QStringLiteral("Attribute"));
        EXPECT_TRUE(undone == start) << undotest::Differences(start, undone).toStdString();
    }
    // Within its own paragraph to an earlier place: undo and redo find both places again.
    TCFrame* frame = doc->FindFrameById(id);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(anchorsOf(3, id), std::vector<int>{1});
    op->GetSelection()->RemoveAll(false);
    op->GetSelection()->AddTail(frame);
    Caret().SetPosition(frame->m_anchorLine, frame->m_anchorIndex, TCCaret::kObjects);
    DropPosition().Set(frame->m_anchorLine, 0);
    uint32_t keys = 0;
    DropSelection(*op, nullptr, keys, 0, nullptr);
    EXPECT_EQ(anchorsOf(3, id), std::vector<int>{0});
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(anchorsOf(3, id), std::vector<int>{1});
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(anchorsOf(3, id), std::vector<int>{0});
    }
    ASSERT_EQ(Undo().Undo(Op()), 1);
    // Taken by another program with a move: the installed deletion takes the frame and its anchor
    // out, one undo step.
    op->GetSelection()->RemoveAll(false);
    op->GetSelection()->AddTail(frame);
    Caret().SetPosition(frame->m_anchorLine, frame->m_anchorIndex, TCCaret::kObjects);
    int px = frame->m_rect.left + 100, py = frame->m_rect.top + 100;
    op->PageToDeviceXY(frame->GetPage(), px, py);
    const int count = Undo().GetUndoCount();
    DragRunner() = [](QDrag&, Qt::DropActions, Qt::DropAction) { return Qt::MoveAction; };
    InputServices().dragSelectionOut(*op, nullptr, TCMouseHit::kDragging, QPoint(px, py), 0);
    EXPECT_EQ(doc->FindFrameById(id), nullptr);
    EXPECT_TRUE(anchorsOf(3, id).empty());
    EXPECT_EQ(Undo().GetUndoCount(), count + 1);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_NE(doc->FindFrameById(id), nullptr);
    EXPECT_EQ(anchorsOf(3, id).size(), 1u);
}

// A captioned object dragged into other text takes its caption along: the container's anchor
// moves to the drop, one undo step puts it back.
TEST_F(ViewClipObjectsTest, ACaptionedObjectMovedIntoOtherTextTakesItsCaptionAlong)
{
    TCZelOp* op = view->GetZelOp();
    op->m_mouseMode = 0;
    Caret().ClearMode();
    op->GetSelection()->AddTail(doc->FindFrameById(m_boxId));
    Caret().m_mode = TCCaret::kObjects;
    ASSERT_TRUE(view->OnCommand(57634));
    op->m_mouseMode = 1;
    op->GetSelection()->RemoveAll(false);
    PlaceCaret(3, 1);
    TCLine* line = Caret().m_line;
    view->OnCommand(57637);
    const TCCharNode* node = line->GetCharNode(1);
    ASSERT_TRUE(node && node->kind == 3);
    TCFrame* object = doc->FindFrameById(int32_t(node->value));
    ASSERT_FALSE(object->IsFloating());
    op->GetSelection()->RemoveAll(false);
    op->GetSelection()->AddTail(object);
    TCFrame* container = InsertCaption(op, QStringLiteral("Figure"), TCCaptionPosition::Below, QStringLiteral("Cap"));
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(GetCaptionState(object), 2);
    ASSERT_FALSE(container->IsFloating()) << "the container stands in the text where the object was";
    ASSERT_EQ(container->m_anchorLine, line);
    const int32_t containerId = container->m_id;
    view->show();
    view->UpdateScrollBars(3);
    const QString third = Text(3);
    // The object selected inside its container, dragged out and dropped into paragraph 2.
    op->m_mouseMode = 0;
    Caret().ClearMode();
    op->GetSelection()->RemoveAll(false);
    op->GetSelection()->AddTail(object);
    Caret().SetPosition(object->m_anchorLine, object->m_anchorIndex, TCCaret::kObjects);
    auto [target, targetIndex] = At(2, 6);
    int tx = GetCharOffsetInLine(doc.get(), target, targetIndex), ty = target->GetY() - target->GetAscent() / 2;
    op->FrameToDeviceXY(target->GetFrame(), tx, ty);
    const QPoint dropClient = view->DocToClientPoint(QPoint(tx, ty));
    DragRunner() = [&](QDrag& drag, Qt::DropActions allowed, Qt::DropAction) {
        QDragEnterEvent enter(dropClient, allowed, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDropEvent drop(QPointF(dropClient), allowed, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    };
    int px = object->m_rect.left + 100, py = object->m_rect.top + 100;
    op->PageToDeviceXY(object->GetPage() ? object->GetPage() : container->GetPage(), px, py);
    const int count = Undo().GetUndoCount();
    InputServices().dragSelectionOut(*op, nullptr, TCMouseHit::kDragging, QPoint(px, py), 0);
    container = doc->FindFrameById(containerId);
    ASSERT_NE(container, nullptr);
    EXPECT_NE(container->m_anchorLine ? container->m_anchorLine->GetFrame() : nullptr, nullptr);
    EXPECT_EQ(container->m_anchorLine, Paragraph(2)) << "the container's anchor went to the drop";
    EXPECT_EQ(object->m_anchorLine ? object->m_anchorLine->GetFrame() : nullptr, container) << "the object stays in it";
    EXPECT_EQ(op->GetSelection()->GetFirstFrame(), container);
    EXPECT_EQ(Undo().GetUndoCount(), count + 1);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(doc->FindFrameById(containerId)->m_anchorLine, line);
    EXPECT_EQ(Text(3), third);
}

// A text selection that starts at a line's start before inline frames is moved without them:
// the frames keep their place at the line's start.
TEST_F(ViewClipObjectsTest, AMovedSelectionLeavesTheInlineFramesItBeginsWith)
{
    TCZelOp* op = view->GetZelOp();
    op->m_mouseMode = 0;
    Caret().ClearMode();
    op->GetSelection()->AddTail(doc->FindFrameById(m_boxId));
    Caret().m_mode = TCCaret::kObjects;
    ASSERT_TRUE(view->OnCommand(57634));
    op->m_mouseMode = 1;
    op->GetSelection()->RemoveAll(false);
    PlaceCaret(5, 0);
    TCLine* line = Caret().m_line;
    view->OnCommand(57637);
    const TCCharNode* node = line->GetCharNode(0);
    ASSERT_TRUE(node && node->kind == 3);
    const int32_t id = int32_t(node->value);
    const QString text = Text(5), first = Text(1);
    Caret().SetSelection(line, 0, line, 5);
    auto [target, targetIndex] = At(1, 3);
    DropPosition().Set(target, targetIndex);
    uint32_t keys = 0;
    DropSelection(*op, nullptr, keys, 1, nullptr);
    node = Paragraph(5)->GetCharNode(0);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->kind == 3 && int32_t(node->value) == id) << "the frame stays at the line's start";
    EXPECT_EQ(Text(5), text.mid(4));
    EXPECT_EQ(Text(1), first.left(3) + text.left(4) + first.mid(3));
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Text(5), text);
    EXPECT_EQ(Text(1), first);
}

// The drop target through real drag events: the effect from the keys (a scrapbook item copies),
// a read-only document refusing the drop, and the view scrolling while the pointer is near its
// bottom edge.
TEST_F(ViewClipTest, TheDropTargetTakesItsEffectFromTheKeysRefusesReadOnlyAndScrollsNearAnEdge)
{
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    struct Row {
        Qt::KeyboardModifiers keys;
        bool scrapbook;
        Qt::DropAction effect;
    } rows[] = {
        {Qt::ControlModifier | Qt::ShiftModifier, false, Qt::LinkAction},
        {Qt::ControlModifier, true, Qt::CopyAction},
        {Qt::AltModifier, true, Qt::MoveAction},
        {Qt::NoModifier, true, Qt::CopyAction},
        {Qt::NoModifier, false, Qt::MoveAction},
    };
    const QPoint middle(200, 150);
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.keys) + (r.scrapbook ? 1 : 0));
        QMimeData data;
        data.setText(QStringLiteral("dragged"));
        if (r.scrapbook)
            data.setData(QStringLiteral("application/x-mirview-scrapbook-item"), QByteArrayLiteral("1"));
        QDragEnterEvent enter(middle, all, &data, Qt::LeftButton, r.keys);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), r.effect);
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(view->viewport(), &leave);
    }
    // Read-only: the text is not taken.
    PlaceCaret(1, 0);
    s0 = Save();
    doc->m_flags |= CZelDoc::kReadOnly;
    {
        QMimeData data;
        data.setText(QStringLiteral("dragged"));
        QDragEnterEvent enter(middle, all, &data, Qt::LeftButton, Qt::ControlModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDropEvent drop(QPointF(middle), all, &data, Qt::LeftButton, Qt::ControlModifier);
        QCoreApplication::sendEvent(view->viewport(), &drop);
        EXPECT_FALSE(drop.isAccepted());
    }
    doc->m_flags &= ~CZelDoc::kReadOnly;
    EXPECT_TRUE(Save() == s0);
    // Near the bottom edge the view scrolls down; in the middle it stays.
    view->show();
    view->UpdateScrollBars(3);
    QMimeData data;
    data.setText(QStringLiteral("dragged"));
    QDragEnterEvent enter(middle, all, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    const int32_t top = Op()->m_scrollY;
    QDragMoveEvent still(middle, all, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &still);
    EXPECT_EQ(Op()->m_scrollY, top);
    const QPoint edge(200, view->viewport()->height() - 3);
    QDragMoveEvent move(edge, all, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    EXPECT_GT(Op()->m_scrollY, top);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view->viewport(), &leave);
}

// In arrow mode a drag over the view shows the dragged object's outline with its grab point under
// the pointer (a point without a descriptor); leaving takes it away. In text mode the drag shows
// the insertion caret instead.
TEST_F(ViewClipTest, InArrowModeTheDraggedObjectsOutlineFollowsThePointer)
{
    view->show();
    TCZelOp* op = view->GetZelOp();
    op->m_mouseMode = 0;
    Caret().ClearMode();
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction;
    const auto focus = [&] { return view->viewport()->findChild<QRubberBand*>(QStringLiteral("mirview-drop-focus")); };
    struct Row {
        const char* name;
        QSize extent; // HIMETRIC
        QPoint grab;
    } rows[] = {{"with a descriptor", {2540, 1270}, {254, 508}}, {"without one: a point", {}, {}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QMimeData data;
        data.setText(QStringLiteral("dragged"));
        if (!r.extent.isEmpty())
            SetObjectDescriptor(data, r.extent, r.grab);
        int w = r.extent.width() * 144 / 254, h = r.extent.height() * 144 / 254;
        int gx = r.grab.x() * 144 / 254, gy = r.grab.y() * 144 / 254;
        op->DocToDeviceSize(w, h);
        op->DocToDeviceSize(gx, gy);
        QDragEnterEvent enter(QPoint(200, 150), all, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(QPoint(220, 170), all, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        ASSERT_NE(focus(), nullptr);
        EXPECT_TRUE(focus()->isVisible());
        EXPECT_EQ(focus()->geometry(), QRect(QPoint(220 - gx, 170 - gy), QSize(w, h)));
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(view->viewport(), &leave);
        EXPECT_FALSE(focus()->isVisible());
    }
    op->m_mouseMode = 1;
    view->UpdateScrollBars(3);
    auto [line, index] = At(1, 5);
    int x = GetCharOffsetInLine(doc.get(), line, index), y = line->GetY() - line->GetAscent() / 2;
    op->FrameToDeviceXY(line->GetFrame(), x, y);
    QMimeData data;
    data.setText(QStringLiteral("dragged"));
    QDragEnterEvent enter(view->DocToClientPoint(QPoint(x, y)), all, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    EXPECT_FALSE(focus()->isVisible());
    EXPECT_EQ(EditState().dropCaret.line, line);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view->viewport(), &leave);
    EditState().dropCaret = {};
}

// One pasted table frame leaves its classification as the paste-option kind: a table reaching
// past the paper is 2 and is selected, one standing in the text is 1 with the options below the
// caret, a floating one within the paper 0.
TEST_F(ViewClipTest, APastedTableOffersTheFormsOfItsClassification)
{
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    TCZelOp* op = view->GetZelOp();
    const int32_t paper = page->m_paper.m_width;
    ASSERT_GT(paper, 4000);
    struct Row {
        const char* name;
        int32_t width; // of each of the two columns
        bool textCaret;
        int kind;
    } rows[] = {
        {"floating within the paper", 1000, false, 0},
        {"in the text", 1000, true, 1},
        {"past the paper's edge", paper / 2 + 500, false, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TCFrame* table = tabletest::MakeTableFrame(*doc, page, 2, 2, 1000, 1000, r.width, 600).release();
        doc->GetBodyAnchoredFrames()->AddFrame(table, TCFrame::kNoZOrder);
        ASSERT_EQ(table->SetAnchor(Paragraph(2), 0), 1);
        op->m_mouseMode = 0;
        Caret().ClearMode();
        op->GetSelection()->RemoveAll(false);
        op->GetSelection()->AddTail(table);
        Caret().m_mode = TCCaret::kObjects;
        ASSERT_TRUE(view->OnCommand(57634));
        op->GetSelection()->RemoveAll(false);
        Caret().ClearMode();
        if (r.textCaret) {
            op->m_mouseMode = 1;
            PlaceCaret(4, 2);
        }
        const TCFrameList* anchored = doc->GetBodyAnchoredFrames();
        const int before = anchored->GetCount();
        view->OnCommand(57637);
        ASSERT_EQ(anchored->GetCount(), before + 1);
        const TCPasteState& state = PasteStateOf(doc.get());
        EXPECT_EQ(state.optionKind, r.kind);
        if (r.kind == 2) {
            EXPECT_EQ(op->GetSelection()->GetCount(), 1);
            EXPECT_EQ(op->GetSelection()->GetFirstFrame()->m_type, TCFrame::kTable);
            EXPECT_EQ(state.pastedTableFrame, op->GetSelection()->GetFirstFrame()->m_id) << "the pasted table is kept";
        } else {
            EXPECT_EQ(state.pastedTableFrame, 0);
        }
        if (r.kind == 1) {
            EXPECT_EQ(state.anchorPage, Caret().m_line->GetPage()->m_pageNumber);
            EXPECT_GT(state.anchorY, Caret().m_line->GetFrame()->m_rect.top + Caret().m_line->GetY());
        }
    }
}

// Select all in object mode takes the page's floating frames and leaves a frame in the text.
TEST_F(ViewClipObjectsTest, SelectAllInObjectModeSelectsTheFloatingFramesOnly)
{
    TCFrame* box = doc->FindFrameById(m_boxId);
    ASSERT_NE(box, nullptr);
    TCZelOp* op = view->GetZelOp();
    op->m_mouseMode = 0;
    Caret().ClearMode();
    op->GetSelection()->AddTail(box);
    Caret().m_mode = TCCaret::kObjects;
    ASSERT_TRUE(view->OnCommand(57634));
    op->m_mouseMode = 1;
    op->GetSelection()->RemoveAll(false);
    PlaceCaret(3, 1);
    TCLine* line = Caret().m_line;
    const int index = Caret().m_index;
    view->OnCommand(57637);
    const TCCharNode* node = line->GetCharNode(uint16_t(index));
    ASSERT_TRUE(node && node->kind == 3);
    TCFrame* inlined = doc->FindFrameById(int32_t(node->value));
    ASSERT_NE(inlined, nullptr);
    op->m_mouseMode = 0;
    Caret().ClearMode();
    op->GetSelection()->RemoveAll(false);
    view->OnCommand(57642);
    EXPECT_NE(op->GetSelection()->FindNode(box), nullptr);
    EXPECT_EQ(op->GetSelection()->FindNode(inlined), nullptr);
    EXPECT_EQ(op->GetSelection()->GetCount(), 1);
}

} // namespace

// Two floating frames pasted at a text caret take their anchors at the head of the caret's
// paragraph in the clip's order; where a table's anchor opens that paragraph, the anchors go into
// the first line of its first cell.
TEST_F(ViewClipObjectsTest, PastedFloatingFramesAnchorAtTheParagraphHeadOrInsideTheTableThatOpensIt)
{
    TCZelOp* op = view->GetZelOp();
    TCFrame* box = doc->FindFrameById(m_boxId);
    ASSERT_NE(box, nullptr);
    const auto selectOnly = [&](std::vector<TCFrame*> frames) {
        op->m_mouseMode = 0;
        Caret().ClearMode();
        op->GetSelection()->RemoveAll(false);
        for (TCFrame* f : frames)
            op->GetSelection()->AddTail(f);
        Caret().m_mode = TCCaret::kObjects;
    };
    // A second floating frame: a copy of the box pasted without a caret.
    selectOnly({box});
    ASSERT_TRUE(view->OnCommand(57634));
    Caret().ClearMode();
    op->GetSelection()->RemoveAll(false);
    view->OnCommand(57637);
    ASSERT_EQ(op->GetSelection()->GetCount(), 1);
    TCFrame* second = op->GetSelection()->GetFirstFrame();
    ASSERT_TRUE(second->IsFloating());
    selectOnly({box, second});
    ASSERT_TRUE(view->OnCommand(57634));
    ASSERT_EQ(CurrentClipboardClipData()->m_objects->GetCount(), 2);

    TCPage* page = doc->GetBodyPages()->GetAt(0);
    TCFrame* table = tabletest::MakeTableFrame(*doc, page, 2, 2, 1000, 6000, 1500, 600).release();
    doc->GetBodyAnchoredFrames()->AddFrame(table, TCFrame::kNoZOrder);
    ASSERT_EQ(table->SetAnchor(Paragraph(1), 0), 1);
    const CTable* content = dynamic_cast<const CTable*>(table->GetContent());
    TCLine* firstCellLine = tabletest::CellAt(content, 0, 0)->GetFrame()->GetLineList()->GetFirst();
    ASSERT_NE(firstCellLine, nullptr);

    struct Row {
        const char* name;
        int paragraph;
        TCLine* expected;
    } rows[] = {
        {"a plain paragraph", 4, Paragraph(4)},
        {"a paragraph a table opens", 1, firstCellLine},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        op->GetSelection()->RemoveAll(false);
        Caret().ClearMode();
        op->m_mouseMode = 1;
        // Past the paragraph's first line where it has more than one.
        auto [line, index] = At(r.paragraph, 3);
        Caret().SetPosition(line, index, TCCaret::kText);
        view->OnCommand(57637);
        const std::vector<TCFrame*> pasted = op->GetSelection()->GetFrames();
        ASSERT_EQ(pasted.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(pasted[size_t(i)]->IsFloating());
            EXPECT_EQ(pasted[size_t(i)]->m_anchorLine, r.expected);
            EXPECT_EQ(pasted[size_t(i)]->m_anchorIndex, i);
            const TCCharNode* node = r.expected->GetCharNode(uint16_t(i));
            EXPECT_EQ(node->kind, 3);
            EXPECT_EQ(int32_t(node->value), pasted[size_t(i)]->m_id);
        }
    }
    // The table's own anchor still opens its paragraph.
    EXPECT_EQ(int32_t(Paragraph(1)->GetCharNode(0)->value), table->m_id);
}

// A table anchored at paragraph 2, current in the table manager: its cell texts row by row.
class ViewClipTableTest : public ViewClipTest {
protected:
    void SetUp() override
    {
        ViewClipTest::SetUp();
        if (HasFatalFailure())
            return;
        TCPage* page = doc->GetBodyPages()->GetAt(0);
        m_table = tabletest::MakeTableFrame(*doc, page, 2, 2, 1000, 6000, 1500, 600, {"p", "q", "r", "s"}).release();
        doc->GetBodyAnchoredFrames()->AddFrame(m_table, TCFrame::kNoZOrder);
        ASSERT_EQ(m_table->SetAnchor(Paragraph(2), 0), 1);
        Tables().m_operation = view->GetZelOp();
        Tables().SelectTable(Table());
        ASSERT_EQ(Tables().m_currentTable, Table());
    }
    void TearDown() override
    {
        Tables().m_blockRuns.clear();
        Tables().m_selectionState = 0;
        ViewClipTest::TearDown();
    }
    TCTableManager& Tables() { return *doc->GetTableManager(); }
    CTable* Table() const { return dynamic_cast<CTable*>(m_table->GetContent()); }
    TCFrame* Cell(int r, int c) const { return tabletest::CellAt(Table(), r, c)->GetFrame(); }
    QString Texts() const
    {
        QString out;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                out += Cell(r, c)->GetFirstLine()->CopyText(true).trimmed();
        return out;
    }
    // A block of the given cells, one run per row.
    void SelectCells(const std::vector<std::vector<std::pair<int, int>>>& rows)
    {
        Tables().m_blockRuns.clear();
        for (const auto& row : rows) {
            auto run = std::make_unique<TCSelectionSet>();
            for (auto [r, c] : row)
                run->AddTail(Cell(r, c));
            Tables().m_blockRuns.push_back(std::move(run));
        }
        Tables().m_selectionState = 1;
    }
    TCFrame* m_table = nullptr;
};

// Select all inside a cell block makes the block the whole table and leaves the text alone.
TEST_F(ViewClipTableTest, SelectAllInACellBlockSelectsTheWholeTable)
{
    SelectCells({{{1, 1}}});
    PlaceCaret(4, 2);
    view->OnCommand(57642);
    ASSERT_EQ(Tables().m_blockRuns.size(), 2u);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(Tables().m_blockRuns[size_t(r)]->GetFrames(), (std::vector<TCFrame*>{Cell(r, 0), Cell(r, 1)}));
    EXPECT_EQ(Tables().m_selectionState, 1);
    EXPECT_EQ(Caret().m_mode, TCCaret::kText) << "no text block was made";
}

// A copied row of cells pasted onto a block fills it like a pattern in one undo step; a block
// holding a fixed-size cell takes nothing.
TEST_F(ViewClipTableTest, ACopiedRowOfCellsFillsTheBlockAndAFixedSizeCellRefusesIt)
{
    SelectCells({{{0, 0}, {0, 1}}});
    TCClipData clip;
    clip.m_clipKind = TCClipData::kTableCells;
    clip.m_objects = std::make_unique<TCFrameList>();
    ASSERT_EQ(CopyBlockAsTable(Tables(), doc.get(), clip.m_objects.get(), &clip), 1);
    clip.CopyDocumentAttributes(*doc);
    QMimeData data;
    data.setData(fw::ClipboardFormatMime(PrivateClipFormat()), WriteClipBytes(clip));
    ASSERT_EQ(Texts(), QStringLiteral("pqrs"));

    SelectCells({{{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}});
    Cell(1, 1)->m_flags |= frameflags::kFixedSize;
    EXPECT_EQ(PastePrivateClip(*view, &data, nullptr), 0);
    EXPECT_EQ(Texts(), QStringLiteral("pqrs"));
    Cell(1, 1)->m_flags &= ~frameflags::kFixedSize;

    const int count = Undo().GetUndoCount();
    ASSERT_EQ(ImportDataObject(*view, false, &data, nullptr, 0), 1);
    EXPECT_EQ(Texts(), QStringLiteral("pqpq"));
    EXPECT_EQ(Caret().m_mode, TCCaret::kNone);
    ASSERT_EQ(Undo().GetUndoCount(), count + 1);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Texts(), QStringLiteral("pqrs"));
}

// A special mode of the engine ends after a copy (the frame selection goes as with Escape), and
// a cut in it deletes asking as Delete does, ending it too.
TEST_F(ViewClipObjectsTest, ACopyOrCutEndsTheEnginesSpecialMode)
{
    TCZelOp* op = view->GetZelOp();
    TCFrame* box = doc->FindFrameById(m_boxId);
    ASSERT_NE(box, nullptr);
    for (const bool special : {false, true}) {
        SCOPED_TRACE(special ? "special mode" : "plain");
        op->m_mouseMode = 0;
        Caret().ClearMode();
        op->GetSelection()->RemoveAll(false);
        op->GetSelection()->AddTail(box);
        Caret().m_mode = TCCaret::kObjects;
        op->m_exitMode = special;
        ASSERT_TRUE(view->OnCommand(57634));
        EXPECT_EQ(op->GetSelection()->IsEmpty(), special);
        EXPECT_FALSE(op->m_exitMode);
    }
    // The cut of a text block holding the floating box, in the special mode: Delete's question.
    op->m_mouseMode = 1;
    op->GetSelection()->RemoveAll(false);
    Select(3, 2, 10);
    op->m_exitMode = true;
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    responder.Queue(fw::IDNO);
    view->OnCommand(57635);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, fw::LoadResourceString(40005));
    EXPECT_NE(doc->FindFrameById(m_boxId), nullptr);
    EXPECT_FALSE(op->m_exitMode);
}

// A frame in the text dragged with the mouse within the window moves its anchor to the text
// under the release (one undo step), as a drop from outside does.
TEST_F(ViewClipObjectsTest, AFrameInTheTextDraggedWithinTheWindowMovesToTheRelease)
{
    TCZelOp* op = view->GetZelOp();
    op->m_mouseMode = 0;
    Caret().ClearMode();
    op->GetSelection()->AddTail(doc->FindFrameById(m_boxId));
    Caret().m_mode = TCCaret::kObjects;
    ASSERT_TRUE(view->OnCommand(57634));
    op->m_mouseMode = 1;
    op->GetSelection()->RemoveAll(false);
    PlaceCaret(3, 1);
    TCLine* line = Caret().m_line;
    const int index = Caret().m_index;
    view->OnCommand(57637);
    const TCCharNode* node = line->GetCharNode(uint16_t(index));
    ASSERT_TRUE(node && node->kind == 3);
    const int32_t id = int32_t(node->value);
    TCFrame* frame = doc->FindFrameById(id);
    ASSERT_FALSE(frame->IsFloating());
    view->show();
    view->UpdateScrollBars(3);
    // The anchors of frames in the text of paragraph n, by frame id.
    const auto anchorsIn = [&](int n) {
        std::vector<int32_t> ids;
        for (TCLine* l = Paragraph(n); l; l = undotest::NextLine(l)) {
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* c = l->GetCharNode(uint16_t(i)); c->kind == 3)
                    if (TCFrame* f = doc->FindFrameById(int32_t(c->value)); f && !f->IsFloating())
                        ids.push_back(f->m_id);
            if (l->IsParagraphLast())
                break;
        }
        return ids;
    };
    ASSERT_EQ(anchorsIn(3), std::vector<int32_t>{id});
    ASSERT_TRUE(anchorsIn(2).empty());

    // The frame's place in the text as it is drawn.
    Relayout(Paragraph(1), Paragraph(4));
    // The user clicked the frame in arrow mode: it is selected.
    view->SetArrowMode();
    Caret().ClearMode();
    op->GetSelection()->RemoveAll(false);
    op->GetSelection()->AddTail(frame);
    Caret().SetPosition(frame->m_anchorLine, frame->m_anchorIndex, TCCaret::kObjects);
    // On the frame's left edge (inside a text box a press would start typing there).
    int px = frame->m_rect.left, py = frame->m_rect.top + frame->m_rect.Height() / 4;
    op->PageToDeviceXY(frame->GetPage(), px, py);
    const QPoint press = view->DocToClientPoint(QPoint(px, py));
    auto [target, targetIndex] = At(2, 6);
    int tx = GetCharOffsetInLine(doc.get(), target, targetIndex), ty = target->GetY() - target->GetAscent() / 2;
    op->FrameToDeviceXY(target->GetFrame(), tx, ty);
    const QPoint drop = view->DocToClientPoint(QPoint(tx, ty));
    ASSERT_TRUE(view->viewport()->rect().contains(press) && view->viewport()->rect().contains(drop))
        << press.x() << "," << press.y() << " " << drop.x() << "," << drop.y() << " rect " << frame->m_rect.left << ","
        << frame->m_rect.top << " page " << (frame->GetPage() != nullptr);
    const int count = Undo().GetUndoCount();
    // The press runs the drag's own loop, which takes the moves and the release already queued.
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        return new QMouseEvent(type, QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), Qt::LeftButton, buttons,
            Qt::NoModifier);
    };
    QCoreApplication::postEvent(view->viewport(), mouse(QEvent::MouseMove, press + QPoint(6, 6), Qt::LeftButton));
    QCoreApplication::postEvent(view->viewport(), mouse(QEvent::MouseMove, drop, Qt::LeftButton));
    QCoreApplication::postEvent(view->viewport(), mouse(QEvent::MouseButtonRelease, drop, Qt::NoButton));
    std::unique_ptr<QMouseEvent> down(mouse(QEvent::MouseButtonPress, press, Qt::LeftButton));
    QApplication::sendEvent(view->viewport(), down.get());
    QCoreApplication::processEvents();
    EXPECT_TRUE(anchorsIn(3).empty()) << "the anchor left its place";
    // The moved frame, selected, stands where the button was let go.
    ASSERT_EQ(op->GetSelection()->GetCount(), 1);
    TCFrame* moved = op->GetSelection()->GetFirstFrame();
    EXPECT_EQ(anchorsIn(2), std::vector<int32_t>{moved->m_id});
    EXPECT_FALSE(moved->IsFloating());
    // One undo step puts it back.
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Undo().GetUndoCount(), count);
    EXPECT_EQ(anchorsIn(3).size(), 1u);
    EXPECT_TRUE(anchorsIn(2).empty());
}

// A table frame in the text dragged out of the window and dropped back into other text stays
// selected there and its move undoes; a table that the layout at its new place cuts into pieces
// over a page end cannot stay selected as one frame, and the move's step, which knows nothing of
// the pieces, goes with the history.
TEST_F(ViewClipTableTest, ADroppedTableCutIntoPiecesLeavesTheSelectionAndTheHistory)
{
    TCZelOp* op = view->GetZelOp();
    view->show();
    view->UpdateScrollBars(3);
    struct Row {
        const char* name;
        int rows;
        bool cut;
    } rows[] = {{"a table that fits", 2, false}, {"a table longer than the page", 60, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TCFrame* table = tabletest::MakeTableFrame(*doc, doc->GetBodyPages()->GetAt(0), r.rows, 2, 1000, 9000, 1500, 600).release();
        TableOfFrame(table)->m_tableId = 40 + r.rows;
        table->m_flags |= 0x100; // in the flow of the text
        doc->GetBodyAnchoredFrames()->AddFrame(table, TCFrame::kNoZOrder);
        ASSERT_EQ(table->SetAnchor(Paragraph(5), 0), 1);
        ASSERT_EQ(GetNextTablePiece(doc.get(), TableOfFrame(table)), nullptr);
        Tables().m_blockRuns.clear();
        Tables().m_selectionState = 0;
        Undo().Clear();
        op->m_mouseMode = 0;
        Caret().ClearMode();
        op->GetSelection()->RemoveAll(false);
        op->GetSelection()->AddTail(table);
        Caret().SetPosition(table->m_anchorLine, table->m_anchorIndex, TCCaret::kObjects);
        auto [target, targetIndex] = At(1, 2);
        int tx = GetCharOffsetInLine(doc.get(), target, targetIndex), ty = target->GetY() - target->GetAscent() / 2;
        op->FrameToDeviceXY(target->GetFrame(), tx, ty);
        const QPoint dropClient = view->DocToClientPoint(QPoint(tx, ty));
        ASSERT_TRUE(view->viewport()->rect().contains(dropClient));
        DragRunner() = [&](QDrag& drag, Qt::DropActions allowed, Qt::DropAction) {
            QDragEnterEvent enter(dropClient, allowed, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &enter);
            QDropEvent drop(QPointF(dropClient), allowed, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &drop);
            return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        };
        int px = table->m_rect.left + 200, py = table->m_rect.top + 200;
        op->PageToDeviceXY(table->GetPage(), px, py);
        InputServices().dragSelectionOut(*op, nullptr, TCMouseHit::kDragging, QPoint(px, py), 0);
        ASSERT_EQ(table->m_anchorLine, target) << "the table moved";
        EXPECT_EQ(table->m_anchorIndex, targetIndex);
        ASSERT_EQ(GetNextTablePiece(doc.get(), TableOfFrame(table)) != nullptr, r.cut);
        if (r.cut) {
            EXPECT_TRUE(op->GetSelection()->IsEmpty());
            EXPECT_EQ(Undo().GetUndoCount(), 0);
            EXPECT_EQ(Undo().GetRedoCount(), 0);
            continue;
        }
        EXPECT_EQ(op->GetSelection()->GetCount(), 1);
        EXPECT_EQ(op->GetSelection()->GetFirstFrame(), table);
        ASSERT_GT(Undo().GetUndoCount(), 0);
        while (Undo().GetUndoTop())
            ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(table->m_anchorLine, Paragraph(5));
        EXPECT_EQ(table->m_anchorIndex, 0);
    }
}

// A table standing in the text, dragged with the mouse to other text of the window, moves itself
// (its id kept): a short one moved up; a tall one moved down over the page end, whose line goes on
// to the next page whole. Either stands as another layout of every line leaves it, and one undo
// puts it back with every stream as it was, also after a redo; redo puts it where it was dropped.
TEST_F(ViewClipTest, ATableDraggedWithinTheWindowMovesItselfAndStandsAsTheLayoutPlacesIt)
{
    TCZelOp* op = view->GetZelOp();
    view->resize(700, 1900); // the whole first page in sight
    view->show();
    view->UpdateScrollBars(3);
    const auto pieces = [&](TCFrame* table) {
        std::vector<int> rows;
        for (CTable* t = TableOfFrame(table); t; t = GetNextTablePiece(doc.get(), t)) {
            int n = 0;
            for (TCTableRow* row = t->GetFirstRow(); row; row = row->GetNextRow())
                ++n;
            rows.push_back(n);
        }
        return rows;
    };
    const auto settle = [&](bool whole) {
        if (whole) {
            for (TCLine* l = doc->GetFirstBodyLine(); l; l = undotest::NextLine(l))
                MarkLineRelayout(l);
            doc->m_pendingLayoutPage = 1;
        }
        for (int guard = 0; doc->m_pendingLayoutPage > 0 && guard < 100; ++guard)
            op->LayoutInBackground();
    };
    // The table frame anchored in the text, and its paragraph.
    const auto anchoredTable = [&]() -> std::pair<TCFrame*, int> {
        for (int n = 0; Paragraph(n); ++n)
            for (TCLine* l = Paragraph(n); l; l = undotest::NextLine(l)) {
                for (int i = 0; i < l->GetCharCount(); ++i)
                    if (const TCCharNode* c = l->GetCharNode(uint16_t(i)); c->kind == 3)
                        if (TCFrame* f = doc->FindFrameById(int32_t(c->value)); f && f->m_type == TCFrame::kTable)
                            return {f, n};
                if (l->IsParagraphLast())
                    break;
            }
        return {nullptr, -1};
    };
    struct Row {
        const char* name;
        int rows, from, to;
    } rows[] = {
        {"2 rows moved up", 2, 4, 1},
        // The text behind leaves the second page as the table leaves its place, and comes back.
        {"20 rows moved down over the page end: the line goes on to the next page whole", 20, 0, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TCFrame* table = tabletest::MakeTableFrame(*doc, doc->GetBodyPages()->GetAt(0), r.rows, 2, 1000, 9000, 1500, 680).release();
        const int32_t tableId = table->m_id;
        TableOfFrame(table)->m_tableId = 60 + r.rows;
        table->m_flags |= 0x100; // in the flow of the text
        doc->GetBodyAnchoredFrames()->AddFrame(table, TCFrame::kNoZOrder);
        ASSERT_EQ(table->SetAnchor(Paragraph(r.from), 0), 1);
        // The cells' text laid out, as the program shows a table.
        TableOfFrame(table)->ForEachCell([&](TCTableCell* c) {
            if (c->GetFrame())
                ReflowFrame(doc.get(), c->GetFrame());
        });
        settle(true);
        const auto drawnSave = [&] {
            // Drawing clears the mark the layout leaves on the lines it moved since.
            TCDrawContext ctx;
            ctx.doc = doc.get();
            ctx.options.SetOutputDefaults();
            ctx.dpiX = ctx.dpiY = 30;
            for (int n = 0; n < doc->GetBodyPages()->GetSize(); ++n) {
                TCPage* p = doc->GetBodyPages()->GetAt(n);
                fw::gditest::Render(260, 360, [&](fw::DC& dc) { p->Draw(&dc, &ctx, true, true); }, 30);
            }
            undotest::Streams out = Save();
            out.erase(QStringLiteral("Attribute")); // interned tables keep what a change added
            return out;
        };
        ASSERT_EQ(pieces(table).size(), 1u) << "whole where it stands";
        Undo().Clear();
        const undotest::Streams before = drawnSave();
        // The user clicked the table in arrow mode: it is selected.
        view->SetArrowMode();
        Caret().ClearMode();
        op->GetSelection()->RemoveAll(false);
        op->GetSelection()->AddTail(table);
        Caret().SetPosition(table->m_anchorLine, table->m_anchorIndex, TCCaret::kObjects);
        int px = table->m_rect.left, py = table->m_rect.top + 100;
        op->PageToDeviceXY(table->GetPage(), px, py);
        const QPoint press = view->DocToClientPoint(QPoint(px, py));
        auto [target, targetIndex] = At(r.to, 3);
        // On the left half of the character, so that the drop caret stands before it.
        int tx = (3 * GetCharOffsetInLine(doc.get(), target, targetIndex) + GetCharOffsetInLine(doc.get(), target, targetIndex + 1)) / 4,
            ty = target->GetY() - target->GetAscent() / 2;
        op->FrameToDeviceXY(target->GetFrame(), tx, ty);
        const QPoint drop = view->DocToClientPoint(QPoint(tx, ty));
        ASSERT_TRUE(view->viewport()->rect().contains(press) && view->viewport()->rect().contains(drop))
            << press.x() << "," << press.y() << " " << drop.x() << "," << drop.y();
        // The press runs the drag's own loop, which takes the moves and the release already queued.
        const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            return new QMouseEvent(type, QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), Qt::LeftButton, buttons,
                Qt::NoModifier);
        };
        QCoreApplication::postEvent(view->viewport(), mouse(QEvent::MouseMove, press + QPoint(6, 6), Qt::LeftButton));
        QCoreApplication::postEvent(view->viewport(), mouse(QEvent::MouseMove, drop, Qt::LeftButton));
        QCoreApplication::postEvent(view->viewport(), mouse(QEvent::MouseButtonRelease, drop, Qt::NoButton));
        std::unique_ptr<QMouseEvent> down(mouse(QEvent::MouseButtonPress, press, Qt::LeftButton));
        QApplication::sendEvent(view->viewport(), down.get());
        QCoreApplication::processEvents();
        ASSERT_EQ(anchoredTable().second, r.to) << "the table moved";
        table = anchoredTable().first;
        EXPECT_EQ(table->m_id, tableId) << "the table itself moved, not a copy";
        const std::vector<int> dropped = pieces(table);
        EXPECT_EQ(dropped, std::vector<int>{r.rows});
        settle(true);
        EXPECT_EQ(pieces(table), dropped) << "the layout leaves the table as the drop left it";
        // Two undo/redo cycles: each undo gives every stream back.
        undotest::Streams firstRedo;
        for (int cycle = 0; cycle < 2; ++cycle) {
            SCOPED_TRACE(cycle);
            ASSERT_GT(Undo().GetUndoCount(), 0);
            while (Undo().GetUndoTop())
                ASSERT_EQ(Undo().Undo(Op()), 1);
            EXPECT_EQ(anchoredTable().second, r.from);
            table = anchoredTable().first;
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(pieces(table).size(), 1u);
            const undotest::Streams undone = drawnSave();
            EXPECT_TRUE(undone == before) << undotest::Differences(undone, before).toStdString();
            while (Undo().GetRedoTop())
                ASSERT_EQ(Undo().Redo(Op()), 1);
            ASSERT_EQ(anchoredTable().second, r.to);
            EXPECT_EQ(pieces(anchoredTable().first), dropped);
            const undotest::Streams redone = drawnSave();
            // The drop's own layout may have burnt an id more than the redo's; redo after redo
            // stays the same, byte for byte.
            if (cycle == 0) {
                firstRedo = redone;
            } else {
                EXPECT_TRUE(redone == firstRedo) << undotest::Differences(redone, firstRedo).toStdString();
            }
        }
        // Out again for the next row.
        while (Undo().GetUndoTop())
            ASSERT_EQ(Undo().Undo(Op()), 1);
        Undo().Clear();
        op->GetSelection()->RemoveAll(false);
        Caret().ClearMode();
        table = anchoredTable().first;
        ASSERT_NE(table, nullptr);
        table->RemoveAnchor();
        doc->GetBodyAnchoredFrames()->RemoveFrame(table);
        table->Delete();
        settle(true);
    }
}

// Text moved out of a cell takes the cell's formula away (the text under it changed); the move's
// one undo step gives it back and redo takes it again. A copy leaves the formula alone.
TEST_F(ViewClipTableTest, TextMovedOutOfACellTakesItsFormulaAndTheUndoGivesItBack)
{
    TCTableCell* cell = tabletest::CellAt(Table(), 0, 0);
    cell->ReplaceFormula(std::make_unique<TCCellFormula>());
    cell->GetFormula()->SetFormula(QStringLiteral("=B1"));
    TCLine* cellLine = Cell(0, 0)->GetFirstLine();
    // A cell-edge resize still running ends at each drop (the table editor's own stop).
    int resizesStopped = 0;
    InputServices().cancelResize = [&](TCTableManager&) { ++resizesStopped; };
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copied" : "moved");
        Caret().SetSelection(cellLine, 0, cellLine, 1);
        auto [line, index] = At(4, 2);
        DropPosition().Set(line, index);
        const int count = Undo().GetUndoCount();
        uint32_t keys = copy ? winmsg::MK_CONTROL : 0;
        const int stopped = resizesStopped;
        DropSelection(*view->GetZelOp(), nullptr, keys, 1, nullptr);
        EXPECT_EQ(resizesStopped, stopped + 1);
        ASSERT_GT(Undo().GetUndoCount(), count);
        EXPECT_TRUE(Text(4).contains(QLatin1Char('p')));
        if (copy) {
            ASSERT_NE(cell->GetFormula(), nullptr);
            ASSERT_EQ(Undo().Undo(Op()), 1);
            EXPECT_EQ(Undo().GetUndoCount(), count) << "one step";
            continue;
        }
        EXPECT_EQ(cell->GetFormula(), nullptr);
        EXPECT_EQ(Cell(0, 0)->GetFirstLine()->CopyText(true).trimmed(), QString());
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(Undo().GetUndoCount(), count) << "one step";
        ASSERT_NE(cell->GetFormula(), nullptr);
        EXPECT_EQ(cell->GetFormula()->GetFormula(), QStringLiteral("=B1"));
        EXPECT_EQ(Cell(0, 0)->GetFirstLine()->CopyText(true).trimmed(), QStringLiteral("p"));
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(cell->GetFormula(), nullptr);
    }
}

// On a page holding a single paragraph, 101 pasted frames stay unanchored while 100 are anchored
// at its head; a table the text wraps round in that paragraph lets the 101 be anchored too.
TEST_F(ViewClipTest, ManyFramesOnAPageOfOneParagraphStayUnanchoredUnlessATableWrapsThere)
{
    TCZelOp* op = view->GetZelOp();
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    std::vector<TCFrame*> boxes;
    for (int i = 0; i < 101; ++i) {
        auto* box = new TCFrame;
        box->m_type = TCFrame::kTextBox;
        box->m_id = doc->NewFrameId();
        box->m_rect = {1000 + 20 * i, 1000, 2000 + 20 * i, 1500};
        doc->GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
        box->SetPage(page, 0);
        box->EnsureLineList();
        auto* line = new TCLine;
        line->EnsureNodes()->InsertText(QStringLiteral("b\n"), 0, 0);
        line->SetLineFlag(6, 3);
        box->GetLineList()->AddTail(line);
        boxes.push_back(box);
    }
    const auto copyFrames = [&](size_t n) {
        op->m_mouseMode = 0;
        Caret().ClearMode();
        op->GetSelection()->RemoveAll(false);
        for (size_t i = 0; i < n; ++i)
            op->GetSelection()->AddTail(boxes[i]);
        Caret().m_mode = TCCaret::kObjects;
        ASSERT_TRUE(view->OnCommand(57634));
        ASSERT_EQ(CurrentClipboardClipData()->m_objects->GetCount(), int(n));
    };
    struct Row {
        const char* name;
        size_t frames;
        bool wrappingTable;
        bool anchored;
    } rows[] = {
        {"100 frames", 100, false, true},
        {"101 frames", 101, false, false},
        {"101 frames beside a wrapping table", 101, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        copyFrames(r.frames);
        // A new document: one page, one empty paragraph.
        auto target = std::make_unique<CZelDoc>();
        ASSERT_TRUE(target->OnNewDocument());
        TCPage* targetPage = target->GetBodyPages()->GetAt(0);
        TCLine* paragraph = targetPage->GetFirstLine();
        ASSERT_NE(paragraph, nullptr);
        if (r.wrappingTable) {
            TCFrame* table = tabletest::MakeTableFrame(*target, targetPage, 1, 1, 1000, 6000, 1500, 600).release();
            table->m_flags |= frameflags::kWrapBitsMask;
            target->GetBodyAnchoredFrames()->AddFrame(table, TCFrame::kNoZOrder);
            ASSERT_EQ(table->SetAnchor(paragraph, 0), 1);
        }
        CZelView targetView(target.get());
        targetView.resize(640, 480);
        targetView.OnInitialUpdate();
        target->m_caret->SetOwner(targetView.GetZelOp(), false);
        targetView.GetZelOp()->m_mouseMode = 0;
        target->m_caret->ClearMode();
        targetView.OnCommand(57637);
        const std::vector<TCFrame*> pasted = targetView.GetZelOp()->GetSelection()->GetFrames();
        ASSERT_EQ(pasted.size(), r.frames);
        int anchored = 0;
        for (TCFrame* f : pasted)
            anchored += f->m_anchorLine != nullptr;
        EXPECT_EQ(anchored, r.anchored ? int(r.frames) : 0);
        if (r.anchored && !r.wrappingTable) {
            EXPECT_EQ(pasted.front()->m_anchorLine, targetPage->GetFirstLine());
            EXPECT_EQ(pasted.front()->m_anchorIndex, 0);
        }
        targetView.GetZelOp()->GetSelection()->RemoveAll(false);
    }
}
