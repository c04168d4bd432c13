// The view's mouse modes around replays: a replay that selects frames first leaves text mode
// through the view, one that puts a caret or a text block back first enters text mode, and the
// others leave the mode alone. The slots here log each call and do to the engine what the view
// does (the selection emptied, the caret's mode ended), so a mode entered after the replay had
// selected something shows as a lost selection.
#include <functional>
#include <optional>
#include <string>

#include <QImage>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "drawing/drawfactory.h"
#include "drawing/drawobj.h"
#include "editing/charedit.h"
#include "editing/linesplice.h"
#include "editing/zelop.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "pictures/imgobj.h"
#include "editing/framealign.h"
#include "editing/framemove.h"
#include "editing/frameorder.h"
#include "undo/undo_p.h"
#include "undo/undoframeedits.h"
#include "undo/undoframeswap.h"
#include "undo/undo_testdoc.h"
#include "model/framelist.h"
#include "undo/undoframecopy.h"
#include "undo/undoframedelete.h"
#include "undo/undoframeinline.h"
#include "undo/undoframes.h"
#include "undo/undoframestate.h"
#include "undo/undopicture.h"
#include "undo/undotext.h"
#include "view/pagedraw.h"
#include "view/zelview.h"

namespace {

using undotest::NextLine;
using undotest::UndoDocTest;

class UndoModes : public UndoDocTest {
protected:
    void SetUp() override
    {
        // The base class installs the document services first. Emplacing the guard before that
        // would make it save the wrong slots and put those back.
        UndoDocTest::SetUp();
        // After the document services: the guard gives their slots back on exit.
        m_services.emplace();
    }
    void TearDown() override
    {
        // The slots go back before the base class takes the document down, the reverse of the
        // order in SetUp.
        m_services.reset();
        UndoDocTest::TearDown();
    }
    // Called by the tests that want the log. UndoModesInView leaves it out and so runs with the
    // slots that the document services installed.
    void LogModes()
    {
        UndoServices().setArrowMode = [this](TCZelOp& op) { Enter(op, 'A', 0); };
        UndoServices().setTextMode = [this](TCZelOp& op) { Enter(op, 'T', 1); };
    }
    // Does to the engine what entering a mode does in the view. The selection is emptied each
    // time, so a replay that selects frames before it asks for a mode loses them and fails the
    // case's check.
    void Enter(TCZelOp& op, char mode, int16_t mouseMode)
    {
        m_calls += mode;
        op.DeselectAll();
        op.m_mouseMode = mouseMode;
    }

