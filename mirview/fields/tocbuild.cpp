// Tables of contents: the options, the outline levels of headings, collecting outline headings
// or captions with their "_Toc" bookmarks and page references, the insertion as one undo step,
// the rebuild, and the page-number field of older documents.
#include <algorithm>
#include <map>

#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/editstate.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "fields/generatedtext.h"
#include "fields/indexdialogs.h"
#include "fields/indexentry.h"
#include "fields/indexfields.h"
#include "fields/mergefields.h"
#include "fields/outlinestyles.h"
#include "fields/tocfields.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "layout/reflow.h"
#include "model/captionset.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "undo/undomanager.h"

namespace {

constexpr unsigned kIdsOutlineStyle = 21597; // + level - 1
// The level is appended as digits to the loaded string, not added to the string id as it is for
// the outline styles.
constexpr unsigned kIdsContentsStyle = 21028; // + level
constexpr unsigned kIdsCaptionContentsStyle = 21027;
constexpr unsigned kIdsCaptionStyle = 21494;
constexpr unsigned kIdsNothingListed = 21461;
constexpr unsigned kIdsAssignOutlines = 21464;
constexpr unsigned kIdsContentsCaption = 21465;
constexpr unsigned kIdsCannotReplace = 21467;
constexpr unsigned kIdsRebuildGroup = 8628;
constexpr unsigned kIdsOutlineNames[] = {22125, 22126, 22127, 22128};

// Both helpers give null at the end of the chain and for a line without an owner, so loops over
// them need no check of their own.
TCLine* NextInChain(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }
TCLine* PrevInChain(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetPrevLine(l) : nullptr; }

// A missing document counts as read-only, so one test covers both cases.
bool ReadOnly(const CZelDoc* doc) { return !doc || (doc->m_flags & CZelDoc::kReadOnly); }
bool IsObjectNode(const TCCharNode* n) { return n && (n->kind == 3 || (n->kind == 4 && (n->flags & 0x20))); }
// A node of kind 4 with flag 0x20 counts as an object, so it is kept out of the start and end
// tests even when the low flags are set.
bool IsStart(const TCCharNode* n) { return n && n->kind == 4 && (n->flags & 0x01) && !(n->flags & 0x20); }
bool IsEnd(const TCCharNode* n) { return n && n->kind == 4 && (n->flags & 0x02) && !(n->flags & 0x20); }

// The words outline style names are made of, loaded once per build.
struct TCOutlineNames {
    TCOutlineNames()
    {
        for (unsigned id : kIdsOutlineNames) {
            QString s = fw::LoadResourceString(id);
            // When the first character of this string arrives as "?", it is replaced by U+9898;
            // with the "?" left in, style names that begin with the real character would not
            // match.
            if (id == 22126 && s.startsWith(QLatin1Char('?')))
                s[0] = QChar(0x9898);
            // An empty stem would match a style named by a bare digit: "1" would pass as the
            // outline style of level 1.
            if (!s.isEmpty())
                stems.push_back(s);
        }
    }
    std::vector<QString> stems;
};

// Inserts a node at index of a source line, with its x-offset entry, and shifts the frames
// anchored after it; the line is laid out again.
void InsertMarkIntoSource(CZelDoc* doc, TCLine* line, int index, const TCCharNode& mark)
{
    // The line is reported to the current watch so that InsertTableOfContents can lay it out with
    // the other marked lines once the contents is built.
    if (TCFieldsAddedWatch* watch = TCFieldsAddedWatch::Current())
        watch->NoteMarkedLine(line);
    line->EnsureNodes()->InsertAt(index, mark);
    // The x-offsets run parallel to the nodes. The mark gets the offset of the node it pushes
    // aside and so takes no width: offsets 0, 100, 200 with a mark at index 1 become 0, 100, 100,
    // 200. Past the end the last offset is repeated.
    if (!line->XPositions().empty()) {
        auto& x = line->XPositions();
        const auto at = std::min<size_t>(size_t(index), x.size());
        x.insert(x.begin() + ptrdiff_t(at), at < x.size() ? x[at] : (x.empty() ? 0 : x.back()));
    }
    ShiftAnchoredFramesAfter(doc, line, index + 1, 1);
    line->SetLineFlag(2, 1);
    MarkLineRelayout(line);
}

// A new "_Toc" bookmark with the next free id; null when the array takes no more.
TCBookmark* NewTocBookmark(CZelDoc* doc)
{
    TCTypesetInfo* typeset = doc->GetTypesetInfo();
    if (!typeset)
        return nullptr;
    TCBkMkArray& marks = typeset->GetBookmarks();
    // With 7 as the next free id the bookmark is named "_Toc7".
    return marks.AddBookmark(QStringLiteral("_Toc") + QString::number(marks.GetNextId()));
}

void AddBookmarkPageRef(CZelDoc* doc, TCLine* copy, const TCField_Toc& toc, uint16_t attr, uint16_t bookmark)
{
    TCCharNodeArray* n = copy->GetNodes();
    // The separator goes before the copy's last node, the paragraph end, and the reference goes
    // right after the separator. With 6 nodes the separator lands at 5 and the field starts at 6,
    // which leaves the paragraph end behind the page number.
    const int at = std::max(n->GetSize() - 1, 0);
    n->InsertAt(at, TCCharNode{4, 0, attr, toc.GetSeparator()});
    std::unique_ptr<TCField> ref = std::make_unique<TCField_Ref>(
        doc, TCField_Ref::kSourceBookmark, 0, int32_t(toc.GetPageFormat()), int32_t(bookmark));
    ref->SetName(QStringLiteral("PageRef"));
    doc->GetFieldArray()->InsertField(ref, TCPosition(copy, at + 1), false, attr, 0);
}

// The first tab stop of a copy of the paragraph attribute: right-aligned with the leader at pos.
uint16_t WithTabStop(CZelDoc* doc, uint16_t a, int32_t pos, uint16_t leader)
{
    TCParaAtt att = doc->GetParaAttArray()->GetAt(a);
    // The clamp keeps the position within 16 bits before the cast, so a small or negative result
    // becomes 1 instead of wrapping round. A position of 8000 with a right indent of 200 gives
    // 7800.
    att.SetTab(0, uint16_t(std::clamp<int32_t>(pos - uint16_t(att.GetRightIndent()), 1, 0xFFFF)), leader, 1);
    return doc->GetParaAttArray()->FindOrAdd(att);
}

bool FaceIsSymbol(CZelDoc* doc, uint16_t face)
{
    // Characters in these faces are pictures chosen by the face, so giving them the face of the
    // contents style would show different signs.
    const QString name = doc->GetFontName(face);
    return name.contains(QStringLiteral("Wingdings"), Qt::CaseInsensitive) ||
           name.contains(QStringLiteral("Webdings"), Qt::CaseInsensitive);
}

// The character attribute a heading's node takes in the contents: the level's attribute with what
// the node's own must keep.
uint16_t ContentsAttr(CZelDoc* doc, uint16_t c, uint16_t n, std::map<uint32_t, uint16_t>& cache)
{
    // The two 16-bit attribute numbers are packed into one key: 2 and 5 give 0x20005. Headings
    // tend to repeat a few attributes, so the array is searched once for each pair.
    const uint32_t key = (uint32_t(c) << 16) | n;
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    TCTextAttArray* atts = doc->GetTextAttArray();
    const TCTextAtt& own = atts->GetAtOrDefault(n);
    TCTextAtt out = atts->GetAtOrDefault(c);
    // The cases exclude each other, and a symbol face comes before the mark flags. A node that
    // fits none of them takes the level's attribute unchanged.
    if (FaceIsSymbol(doc, own.GetLatinFace())) {
        out.SetLatinFace(own.GetLatinFace());
    } else if (own.GetMarkFlags() & 0x01) {
        fw::PutU16(out.data() + 10, fw::GetU16(own.data() + 10));
        fw::PutU16(out.data() + 26, fw::GetU16(own.data() + 26));
    } else if (own.GetMarkFlags() & 0x02) {
        // Here the node keeps its whole own attribute apart from the sizes, which become half of
        // the level's: a level at 200 twips gives 100.
        out = own;
        out.SetHangulSize(uint16_t(atts->GetAtOrDefault(c).GetHangulSize() / 2));
        out.SetLatinSize(uint16_t(atts->GetAtOrDefault(c).GetLatinSize() / 2));
    }
    const uint16_t result = atts->FindOrAdd(out);
    cache.emplace(key, result);
    return result;
}

// The contents style of a level (or of captions): its id and the two attributes.
struct TCLevelStyle {
    uint16_t s = 0, c = 0, a = 0;
    // False until the level is first met, so contents styles are looked up or added for the levels
    // that really occur.
    bool made = false;
};

// Makes one pass over the body text. Each heading is copied line by line into the generated text,
// and its source paragraph gets a bookmark that the copy's page reference points to. Styles and
// converted attributes are remembered for the length of the pass.
class TCOutlineCollector {
public:
    TCOutlineCollector(CZelDoc* doc, TCField_Toc& toc, TCGeneratedText& gen) : m_doc(doc), m_toc(toc), m_gen(gen) {}