    // The caret, the selection and the box are looked up at each call, so the helpers follow a
    // replay that changes them.
    TCCaret& Caret() const { return *Op()->GetCaret(); }
    TCSelectionSet& Selection() const { return *Op()->GetSelection(); }
    bool Selected(const TCFrame* frame) const { return Selection().FindNode(frame) != nullptr; }
    // Found by id, since a replay may put the box back as another object and a stored pointer
    // would then be stale.
    TCFrame* Box() const { return doc->GetBodyAnchoredFrames()->FindFrameById(m_boxId); }
    TCLine* LastLineOf(int paragraph) const
    {
        // The last line is the one before the next paragraph's first line. Where no next paragraph
        // is found the result is null, so the cases use paragraphs that have one after them.
        TCLine* next = Paragraph(paragraph + 1);
        return next ? next->GetOwner()->GetPrevLine(next) : nullptr;
    }
    TCPositionKey Key(TCLine* line, int index) const
    {
        TCPositionKey key;
        EXPECT_TRUE(undo_p::SetKey(doc.get(), line, index, key));
        return key;
    }
    // A picture put in through the picture command: at the caret when it shows, else floating.
    // Its own entry goes: the cases push the records they are about.
    TCImgObj* InsertPicture()
    {
        QImage image(30, 20, QImage::Format_RGB32);
        // The counter goes up here, before the file name is built, so the first picture is p1.bmp
        // with red 40 and the second p2.bmp with red 80. Each picture in a test gets a file and a
        // colour of its own.
        image.fill(qRgb(40 * ++m_pictures, 0, 0));
        const QString path = m_dir.filePath(QStringLiteral("p%1.bmp").arg(m_pictures));
        EXPECT_TRUE(image.save(path, "BMP"));
        TCImgObj* picture = Op()->InsertPictureFromFile(path, nullptr, false);
        EXPECT_NE(picture, nullptr);
        return picture;
    }
    // Paragraphs [first, last] centred after their record was taken.
    void Centre(int first, int last)
    {
        // The attributes come from the first paragraph alone and go to the whole range, so
        // differences between the paragraphs are lost until the undo brings them back. The record
        // must be taken before this call.
        TCParaAtt centred = doc->GetParaAttArray()->GetAt(Paragraph(first)->GetParaAttIndex());
        centred.SetAlignment(3);
        const uint16_t index = doc->GetParaAttArray()->FindOrAdd(centred);
        TCLine* end = LastLineOf(last);
        for (TCLine* l = Paragraph(first); l; l = NextLine(l)) {
            // Every line of a paragraph carries the attribute index, not just its first, so the
            // loop visits each line up to and including the last one.
            l->SetParaAttIndex(index);
            SetLineRelayoutPending(l, true);
            if (l == end)
                break;
        }
        Relayout(Paragraph(first), end);
    }
    // Two lines spliced in at (paragraph, 5), and the record of the range they took.
    std::unique_ptr<TCUndoTextRangeRecord> SpliceText(int paragraph)
    {
        TCLine* at = Paragraph(paragraph);
        // The new text takes the attribute of the paragraph's first character, so the paragraph
        // must not be empty.
        const uint16_t attr = at->GetCharNode(0)->attr;
        TCLineList lines;
        for (const char* text : {"inserted 한글 line\n", "and a second"}) {
            auto* l = new TCLine(*at);
            // The copy brings the line's settings along; the new node array then replaces its
            // text, so that only the inserted characters are spliced in.
            l->SetNodes(std::make_unique<TCCharNodeArray>(10));
            l->GetNodes()->InsertText(QString::fromUtf8(text), attr, 0);
            lines.AddTail(l);
        }
        auto record = std::make_unique<TCUndoTextRangeRecord>();
        // Taken before the splice. The text goes in at index 5 and moves only what follows, so the
        // key still names the start afterwards.
        record->m_startKey = Key(at, 5);
        TCLine* end = nullptr;
        int endIndex = 0;
        EXPECT_EQ(SpliceLines(doc.get(), at, 5, &lines, false, end, endIndex), 1);
        Relayout(at);
        TCLine* endLine = nullptr;
        // The relayout may break the lines anew, so the start is resolved again from its key and
        // the end is counted from there. What SpliceLines gave as the end is not used.
        EXPECT_NE(record->m_startKey.Resolve(doc.get(), endLine, endIndex, false), 0);
        // The first piece has 17 characters, counting the two Korean ones as one each and the line
        // feed as one, and the second has 12. The end key therefore lies 29 characters behind the
        // start.
        EXPECT_TRUE(undo_p::Advance(endLine, endIndex, 17 + 12));
        record->m_endKey = Key(endLine, endIndex);
        return record;
    }
    // A frame of the type (a drawing object where the type has one) floating on the first page beside the box, anchored in paragraph 6.
    TCFrame* AddShape(int type)
    {
        TCPage* page = doc->GetBodyPages()->GetAt(0);
        TCFrame* f = doc->NewFrame(type);
        // A type without a drawing object keeps the content that NewFrame gave it.
        if (std::unique_ptr<TCDrawObj> obj = CreateDrawObjectForFrameType(type)) {
            obj->SetAsRectangle({0, 0}, {1500, 900});
            f->SetContent(std::move(obj));
        }
        // 1500 wide and 900 high, the same size as the rectangle given to the drawing object, so
        // frame and object agree.
        f->SetFrameRect({5000, 3000, 6500, 3900}, false);
        f->ResetCornersFromRect();
        doc->GetBodyAnchoredFrames()->AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(page, 0);
        // The anchor needs the frame to be in the list and on its page already, so it is set last.
        // Index 2 of paragraph 6 is the place that the cases putting the frame into the text make
        // use of.
        EXPECT_EQ(f->SetAnchor(Paragraph(6), 2), 1);
        return f;
    }
    // A failed assertion leaves only this function, not the test, so the loop over the cases asks
    // for fatal failures after each push.
    void Push(uint32_t action, std::unique_ptr<TCUndoRecord> record)
    {
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(Undo().PushAction(action, record), 1);
    }

    std::optional<TCScopedUndoServices> m_services;
    std::string m_calls;
    int m_pictures = 0;
};

// Bullet stand-ins: generated characters are plain nodes with flag 8 at a paragraph's start.
void RemoveNumbering(TCZelOp&, TCLine* first)
{
    // Takes nodes from the front while they are flagged as generated. For "1." in front of a text
    // it removes two nodes and stops at the first typed character; a paragraph without a number is
    // left as it is.
    while (first->GetCharCount() > 0 && first->GetCharNode(0)->kind == 0 && (first->GetCharNode(0)->flags & 0x08))
        first->GetNodes()->RemoveAt(0);
    SetLineRelayoutPending(first, true);
}

TEST_F(UndoModes, ReplaysLeaveOrEnterTextModeThroughTheViewWhereTheyShouldAndOnlyThere)
{
    LogModes();
    TCFrame* box = Box();
    ASSERT_NE(box, nullptr);
    // What the stand-ins of the bullet-depth commands and the drop saw when called.
    int16_t mouseModeSeen = -1;
    uint8_t caretModeSeen = 0xFF;
    bool frameSelectedSeen = false;
    TCFrame* frame = nullptr;
    // Notes the state at the moment of the call. The mode has to be right when the command runs,
    // and looking only after the replay could not show that.
    auto seeState = [&](TCZelOp& op) {
        mouseModeSeen = op.m_mouseMode;
        caretModeSeen = Caret().m_mode;
        frameSelectedSeen = frame && Selected(frame);
    };
    UndoServices().removeBulletText = RemoveNumbering;
    // Returns the line it was given and renumbers nothing, which is enough because these cases
    // check modes and not numbers.
    UndoServices().renumberBullets = [](TCZelOp&, TCLine* from) { return from; };
    UndoServices().increaseBulletDepth = [&](TCZelOp& op, const std::vector<uint16_t>&) {
        seeState(op);
        return 1;
    };
    UndoServices().decreaseBulletDepth = UndoServices().increaseBulletDepth;
    // Reports success without moving anything. The document stays as it was, and the cases check
    // only what the replay prepared before the drop.
    UndoServices().dropSelection = [&](TCZelOp& op, fw::DC*, int, TCUndoPasteClipRecord*, TCLine*, int) {
        seeState(op);
        return 1;
    };
    const auto caretAt = [this](int paragraph, int index) {
        EXPECT_EQ(Caret().m_mode, TCCaret::kText);
        EXPECT_EQ(Caret().m_line, Paragraph(paragraph));
        EXPECT_EQ(Caret().m_index, index);
    };
    const auto block = [this] { EXPECT_EQ(Caret().m_mode, TCCaret::kBlock); };
    // The box is captured by reference, because the anchoring case assigns it anew and later cases
    // must see the new object.
    const auto boxKept = [&] {
        EXPECT_TRUE(Selected(box)) << "the selection was not emptied";
    };
    const auto nothing = [] {};
    const auto sawTextBlock = [&] {
        EXPECT_EQ(mouseModeSeen, 1);
        EXPECT_EQ(caretModeSeen, TCCaret::kBlock);
    };

    // The push step makes the change and its entry. The call strings hold one letter for each slot
    // call in order, A for arrow mode and T for text mode, and an empty string demands that no
    // mode was entered.
    struct Case {
        const char* name;
        std::function<void()> push;
        const char* undoCalls;
        std::function<void()> afterUndo;
        const char* redoCalls;
        std::function<void()> afterRedo;
    };
    // The cases run one after another on the same document, and each one ends with its change
    // redone. Most work on paragraphs of their own; a case that would disturb the later ones has
    // to put its change back.
    const Case cases[] = {
        {"a picture put in at the caret (8493): arrow mode, then the caret back in the text",
            [&] {
                // A visible caret makes the picture go into the text at index 4. The undo takes it
                // out in arrow mode and then needs text mode to show the caret in the same place.
                Caret().SetPosition(Paragraph(5), 4, TCCaret::kText, true);
                frame = InsertPicture();
                ASSERT_EQ(Undo().GetUndoTop()->m_action, 8493u);
            },
            "AT", [&] { caretAt(5, 4); }, "A", [&] { EXPECT_TRUE(Selected(frame)); }},
        {"a floating picture (8493)",
            [&] {
                // No caret is set here and the loop has cleared its mode, so the picture floats.
                // Without a place in the text to return to, the undo stops at arrow mode.
                frame = InsertPicture();
                ASSERT_EQ(Undo().GetUndoTop()->m_action, 8493u);
            },
            "A", [&] { EXPECT_FALSE(Selected(frame)); }, "A", [&] { EXPECT_TRUE(Selected(frame)); }},
        {"frames and text put in together (8523): the frames part first",
            [&] {
                frame = InsertPicture();
                // Drops the entry that inserting the picture made, so that the record built here,
                // with the frames and the text together, is the one replayed.
                Undo().Clear();
                auto record = std::make_unique<TCUndoTextAndFramesRecord>();
                // The factory returns the base type; the cast relies on these arguments giving a
                // record of inserted frames. The combined record owns the result.
                record->m_frames.reset(
                    static_cast<TCUndoInsertedFramesRecord*>(Undo().CreateFrameStateRecord(Op(), frame, 1, 0)));
                ASSERT_NE(record->m_frames, nullptr);
                record->m_text = SpliceText(20);
                Push(8523, std::move(record));
            },
            "AT", [&] { caretAt(20, 5); }, "A", nothing},
        {"paragraph attributes with the selection restored (8479)",
            [&] {
                // The record is made before Centre changes the attributes, since it has to hold
                // the old ones. The 1 near the end asks for the selection to be restored, which is
                // why the replay needs text mode.
                Push(8479, std::unique_ptr<TCUndoRecord>(TCUndoManager::CreateParagraphAttrRecord(doc.get(),
                               Paragraph(12), LastLineOf(14), 0, LastLineOf(14)->GetCharCount() - 1, 1, 0)));
                Centre(12, 14);
            },
            "T", block, "T", block},
        {"paragraph attributes of whole frames (8479): no mode",
            [&] {
                Push(8479, std::unique_ptr<TCUndoRecord>(TCUndoManager::CreateParagraphAttrRecord(doc.get(),
                               Paragraph(16), LastLineOf(17), 0, LastLineOf(17)->GetCharCount() - 1, 0, 0)));
                Centre(16, 17);
                // The box is selected after the record was made. Entering any mode would empty the
                // selection, so finding the box there afterwards proves that none was entered.
                Selection().AddTail(box);
            },
            "", boxKept, "", boxKept},
        {"bullets (8517)",
            [&] {
                std::vector<TCLine*> heads {Paragraph(5), Paragraph(6)};
                const uint16_t attr = heads[0]->GetCharNode(0)->attr;
                for (size_t i = 0; i < heads.size(); ++i) {
                    // The dot goes in first and the digit then in front of it, both at index 0,
                    // which gives "1." for the first paragraph and "2." for the second.
                    heads[i]->GetNodes()->InsertAt(0, MakeCharNode(u'.', attr, 0, 0x08));
                    heads[i]->GetNodes()->InsertAt(0, MakeCharNode(char16_t(u'1' + i), attr, 0, 0x08));
                    Relayout(heads[i]);
                }
                // Recorded while the numbers are still in the text; the loop below then takes them
                // out, and this removal is the change that the undo reverses.
                Push(8517, std::unique_ptr<TCUndoRecord>(
                               TCUndoManager::CreateBulletRecord(doc.get(), heads[0], 0, LastLineOf(6), 3)));
                for (TCLine* h : heads) {
                    RemoveNumbering(*Op(), h);
                    Relayout(h);
                }
            },
            "T", block, "T", block},
        {"numbered paragraphs one level deeper (8513): the depth command runs in text mode",
            [&] {
                Push(8513, std::unique_ptr<TCUndoRecord>(
                               TCUndoManager::CreateDeeperLevelRecord(doc.get(), Paragraph(8), LastLineOf(9), 0, 3)));
            },
            "T", sawTextBlock, "T", sawTextBlock},
        {"inserted text (8229): its redo puts the text back without a mode",
            [&] { Push(8229, SpliceText(10)); }, "T", [&] { caretAt(10, 5); }, "", nothing},
        {"text dropped (8521)",
            [&] {
                auto record = std::make_unique<TCUndoPasteClipRecord>();
                // Kind 2 stands for text. The first two keys enclose indexes 2 to 8 of paragraph
                // 11, and the third names a place in paragraph 13.
                record->m_kind = 2;
                record->m_keys[0] = Key(Paragraph(11), 2);
                record->m_keys[1] = Key(Paragraph(11), 8);
                record->m_keys[2] = Key(Paragraph(13), 3);
                Push(8521, std::move(record));
            },
            "T", sawTextBlock, "T", sawTextBlock},
        {"a frame dropped (8521): arrow mode, then the frame selected",
            [&] {
                Caret().SetPosition(Paragraph(22), 4, TCCaret::kText, true);
                frame = InsertPicture();
                Undo().Clear();
                auto record = std::make_unique<TCUndoPasteClipRecord>();
                // Kind 4 stands for a frame. The picture takes one position in the text, so the
                // first two keys are 4 and 5, one apart.
                record->m_kind = 4;
                record->m_keys[0] = Key(Paragraph(22), 4);
                record->m_keys[1] = Key(Paragraph(22), 5);
                record->m_keys[2] = Key(Paragraph(24), 3);
                Push(8521, std::move(record));
            },
            "A",
            [&] {
                // Arrow mode empties the selection, so the frame can be selected at the time of
                // the drop only if the mode came first.
                EXPECT_EQ(mouseModeSeen, 0);
                EXPECT_TRUE(frameSelectedSeen);
                EXPECT_EQ(caretModeSeen, TCCaret::kObjects);
            },
            "A", [&] { EXPECT_TRUE(frameSelectedSeen); }},
        {"frames resized (8294): arrow mode, then the frames selected",
            [&] {
                Selection().AddTail(box);
                // Made before the frame grows, as the record has to hold the old size for the
                // undo.
                std::unique_ptr<TCUndoRecord> r(TCUndoManager::CreateResizeFramesRecord(doc.get(), &Selection()));
                TRect bigger = box->m_rect;
                bigger.right += 300;
                box->SetFrameRect(bigger, true);
                Push(8294, std::move(r));
            },
            "A", [&] { EXPECT_TRUE(Selected(box)); }, "A", [&] { EXPECT_TRUE(Selected(box)); }},
        {"vertical alignment (8553): no mode change",
            [&] {
                Selection().AddTail(box);
                // The command is chosen from the box's present alignment bits, and the next
                // assertion makes sure that it pushed its entry.
                Op()->SetFrameVerticalAlignment(box->m_flags & 0x0C ? 4324 : 4325);
                ASSERT_EQ(Undo().GetUndoTop()->m_action, 8553u);
            },
            "", nothing, "", nothing},
        {"a caret position (8558)",
            [&] {
                auto record = std::make_unique<TCUndoCaretRecord>();
                record->m_mode = TCCaret::kText;
                // The record names paragraph 3 while the caret stands in paragraph 4. The undo
                // swaps the two, so the redo finds paragraph 4, index 1, in the record and goes
                // back there.
                record->m_caretKey = Key(Paragraph(3), 2);
                Push(8558, std::move(record));
                Caret().SetPosition(Paragraph(4), 1, TCCaret::kText, true);
            },
            "T", [&] { caretAt(3, 2); }, "T", [&] { caretAt(4, 1); }},
        {"picture state (8522): the selection is not emptied",
            [&] {
                frame = InsertPicture();
                Undo().Clear();
                auto record = std::make_unique<TCUndoFrameGeometryList>();
                record->m_snapshots.emplace_back(TCUndoManager::CaptureFrameGeometry(frame));
                Push(8522, std::move(record));
                // The box joins the selection only after the snapshot, so it is no part of the
                // record. It must stay selected through both replays, next to the picture after
                // the undo.
                Selection().AddTail(box);
            },
            "", [&] { boxKept(); EXPECT_TRUE(Selected(frame)); }, "", boxKept},
        {"frames brought to front (8403): arrow mode, then the frames selected",
            [&] {
                Selection().AddTail(box);
                // The command pushes its own entry, so the case makes no record and only checks
                // the id.
                BringToFront(*Op());
                ASSERT_EQ(Undo().GetUndoTop()->m_action, 8403u);
            },
            "A", [&] { EXPECT_TRUE(Selected(box)); }, "A", [&] { EXPECT_TRUE(Selected(box)); }},
        {"frames flipped (8492): arrow mode, then the frames selected",
            [&] {
                Selection().AddTail(box);
                Push(8492, std::unique_ptr<TCUndoRecord>(TCUndoManager::CreateFlipRecord(&Selection(), 0, 1)));
            },
            "A", [&] { EXPECT_TRUE(Selected(box)); }, "A", [&] { EXPECT_TRUE(Selected(box)); }},
        {"frames locked (8310): no mode change, the frames selected",
            [&] {
                Selection().AddTail(box);
                Push(8310, std::unique_ptr<TCUndoRecord>(TCUndoManager::CreateLockRecord(&Selection())));
                // The flag is flipped by hand after the record was taken, so the undo has a state
                // to return to.
                box->m_flags ^= TCFrame::kFlagLocked;
            },
            "", [&] { EXPECT_TRUE(Selected(box)); }, "",
            [&] {
                EXPECT_TRUE(Selected(box));
                box->m_flags ^= TCFrame::kFlagLocked; // as it was, for the cases below
            }},
        {"frame anchoring kept whole (8544): arrow mode, then the frame put back selected",
            [&] {
                Selection().AddTail(box);
                // This call pushes the entry as well as making the record, so it needs no Push.
                ASSERT_NE(Undo().RecordFrameAnchors(Op(), &Selection(), 0), nullptr);
            },
            "A",
            [&] {
                // The replay puts a whole kept frame back, which may be another object with the
                // same id. The pointer is fetched again here and after the redo, for this case and
                // the ones that follow.
                box = FindDocumentFrame(doc.get(), box->m_id);
                EXPECT_TRUE(Selected(box));
            },
            "A",
            [&] {
                box = FindDocumentFrame(doc.get(), box->m_id);
                EXPECT_TRUE(Selected(box));
            }},
        {"frames moved (8293)",
            [&] {
                Selection().AddTail(box);
                TCPage* page = box->GetPage();
                // The record gets the same distances, 120 and 80, as the move below. If the two
                // differed, the undo would not lead back to the old place.
                Push(8293, std::unique_ptr<TCUndoRecord>(
                               TCUndoManager::CreateMoveFramesRecord(doc.get(), &Selection(), page, page, 120, 80)));
                MoveSelectedFramesBy(*Op(), page, &Selection(), 120, 80);
            },
            "A", [&] { EXPECT_TRUE(Selected(box)); }, "A", [&] { EXPECT_TRUE(Selected(box)); }},
        {"positions aligned (8480)",
            [&] {
                Selection().AddTail(box);
                std::unique_ptr<TCUndoRecord> r(TCUndoManager::CreatePositionAlignRecord(doc.get(), &Selection()));
                AlignFramePositions(*Op(), &Selection(), 0x0101);
                Push(8480, std::move(r));
            },
            "A", [&] { EXPECT_TRUE(Selected(box)); }, "A", [&] { EXPECT_TRUE(Selected(box)); }},
        {"a frame reshaped (8487): arrow mode, then the frame selected",
            [&] {
                Push(8487, std::unique_ptr<TCUndoRecord>(TCUndoManager::CreateFrameCopyRecord(doc.get(), box, -1)));
                box->SetFrameRect({box->m_rect.left, box->m_rect.top, box->m_rect.right + 200, box->m_rect.bottom}, true);
            },
            "A", [&] { EXPECT_TRUE(Selected(box)); }, "A", [&] { EXPECT_TRUE(Selected(box)); }},
        {"frame attributes (8488): arrow mode, then the frames selected",
            [&] {
                Selection().AddTail(box);
                Push(8488, std::unique_ptr<TCUndoRecord>(TCUndoManager::CreateSelectedFramesRecord(&Selection())));
                box->m_insets = {40, 40, 40, 40};
            },
            "A", [&] { EXPECT_TRUE(Selected(box)); }, "A", [&] { EXPECT_TRUE(Selected(box)); }},
        {"frames copied with the copy key (8295): the copies go in arrow mode and come back selected",
            [&] {
                Selection().AddTail(box);
                // Copying leaves the copies selected in place of the originals, which the
                // assertion below confirms, and the record is then made from that selection.
                CopySelectedFramesBy(*Op(), box->GetPage(), 300, 300);
                frame = Selection().GetFirstFrame();
                ASSERT_NE(frame, box);
                // After the redo the same pointer must be found in the selection, so the copy
                // itself has to come back and not a new frame like it.
                Push(8295, std::unique_ptr<TCUndoRecord>(Undo().CreateCopyFramesRecord(Op(), &Selection())));
            },
            "AA", [&] { EXPECT_FALSE(Selected(frame)); }, "A", [&] { EXPECT_TRUE(Selected(frame)); }},
        {"an auto-shape's adjust handle (8489): arrow mode, then the frame selected",
            [&] {
                frame = AddShape(TCFrame::kTextBox);
                frame->SetShapeCode(200);
                // Taken between the shape code and the new rectangle, so the record holds the old
                // size with the shape code already set.
                Push(8489, std::unique_ptr<TCUndoRecord>(TCUndoManager::CreateFrameShapeRecord(frame)));
                frame->SetFrameRect({5000, 3000, 7000, 4200}, false);
            },
            "A", [&] { EXPECT_TRUE(Selected(frame)); }, "A", [&] { EXPECT_TRUE(Selected(frame)); }},
        {"a corner radius (8490): arrow mode, then the rectangle selected",
            [&] {
                frame = AddShape(TCFrame::kRoundRect);
                Selection().AddTail(frame);
                Push(8490, std::unique_ptr<TCUndoRecord>(TCUndoManager::CreateDrawValueRecord(&Selection())));
                // The cast finds a drawing object because AddShape gives one to this type; the
                // polygon case below relies on the same.
                dynamic_cast<TCDrawObj*>(frame->PeekContent())->SetCornerRadius(250);
            },
            "A", [&] { EXPECT_TRUE(Selected(frame)); }, "A", [&] { EXPECT_TRUE(Selected(frame)); }},
        {"a polygon's curve flag (8491): arrow mode, then the polygon selected",
            [&] {
                frame = AddShape(TCFrame::kPolygon);
                Selection().AddTail(frame);
                Push(8491, std::unique_ptr<TCUndoRecord>(TCUndoManager::CreateDrawFlagRecord(&Selection())));
                dynamic_cast<TCDrawObj*>(frame->PeekContent())->SetFlagB(1);
            },
            "A", [&] { EXPECT_TRUE(Selected(frame)); }, "A", [&] { EXPECT_TRUE(Selected(frame)); }},
        {"a frame put in another's place (8502): arrow mode, then the frame in the list selected",
            [&] {
                TCFrame* leaving = AddShape(TCFrame::kRectangle);
                frame = doc->NewFrame(TCFrame::kEllipse);
                frame->CopyFrom(*leaving);
                // The new frame goes in while the old one is still in the list to mark the place,
                // and only then is the old one removed, so the stacking order is kept.
                leaving->GetOwnerList()->InsertBefore(leaving, frame);
                leaving->GetOwnerList()->RemoveFrame(leaving);
                Push(8502, std::unique_ptr<TCUndoRecord>(Undo().CreateFrameSwapRecord(leaving, frame)));
            },
            "A", [&] { EXPECT_FALSE(Selected(frame)); EXPECT_EQ(Selection().GetCount(), 1); },
            "A", [&] { EXPECT_TRUE(Selected(frame)); }},
        {"a frame in the text deleted (8500): arrow mode, the frame back selected, gone again",
            [&] {
                frame = AddShape(TCFrame::kRectangle);
                // The flag together with the relayout moves the frame from floating into the text,
                // at its anchor in paragraph 6.
                frame->m_flags |= 0x100;
                Relayout(Paragraph(6));
                Selection().AddTail(frame);
                Caret().m_mode = TCCaret::kObjects;
                DeleteSelectedFrames(*Op(), 1);
                ASSERT_EQ(Undo().GetUndoTop()->m_action, undo::kInTextFrameDeleted);
            },
            "A", [&] {
                frame = FindDocumentFrame(doc.get(), frame ? frame->m_id : 0);
                EXPECT_TRUE(frame && Selected(frame));
            },
            "AA", [&] { EXPECT_TRUE(Selection().IsEmpty()); }},
        {"pasted frames (8531): taken out in arrow mode, back selected",
            [&] {
                Selection().AddTail(Box());
                CopySelectedFramesBy(*Op(), Box()->GetPage(), 400, 400);
                frame = Selection().GetFirstFrame();
                ASSERT_NE(frame, Box());
                // The id is noted before the record is made and the frame is then looked up again
                // by it, so the case does not depend on the record leaving the pointer as it was.
                const int32_t id = frame->m_id;
                Push(8531, std::unique_ptr<TCUndoRecord>(Undo().CreateNewFramesRecord(Op())));
                frame = FindDocumentFrame(doc.get(), id);
            },
            "AA", [&] { EXPECT_TRUE(Selection().IsEmpty()); },
            "A", [&] { EXPECT_EQ(Selection().GetCount(), 1); }},
        {"a frame put in the text and floating again (8362): arrow mode; floating it comes back selected",
            [&] {
                frame = AddShape(TCFrame::kRectangle);
                // Recorded while the frame still floats. The flag and the relayout after it are
                // the change, so the undo has to make the frame float and the redo puts it back
                // into the text.
                ASSERT_EQ(Undo().RecordAnchorFrame(doc.get(), frame->m_anchorLine, frame->m_anchorIndex, 1), 1);
                frame->m_flags |= 0x100;
                Relayout(Paragraph(6));
            },
            "A", [&] { EXPECT_TRUE(Selected(frame)); EXPECT_TRUE(frame->IsFloating()); },
            "A", [&] { EXPECT_FALSE(frame->IsFloating()); EXPECT_EQ(Caret().m_mode, TCCaret::kObjects); }},
        {"typing (8218): no mode",
            [&] {
                TCLine* line = Paragraph(26);
                // With kUndoRecord the insertion pushes its own typing entry, so nothing is pushed
                // here.
                ASSERT_EQ(InsertCharNode(doc.get(), line, 2, MakeCharNode(u'x', line->GetCharNode(0)->attr, 0),
                              kUndoRecord),
                    1);
                Relayout(line);
            },
            "", nothing, "", nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Op()->DeselectAll();
        Caret().ClearMode();
        frame = nullptr;
        mouseModeSeen = -1;
        caretModeSeen = 0xFF;
        frameSelectedSeen = false;
        c.push();
        // Assertions inside the push step end only that step. Without this check the loop would
        // replay a missing or wrong entry.
        if (::testing::Test::HasFatalFailure())
            return;
        // The push step may have entered modes itself, so the log is emptied before each replay
        // and holds that replay's calls alone.
        m_calls.clear();
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(m_calls, c.undoCalls);
        c.afterUndo();
        m_calls.clear();
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(m_calls, c.redoCalls);
        c.afterRedo();
        // Leaves no entry behind, so the next case's undo can reach only what that case pushes.
        Undo().Clear();
    }
}

// Through the slots the start-up installs, in a view: a paragraph change whose record restores
// the selection leaves the view in text mode with the range selected, the frames it had
// selected let go; one over whole frames leaves the view's mode and selection as they were.
class UndoModesInView : public UndoModes {
protected:
    void SetUp() override
    {
        UndoModes::SetUp();
        // A real view over the same document. The mode slots act on it through its engine, so the
        // replays here must be given that engine.
        m_view = std::make_unique<CZelView>(doc.get());
        m_view->resize(640, 480);
        m_view->OnInitialUpdate();
    }
    void TearDown() override
    {
        // The view goes first, while the document it shows still exists.
        m_view.reset();
        UndoModes::TearDown();
    }
    TCZelOp& ViewOp() const { return *m_view->GetZelOp(); }

    ScopedDrawState m_drawState;
    std::unique_ptr<CZelView> m_view;
};

TEST_F(UndoModesInView, AParagraphChangeReplayedLeavesTheViewInTextModeOnlyWhenItRestoresTheSelection)
{
    // The test would prove nothing without these slots, so it stops here if the services did not
    // install them.
    ASSERT_TRUE(UndoServices().setArrowMode && UndoServices().setTextMode) << "installed by the document services";
    TCFrame* box = Box();
    ASSERT_NE(box, nullptr);
    struct Case {
        const char* name;
        int restoreSelection;
        int first, last;
        int16_t mouseMode;
        bool boxSelected;
        uint8_t caretMode;
    };
    // Both rows begin each step in arrow mode with the box selected. The first must end in mouse
    // mode 1 with a block and the box let go; the second must end just as it began, in mode 0 with
    // no caret.
    const Case cases[] = {
        {"selection restored", 1, 12, 14, 1, false, TCCaret::kBlock},
        {"whole frames", 0, 16, 17, 0, true, TCCaret::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCLine* last = LastLineOf(c.last);
        Push(8479, std::unique_ptr<TCUndoRecord>(TCUndoManager::CreateParagraphAttrRecord(doc.get(),
                       Paragraph(c.first), last, 0, last->GetCharCount() - 1, c.restoreSelection, 0)));
        Centre(c.first, c.last);
        for (int step = 0; step < 2; ++step) {
            SCOPED_TRACE(step == 0 ? "undo" : "redo");
            // Set up again before the undo and before the redo, since the first row's undo has
            // already left arrow mode and dropped the box.
            m_view->SetArrowMode();
            ViewOp().GetSelection()->AddTail(box);
            ASSERT_EQ(step == 0 ? Undo().Undo(&ViewOp()) : Undo().Redo(&ViewOp()), 1);
            EXPECT_EQ(ViewOp().m_mouseMode, c.mouseMode);
            EXPECT_EQ(ViewOp().GetSelection()->FindNode(box) != nullptr, c.boxSelected);
            EXPECT_EQ(Caret().m_mode, c.caretMode);
        }
        Undo().Clear();
    }
}

} // namespace