    bool Run()
    {
        bool any = false;
        // The earlier value is put back at the end rather than false, so a bulk load that was
        // already running goes on.
        const bool saved = EditState().bulkLoad;
        EditState().bulkLoad = true;
        for (TCLine* l = m_doc->GetFirstBodyLine(); l;) {
            // The level is asked for at the first line of a paragraph; its other lines count as
            // level 0 and are stepped over.
            const int level = l->IsParagraphFirst() ? m_toc.GetOutlineLevel(m_doc, l) : 0;
            if (level == 0) {
                l = NextInChain(l);
                continue;
            }
            TCLine* last = l->GetParagraphLastLine();
            // The line after the heading is fetched before the heading is worked on, and the walk
            // goes on from there, so the lines of one heading are not visited twice.
            TCLine* after = last ? NextInChain(last) : nullptr;
            any |= Paragraph(l, level);
            l = after;
        }
        EditState().bulkLoad = saved;
        return any;
    }

private:
    const TCLevelStyle& Style(int level)
    {
        // Levels count from 1 and the array from 0, so the level must lie between 1 and kLevels.
        TCLevelStyle& st = m_styles[size_t(level - 1)];
        if (st.made)
            return st;
        st.made = true;
        st.s = m_doc->FindOrAddStyle(fw::LoadResourceString(kIdsContentsStyle) + QString::number(level), &st.c, &st.a);
        // A tab stop is needed just when a tab (9) stands before the page number. Otherwise the
        // style's paragraph attribute is used as it is.
        if (m_toc.GetPageNumbers() && m_toc.GetSeparator() == 9) {
            // The narrowest of the owner frame and the body frames that follow it.
            int32_t pos = INT32_MAX;
            for (TCFrame* f = m_gen.InsertionFrame(); f;) {
                // The stop lies 20 units inside the text width: a frame 10000 wide with margins of
                // 500 on both sides gives 8980. Taking the narrowest frame keeps the numbers
                // inside every frame the contents may flow into.
                pos = std::min(pos, f->m_rect.right - f->m_rect.left - f->m_margins.left - f->m_margins.right - 20);
                // A frame that is not body text, or that belongs to no list, is measured but ends
                // the walk.
                if (f->m_type != TCFrame::kBodyText || !f->GetOwnerList())
                    break;
                f = f->GetOwnerList()->GetNext(f);
            }
            // INT32_MAX is left over when there was no frame to measure; the attribute then stays
            // without the added stop.
            if (pos != INT32_MAX)
                st.a = WithTabStop(m_doc, st.a, pos, m_toc.GetLeader());
        }
        return st;
    }

    bool Paragraph(TCLine* first, int level)
    {
        TCLine* last = first->GetParagraphLastLine();
        // A one-line heading must hold at least one node of kind 0 before its last node, which is
        // the paragraph end. An empty heading, or one made up of marks and objects alone, gives no
        // entry. A heading of several lines is taken without this test.
        if (first == last) {
            bool plain = false;
            for (int i = 0; i + 1 < first->GetCharCount(); ++i)
                plain |= first->GetCharNode(uint16_t(i))->kind == 0;
            if (!plain)
                return false;
        }
        const TCLevelStyle& st = Style(level);
        const bool refs = m_toc.GetPageNumbers() != 0;
        TCBookmark* mark = nullptr;
        for (TCLine* l = first; l; l = NextInChain(l)) {
            // The copy gets one line for each source line. The nodes are copied before the
            // bookmark marks go into that source line, so the new marks don't end up in the
            // contents.
            TCLine* copy = m_gen.AppendLine(st.a, st.s);
            copy->SetBulletNumber(l->GetBulletNumber());
            for (int i = 0; i < l->GetCharCount(); ++i) {
                TCCharNode n = *l->GetCharNode(uint16_t(i));
                n.attr = ContentsAttr(m_doc, st.c, n.attr, m_attrs);
                copy->GetNodes()->Add(n);
            }
            if (l == first && refs) {
                mark = NewTocBookmark(m_doc);
                // Without a bookmark the heading is still listed, just without a page number.
                if (mark) {
                    const TCCharNode* at = l->GetCharNode(0);
                    InsertMarkIntoSource(m_doc, l, 0, TCCharNode{1, 0x11, at ? at->attr : uint16_t(0), mark->m_id});
                    mark->m_start.Set(l, 0);
                }
            }
            if (l == last) {
                // A paragraph end with flag value 1 or 2 is copied as a plain one, so the entry
                // does not bring along what the heading's own end carried.
                if (TCCharNode* end = copy->GetNodes()->At(copy->GetCharCount() - 1);
                    end && end->kind == 0 && end->value == 10 && (end->flags == 1 || end->flags == 2))
                    end->flags = 0;
                if (refs && mark) {
                    // The count is read after the start mark went in, which matters for a one-line
                    // heading. Five letters and a paragraph end are 6 nodes, 7 with the start
                    // mark, so the end mark goes to 6, right before the paragraph end.
                    const int at = std::max(l->GetCharCount() - 1, 0);
                    const TCCharNode* lastNode = l->GetLastNode();
                    InsertMarkIntoSource(m_doc, l, at,
                                         TCCharNode{1, 0x12, lastNode ? lastNode->attr : uint16_t(0), mark->m_id});
                    mark->m_end.Set(l, uint16_t(at));
                    AddBookmarkPageRef(m_doc, copy, m_toc, st.c, mark->m_id);
                }
                break;
            }
        }
        return true;
    }

    CZelDoc* m_doc;
    TCField_Toc& m_toc;
    TCGeneratedText& m_gen;
    TCLevelStyle m_styles[TCField_Toc::kLevels];
    std::map<uint32_t, uint16_t> m_attrs;
};

// Frames on a page in reading order: top to bottom, left to right on equal tops.
void InsertInPageOrder(std::vector<TCFrame*>& frames, size_t pageStart, TCFrame* f)
{
    // The search starts at the page's first frame, so frames of earlier pages stay in front. With
    // tops of 100 and 300 in place, a frame at 200 goes between them; frames at the same top and
    // left keep the order in which they came.
    auto at = std::find_if(frames.begin() + ptrdiff_t(pageStart), frames.end(), [&](const TCFrame* g) {
        return g->m_rect.top > f->m_rect.top || (g->m_rect.top == f->m_rect.top && g->m_rect.left > f->m_rect.left);
    });
    frames.insert(at, f);
}

bool CollectCaptionEntries(CZelDoc* doc, TCField_Toc& toc, TCGeneratedText& gen)
{
    const bool saved = EditState().bulkLoad;
    EditState().bulkLoad = true;
    std::vector<TCFrame*> frames;
    TCPageArray* pages = doc->GetBodyPages();
    TCFrameList* anchored = doc->GetAnchoredFrameList();
    for (int p = 0; pages && anchored && p < pages->GetSize(); ++p) {
        // Marks where this page's frames begin. Pages are visited in order and sorted one by one,
        // which gives reading order over the whole document.
        const size_t start = frames.size();
        for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f))
            if (f->GetPage() == pages->GetAt(p) && ((f->m_flags >> 10) & 3) == 1)
                InsertInPageOrder(frames, start, f);
    }
    const TCCapEnv* kind =
        doc->GetTypesetInfo() ? doc->GetTypesetInfo()->GetCaptions().FindById(toc.GetLevelsOrCaptionKind()) : nullptr;
    // This exit comes before the contents style is looked up, so a document without matching
    // captions is not given that style. The bulk-load state has to be put back here as well.
    if (frames.empty() || !kind) {
        EditState().bulkLoad = saved;
        return false;
    }
    TCLevelStyle st;
    st.s = doc->FindOrAddStyle(fw::LoadResourceString(kIdsCaptionContentsStyle), &st.c, &st.a);
    const QString captionStyle = fw::LoadResourceString(kIdsCaptionStyle);
    const bool refs = toc.GetPageNumbers() != 0;
    if (refs && toc.GetSeparator() == 9)
        if (const TCFrame* owner = gen.InsertionFrame())
            st.a = WithTabStop(doc, st.a, owner->m_rect.right - owner->m_rect.left - owner->m_margins.right - 20,
                               toc.GetLeader());
    bool any = false;
    TCFieldArray* fields = doc->GetFieldArray();
    for (TCFrame* f : frames) {
        // The caption field: the first field whose name holds the kind's name.
        TCLine* from = nullptr;
        // Sequence fields are named by label, "_" and id, so a field "Figure_12" is found for the
        // kind "Figure". Both loops test the found line and stop at the first match; a frame
        // without one adds nothing.
        for (TCLine* l = f->GetFirstLine(); l && !from; l = f->GetLineList()->GetNext(l))
            for (int i = 0; i < l->GetCharCount() && !from; ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); IsStart(n))
                    if (const TCField* fld = fields->FindById(n->value); fld && fld->GetName().contains(kind->GetName()))
                        from = l;
        TCBookmark* mark = nullptr;
        for (TCLine* l = from; l; l = f->GetLineList()->GetNext(l)) {
            // Lines before the caption field are not looked at, and lines in another style are
            // skipped, so other text in the frame stays out of the contents.
            const TCStyleAtt* style = doc->GetStyleAttArray()->FindById(l->GetStyleNumber());
            if (!style || !style->m_name.contains(captionStyle))
                continue;
            TCLine* copy = gen.AppendLine(st.a, st.s);
            // Caption nodes keep their own character attributes, unlike those of headings; the
            // contents style's attribute goes to the separator and the page reference.
            for (int i = 0; i < l->GetCharCount(); ++i)
                copy->GetNodes()->Add(*l->GetCharNode(uint16_t(i)));
            any = true;
            // The field may stand on a later line of its paragraph, so the first line taken gets
            // the start mark even if it doesn't begin the paragraph. This also tries again on the
            // next line when no bookmark could be made.
            if (l->IsParagraphFirst() || !mark) {
                mark = NewTocBookmark(doc);
                if (mark) {
                    // The start mark goes behind an object that opens the line, unless that object
                    // is the line's single node.
                    const int at = l->GetCharCount() > 1 && IsObjectNode(l->GetCharNode(0)) ? 1 : 0;
                    const TCCharNode* node = l->GetCharNode(0);
                    InsertMarkIntoSource(doc, l, at, TCCharNode{1, 0x11, node ? node->attr : uint16_t(0), mark->m_id});
                    mark->m_start.Set(l, uint16_t(at));
                }
            }
            if (l->IsParagraphLast()) {
                if (mark) {
                    // The count includes a start mark just put into the same line. Normally the
                    // end mark goes before the last node: 10 nodes give 9. With an object third
                    // from the end it goes before that object, at 7.
                    const int count = l->GetCharCount();
                    int at = std::max(count - 1, 0);
                    if (count >= 4 && IsObjectNode(l->GetCharNode(uint16_t(count - 3))))
                        at = count - 3;
                    const TCCharNode* node = l->GetLastNode();
                    InsertMarkIntoSource(doc, l, at, TCCharNode{1, 0x12, node ? node->attr : uint16_t(0), mark->m_id});
                    mark->m_end.Set(l, uint16_t(at));
                    if (refs)
                        AddBookmarkPageRef(doc, copy, toc, st.c, mark->m_id);
                }
                // Collecting ends with the caption's paragraph, so a frame gives one entry even if
                // more text in the caption style follows.
                break;
            }
        }
    }
    EditState().bulkLoad = saved;
    return any;
}

} // namespace

// ---- options ----

void TCField_Toc::LookUpOutlineStyles(CZelDoc* doc)
{
    // Fills the table from level to style. A level whose style is missing gets style 1 and level
    // number 0, and GetOutlineLevel returns that 0, which the collector reads as "no heading".
    for (int n = 1; n <= kLevels; ++n) {
        const TCStyleAtt* style = doc && doc->GetStyleAttArray()
                                      ? doc->GetStyleAttArray()->FindByName(fw::LoadResourceString(kIdsOutlineStyle + n - 1))
                                      : nullptr;
        if (style && !style->m_name.isEmpty())
            SetLevel(n, style->m_id, uint8_t(n));
        else
            SetLevel(n, 1, 0);
    }
}

void TCField_Toc::SetOptions(CZelDoc* doc, bool captionMode, uint32_t captionKind, bool pageNumbers, bool tab,
                             int leaderStyle, int levels)
{
    SetPageNumbers(pageNumbers ? 1 : 0);
    SetPageFormat(0);
    // The separator is a tab (9), a space (32) or 0 when there are no page numbers. A leader goes
    // with the tab alone, as it fills the space before the tab stop.
    if (pageNumbers && tab) {
        SetSeparator(9);
        SetLeader(LeaderCharOfStyle(leaderStyle));
    } else {
        SetSeparator(pageNumbers ? 32 : 0);
        SetLeader(0);
    }
    // One value holds either the caption kind or the number of levels, so the mode decides how it
    // is read. In caption mode the level table is left as it is.
    if (captionMode) {
        SetLevelsOrCaptionKind(captionKind);
        return;
    }
    SetLevelsOrCaptionKind(uint32_t(levels));
    // Entries above the chosen number of levels are not changed. They do no harm, because
    // GetOutlineLevel stops at that number.
    for (int n = 1; n <= std::min(levels, kLevels); ++n) {
        const TCStyleAtt* style = doc && doc->GetStyleAttArray()
                                      ? doc->GetStyleAttArray()->FindByName(fw::LoadResourceString(kIdsOutlineStyle + n - 1))
                                      : nullptr;
        if (style && !style->m_name.isEmpty())
            SetLevel(n, style->m_id, uint8_t(n));
        else
            SetLevel(n, 1, 0);
    }
}

int TCField_Toc::GetOutlineLevel(CZelDoc* doc, const TCLine* line) const
{
    // The words are read again whenever the strings come from another source.
    static TCOutlineNames cached;
    static fw::SatelliteLookup source = nullptr;
    if (source != fw::ResourceLookup()) {
        cached = TCOutlineNames();
        source = fw::ResourceLookup();
    }
    const TCOutlineNames* names = &cached;
    const TCStyleAtt* style = doc && line ? doc->GetStyleAttArray()->FindById(line->GetStyleNumber()) : nullptr;
    if (!style)
        return 0;
    const QString& name = style->m_name;
    // The stored number of levels is capped at kLevels, so a larger value read from a parameter
    // block doesn't lead past the table.
    const int levels = int(std::min<uint32_t>(GetLevelsOrCaptionKind(), kLevels));
    // The style is recognised by its name, a known stem plus the digits and nothing more. For a
    // stem of 8 characters level 1 needs a name of exactly 9, so a name ending in 10 is not taken
    // for level 1.
    for (int i = 1; i <= levels; ++i)
        for (const QString& stem : names->stems)
            if (name.size() == stem.size() + QString::number(i).size() && name.startsWith(stem) &&
                name.mid(stem.size()) == QString::number(i))
                return GetLevelNumber(i);
    return 0;
}

// ---- building ----

bool TCField_Toc::CollectEntries(CZelDoc* doc, TCGeneratedText& gen)
{
    if (!IsOutlineMode())
        return CollectCaptionEntries(doc, *this, gen);
    TCOutlineCollector collect(doc, *this, gen);
    // When no heading is found, the user is asked once whether to assign outline styles. A refusal
    // returns false, and Build then inserts the message line.
    if (collect.Run())
        return true;
    if (ShowResourceMessage(kIdsAssignOutlines, kIdsContentsCaption, fw::MB_YESNO | fw::MB_ICONQUESTION) !=
        fw::IDYES)
        return false;
    AssignOutlineStyles(doc, int(std::min<uint32_t>(GetLevelsOrCaptionKind(), kLevels)));
    // The level table is read again after the assignment and before the second pass, which works
    // with a new collector and doesn't ask a second time.
    LookUpOutlineStyles(doc);
    TCOutlineCollector again(doc, *this, gen);
    return again.Run();
}

int TCField_Toc::Build(TCLine* line, int index)
{
    CZelDoc* doc = GetDocument();
    TCGeneratedText gen(doc);
    // Nothing has been inserted when this returns 0; InsertTableOfContents then takes the field
    // out of the array again.
    if (!doc || !gen.Begin(line, index))
        return 0;
    // A growing text box that holds nothing but the insertion line is widened to the text width of
    // the frame its anchor stands in.
    if (TCFrame* box = gen.InsertionFrame(); box && box->m_type == TCFrame::kTextBox && (box->m_flags & 0x2000) &&
                                             index == 0 && box->GetFirstLine() == box->GetLastLine()) {
        if (box->m_anchorLine && box->m_anchorLine->GetFrame()) {
            TCFrame* holder = box->m_anchorLine->GetFrame();
            const int32_t width = holder->GetOuterWidth(false);
            // The box can grow here but not shrink. A box from 1000 to 3000 in a holder 9000 wide
            // gets its right edge at 10000; if the limit to the paper applies and the paper is
            // 9500 wide, the edge ends at 9500.
            if (box->m_rect.right - box->m_rect.left < width)
                box->m_rect.right = box->m_rect.left + width;
            if ((box->m_flags & 0x300) == 0 && holder->GetPage())
                box->m_rect.right = std::min(box->m_rect.right, holder->GetPage()->m_paper.m_width);
        }
    }
    const bool any = CollectEntries(doc, gen);
    if (!any) {
        // Any lines collected so far are dropped, so the message stands alone. It takes the
        // paragraph attribute and style of the insertion line and so looks like the text around
        // it.
        while (TCLine* l = gen.Lines().GetFirst())
            gen.Lines().RemoveAndDelete(l);
        TCLine* at = line;
        gen.AddMessageLine(kIdsNothingListed, 0, at ? at->GetParaAttIndex() : 0, at ? at->GetStyleNumber() : 1);
    }
    // Conversion and both field marks are done on the generated lines before Insert puts them into
    // the document.
    gen.Convert(uint8_t(0x04 | MarkFlagBits()), false, 0, 0);
    gen.PutStartMark(*this, 0xC1, 0);
    // The end mark goes before the last paragraph end, which stays outside the field; also for
    // the message line, whose end mark would otherwise join the paragraph after it.
    TCLine* last = gen.Lines().GetLast();
    // The position is counted after the start mark was put in. With a single line, such as the
    // message, counting earlier would place the end mark one node too far to the left.
    const int at = std::max(last->GetCharCount() - 1, 0);
    if (TCCharNode* end = last->GetNodes()->At(at); IsGeneratedParagraphEnd(end)) {
        end->kind = 0;
        end->flags = 0;
    }
    gen.PutEndMark(*this, 0xC2, 0, at);
    gen.Insert();
    // The page references are brought up to date after Insert, since the contents itself can push
    // the headings to later pages.
    gen.UpdatePageRefs(GetPageNumbers() != 0);
    // The caret goes after the paragraph end that follows the end mark.
    if (TCCaret* caret = doc->m_caret; caret && any && caret->m_line) {
        TCLine* l = caret->m_line;
        const int i = caret->m_index;
        const TCCharNode* b1 = i >= 1 ? l->GetCharNode(uint16_t(i - 1)) : nullptr;
        const TCCharNode* b2 = i >= 2 ? l->GetCharNode(uint16_t(i - 2)) : nullptr;
        // Nothing needs moving when the two nodes before the caret are already this field's end
        // mark and the paragraph end. The id is compared so that the end of another field is not
        // mistaken for it.
        if (!(b1 && b2 && IsGeneratedParagraphEnd(b1) && IsEnd(b2) && b2->value == GetId())) {
            // The search runs backwards from the caret's line and ends at the first inserted line,
            // so it doesn't run on into the text before the contents.
            for (TCLine* s = l; s; s = s == gen.FirstInserted() ? nullptr : PrevInChain(s)) {
                int found = -1;
                for (int k = s->GetCharCount() - 1; k >= 0 && found < 0; --k)
                    if (const TCCharNode* n = s->GetCharNode(uint16_t(k)); IsEnd(n) && n->value == GetId())
                        found = k;
                if (found < 0)
                    continue;
                // When the end mark is the last node of its line, the paragraph end opens the next
                // line, so the caret goes to index 1 there, or to 0 if that line is empty.
                if (found == s->GetCharCount() - 1) {
                    if (TCLine* next = NextInChain(s))
                        caret->SetPosition(next, std::min<int>(1, next->GetCharCount()), TCCaret::kText);
                } else {
                    // With the end mark at 4 and the paragraph end at 5 the caret goes to 6;
                    // without a paragraph end it goes to 5.
                    const bool end = IsGeneratedParagraphEnd(s->GetCharNode(uint16_t(found + 1)));
                    caret->SetPosition(s, found + (end ? 2 : 1), TCCaret::kText);
                }
                break;
            }
        }
    }
    return gen.Finish();
}

int TCField_Toc::OnOption()
{
    CZelDoc* doc = GetDocument();
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    // The options are not offered while the caret is in a note; RunInsertTableOfContents has the
    // same rule.
    if (!caret || !caret->m_line || caret->m_line->GetNoteNumber() != 0)
        return 0;
    TCTocDlg r;
    r.doc = doc;
    r.openMode = IsOutlineMode() ? 0 : 1;
    r.lockedMode = r.openMode;
    const TCCapEnvArray* kinds = doc->GetTypesetInfo() ? &doc->GetTypesetInfo()->GetCaptions() : nullptr;
    for (int i = 0; kinds && i < kinds->GetCount(); ++i) {
        r.captionKinds << kinds->GetAt(i)->GetName();
        if (!IsOutlineMode() && kinds->GetAt(i)->m_id == GetLevelsOrCaptionKind())
            r.captionKind = i;
    }
    r.pageNumbers = GetPageNumbers() ? 1 : 0;
    r.tab = GetSeparator() == 9 ? 1 : 0;
    // The number of levels is taken over in outline mode alone, because in caption mode the same
    // value is the id of a caption kind.
    if (IsOutlineMode())
        r.levels = int(GetLevelsOrCaptionKind());
    if (fw::ui::RunDialog(TCTocDlg::kTemplateId, r) != fw::IDOK)
        return 0;
    // In a read-only document the dialog can be confirmed, but nothing is stored, and the result
    // is still 1.
    if (!ReadOnly(doc)) {
        const bool captions = r.openMode == 1;
        uint32_t kind = 0;
        // The dialog gives a position in the list while the field stores the kind's id. A position
        // outside the list leaves the id at 0.
        if (captions && kinds && r.captionKind >= 0 && r.captionKind < kinds->GetCount())
            kind = kinds->GetAt(r.captionKind)->m_id;
        // This stores the options and marks the document as modified; the entries are not built
        // again here.
        SetOptions(doc, captions, kind, r.pageNumbers != 0, r.tab != 0, r.leader, r.levels);
        doc->SetModifiedMark(true);
    }
    return 1;
}

int TCField_PageRef::Update(TCZelOp* op, TCLine* line, int index, int undo)
{
    CZelDoc* doc = line ? TCPosition(line, 0).GetDocument() : nullptr;
    // The block must hold 12 bytes, because the target is read from offset 8.
    if (!doc || ReadOnly(doc) || GetParamLength() < 12 || !ParamData())
        return 0;
    const uint32_t kind = fw::GetU32(ParamData());
    const uint32_t target = fw::GetU32(ParamData() + 8);
    TCLine* at = nullptr;
    // The first value says what the target is: 0 for a bookmark id, 1 for the id of an index
    // entry's field.
    if (kind == 0) {
        if (TCTypesetInfo* t = doc->GetTypesetInfo())
            if (const TCBookmark* b = t->GetBookmarks().FindById(uint16_t(target)))
                at = b->m_start.line;
    } else if (kind == 1) {
        if (auto* e = dynamic_cast<TCField_IndexItem*>(doc->GetFieldArray()->FindById(target)))
            at = e->GetEntry()->m_position.line;
    }
    // If the target is gone or its line is on no page, the old result text stays, and the base
    // class shows that again.
    if (at && at->GetPage())
        SetResultText(QString::number(at->GetPage()->m_pageNumber));
    return TCField::Update(op, line, index, undo);
}

// ---- inserting and rebuilding ----

int InsertTableOfContents(TCCaret* caret, const std::vector<uint8_t>* options, bool captionMode, uint32_t captionKind,
                          bool pageNumbers, bool tab, int leaderStyle, int levels)
{
    CZelDoc* doc = caret ? caret->GetDocument() : nullptr;
    if (!doc || !caret->m_line || !doc->GetFieldArray() || ReadOnly(doc))
        return 0;
    // A selection is replaced by the contents. It is deleted while undo recording is still on, and
    // the text is laid out again before any position is taken from it.
    if (caret->m_mode == TCCaret::kBlock) {
        if (!caret->DeleteSelectionContent(kUndoRecord, 0)) {
            ShowResourceMessage(kIdsCannotReplace, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
            return 0;
        }
        if (caret->m_line)
            ComposeFromLine(doc, caret->m_line, caret->m_line, 0, 2, nullptr, 0);
    }
    // Recording is off while the contents is built, because the whole insertion is pushed as one
    // step at the end. Every way out from here must put the old value back.
    TCUndoManager* undo = doc->m_undoManager;
    const int recording = undo ? undo->m_recording : 0;
    if (undo)
        undo->m_recording = 0;
    // The watch is set up before the field is added and stays current during Build, so that
    // InsertMarkIntoSource can report the heading lines it changes.
    TCFieldsAddedWatch watch(doc);
    watch.SetCurrent(true);
    auto field = std::make_unique<TCField_Toc>(doc);
    field->LookUpOutlineStyles(doc);
    QString name = QStringLiteral("Toc_Chapter");
    if (captionMode) {
        const TCCapEnv* kind = doc->GetTypesetInfo() ? doc->GetTypesetInfo()->GetCaptions().FindById(captionKind) : nullptr;
        name = QStringLiteral("Toc_Caption") + (kind ? kind->GetName() : QString());
    }
    field->SetName(name);
    doc->GetFieldArray()->MakeUniqueName(*field);
    // The field is handed to the array in the next steps, so this pointer is kept for building. It
    // is used after AddField has returned an id.
    TCField_Toc* raw = field.get();
    std::unique_ptr<TCField> f = std::move(field);
    const uint32_t id = doc->GetFieldArray()->AddField(f);
    if (!id) {
        watch.SetCurrent(false);
        if (undo)
            undo->m_recording = recording;
        return 0;
    }
    // The position before the insertion is noted for the undo step now, because Build changes the
    // lines and moves the caret.
    TCPositionKey before;
    const bool beforeOk = before.Set(doc, caret->m_line->GetFrame(), caret->m_line, caret->m_index) != 0;
    // A rebuild hands over the old parameter block as it was, and the page number, tab, leader and
    // level arguments are then not used.
    if (options)
        raw->SetParamBytes(*options);
    else
        raw->SetOptions(doc, captionMode, captionKind, pageNumbers, tab, leaderStyle, levels);
    caret->HideCaret();
    const int built = raw->Build(caret->m_line, caret->m_index);
    watch.SetCurrent(false);
    if (undo)
        undo->m_recording = recording;
    if (!built) {
        // Removal works by index, so the field is looked up by its id to get the index it has now.
        uint16_t at = 0;
        if (doc->GetFieldArray()->FindById(id, &at))
            doc->GetFieldArray()->RemoveAt(at);
        caret->ShowCaret();
        return 0;
    }
    // The source lines that got bookmark marks are laid out before the step is pushed. Recording
    // is already back to its old value by then.
    watch.ComposeMarkedLines();
    PushGeneratedStep(doc, caret, before, beforeOk, watch, kIdsContentsCaption, nullptr);
    caret->ShowCaret();
    return 1;
}

int RunInsertTableOfContents(TCZelOp* op)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    if (!doc || !caret || !caret->m_line || caret->m_line->GetNoteNumber() != 0 || ReadOnly(doc))
        return 0;
    // If the style of level 1 is missing, the built-in styles are added before the dialog opens,
    // so that the outline levels have styles to refer to.
    if (!doc->GetStyleAttArray()->FindByName(fw::LoadResourceString(kIdsOutlineStyle)))
        doc->GetStyleAttArray()->AddMissingBuiltInStyles();
    TCTocDlg r;
    r.doc = doc;
    const TCCapEnvArray* kinds = doc->GetTypesetInfo() ? &doc->GetTypesetInfo()->GetCaptions() : nullptr;
    for (int i = 0; kinds && i < kinds->GetCount(); ++i)
        r.captionKinds << kinds->GetAt(i)->GetName();
    if (fw::ui::RunDialog(TCTocDlg::kTemplateId, r) != fw::IDOK)
        return 0;
    const bool captions = r.openMode == 1;
    uint32_t kind = 0;
    // A contents of captions needs a kind that exists, so with no kind chosen nothing is inserted.
    // An outline contents goes on with kind 0, which it doesn't use.
    if (captions) {
        if (!kinds || r.captionKind < 0 || r.captionKind >= kinds->GetCount())
            return 0;
        kind = kinds->GetAt(r.captionKind)->m_id;
    }
    return InsertTableOfContents(caret, nullptr, captions, kind, r.pageNumbers != 0, r.tab != 0, r.leader, r.levels);
}

int UpdateTableOfContents(TCZelOp* op)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    if (!doc || !caret || !caret->m_line || ReadOnly(doc))
        return 0;
    TCLine* line = caret->m_line;
    int index = caret->m_index;
    // With a block selected the search starts from the selection's anchor instead of the caret.
    if (caret->m_mode == TCCaret::kBlock && caret->m_anchorLine) {
        line = caret->m_anchorLine;
        index = caret->m_anchorIndex;
    }
    // The contents' start mark before the caret whose end mark lies after it.
    TCLine* startLine = nullptr;
    int start = 0;
    TCField_Toc* toc = nullptr;
    TCLine* l = line;
    // The search begins with the node to the left of the position. It is -1 at the start of a line
    // or on an empty one, and the loop then moves to the line before.
    int i = std::min<int>(index, l->GetCharCount()) - 1;
    for (int guard = 0; l && guard < (1 << 24) && !toc; ++guard) {
        if (i < 0) {
            l = PrevInChain(l);
            i = l ? l->GetCharCount() - 1 : 0;
            continue;
        }
        // Going backwards, meeting the end mark of a contents first means the position lies behind
        // it. Marks of other kinds of field are passed over.
        const TCCharNode* n = l->GetCharNode(uint16_t(i));
        if (IsEnd(n) && dynamic_cast<TCField_Toc*>(doc->GetFieldArray()->FindById(n->value)))
            return 0; // the caret stands after a contents, not in one
        if (IsStart(n))
            if (auto* t = dynamic_cast<TCField_Toc*>(doc->GetFieldArray()->FindById(n->value))) {
                toc = t;
                startLine = l;
                start = i;
            }
        --i;
    }
    if (!toc)
        return 0;
    TCLine* endLine = nullptr;
    int end = 0;
    // The end mark must carry the same id as the start mark, so marks of the page references
    // inside are skipped. The end is one past the mark: a mark at 12 gives 13.
    for (l = startLine, i = start + 1; l && !endLine;) {
        if (i >= l->GetCharCount()) {
            l = NextInChain(l);
            i = 0;
            continue;
        }
        if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); IsEnd(n) && n->value == toc->GetId()) {
            endLine = l;
            end = i + 1;
        }
        ++i;
    }
    if (!endLine)
        return 0;
    // Build leaves a paragraph end behind the end mark. It is cut along with the field; otherwise
    // each rebuild would leave one more empty paragraph.
    if (end < endLine->GetCharCount() && IsGeneratedParagraphEnd(endLine->GetCharNode(uint16_t(end))))
        ++end;
    // The options, mode and kind are copied out before the cut, because the field belongs to the
    // text being removed and is not used afterwards.
    const std::vector<uint8_t> options = toc->GetParamBytes();
    const bool captions = !toc->IsOutlineMode();
    const uint32_t kind = toc->GetLevelsOrCaptionKind();
    TCUndoManager* undo = doc->m_undoManager;
    // Group mode joins the cut and the new insertion, so that one undo takes back the whole
    // rebuild. The earlier mode is restored whether or not the insertion worked.
    const int previous = undo ? undo->SetGroupMode(1, kIdsRebuildGroup) : 0;
    caret->SetSelection(startLine, start, endLine, end);
    // The cut takes the bookmarks the old page references point to along with it, so each
    // heading keeps the one bookmark the new contents makes.
    caret->ClearMarkText(1, kUndoRecord, 0);
    // As the old options are passed, the four values at the end are placeholders without effect.
    const int built = InsertTableOfContents(caret, &options, captions, kind, true, true, 0, 0);
    if (undo)
        undo->SetGroupMode(previous, kIdsRebuildGroup);
    return built;
}
