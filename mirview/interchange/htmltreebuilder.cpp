/*
 * Turns the tokenizer's events into a tree of elements. Characters gather in a text buffer that is
 * flushed into the tree at a tag or a character reference, and start tags are passed to the root's
 * handlers by tag number. A new element waits on the root's open stack, which owns it, and is hung
 * into its parent only when it closes. Some kinds, such as style, title and sound, take effect at
 * that moment and are then destroyed. After the last event the stack has to be emptied with
 * CloseAll, or the elements still open never reach the tree.
 */
#include "interchange/htmltreebuilder.h"

#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "interchange/htmlblockelements.h"
#include "interchange/htmlcharcodes.h"
#include "interchange/htmlinline.h"
#include "interchange/htmlrawelement.h"
#include "interchange/htmlreaderservices.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmltableelements.h"

using namespace html;

// One shared instance, made at the first call. Its callbacks may be unset, so CloseElement tests
// each one before calling it.
TCHtmlReaderServices& HtmlReaderServices()
{
    static TCHtmlReaderServices services;
    return services;
}

// Null means the attribute is absent or unknown to the tag, while an attribute written with an
// empty value gives a pointer to an empty string. The pointer leads into this object and its text
// is gone after Clear, so a handler has to copy what it wants to keep.
const QString* CHtmlTagValues::Get(int tag, const char* name) const
{
    const int i = TagAttributeIndex(tag, name);
    return i >= 0 && flags[i] ? &values[i] : nullptr;
}

// Runs at the end of StartTag and RawTag, so that the values of one tag cannot show up in the next
// one that uses the same object.
void CHtmlTagValues::Clear()
{
    for (int i = 0; i < kMaxTagAttributes; ++i) {
        flags[i] = false;
        values[i].clear();
    }
    common.Clear();
}

// ---- root ----

CHtmlDocumentElement::CHtmlDocumentElement() : CHtmlElement(HEK_ROOT) { HtmlReaderState().currentGroup = nullptr; }

// Open elements are not yet children of anything, so deleting the tree does not reach them. Each
// is moved off the stack before it is destroyed, innermost first, so the stack never holds an
// element whose destructor is running.
CHtmlDocumentElement::~CHtmlDocumentElement()
{
    DeleteTree();
    while (!openStack.empty()) {
        std::unique_ptr<CHtmlElement> e = std::move(openStack.back());
        openStack.pop_back();
    }
}

// On refusal the child stays with the caller, which must dispose of it, as Attach does.
// CloseElement uses up these kinds before it would attach them.
bool CHtmlDocumentElement::AddChild(std::unique_ptr<CHtmlElement>& child)
{
    if (child->kind == HEK_STYLE || child->kind == HEK_TITLE || child->kind == HEK_STYLE_LINK)
        return false;
    return CHtmlElement::AddChild(child);
}

// Only the innermost element is compared. The old row, cell or link closes before the new element
// is pushed, so the two become siblings and not parent and child.
void CHtmlDocumentElement::OpenElement(TCZelOp* op, std::unique_ptr<CHtmlElement> element)
{
    if (CHtmlElement* top = GetOpenElement()) {
        if (top->kind == HEK_ROW && element->kind == HEK_ROW) {
            CloseElement(op, HEK_ROW);
            // This row ends without an end tag, so the count that EndTag would lower is lowered
            // here.
            --rowDepth;
        } else if (top->kind == HEK_CELL && element->kind == HEK_CELL) {
            CloseElement(op, HEK_CELL);
        } else if (top->kind == HEK_LINK && element->kind == HEK_LINK) {
            CloseElement(op, HEK_LINK);
        }
    }
    openStack.push_back(std::move(element));
}

// Clears the borrowed pointers first; the element and its subtree are destroyed when the parameter
// goes out of scope. An explicit stack is used in place of recursion, so deep nesting does not use
// up the call stack in this walk.
void CHtmlDocumentElement::Discard(std::unique_ptr<CHtmlElement> element)
{
    // The open tables and the current VML group may lie inside what goes.
    std::vector<CHtmlElement*> work{element.get()};
    while (!work.empty()) {
        CHtmlElement* e = work.back();
        work.pop_back();
        if (e == currentTable)
            currentTable = nullptr;
        if (e == outerTable)
            outerTable = nullptr;
        if (e == HtmlReaderState().currentGroup)
            HtmlReaderState().currentGroup = nullptr;
        for (auto& c : e->children)
            work.push_back(c.get());
    }
}

// The element must already be off the stack, because whatever is on top now becomes its parent.
// With an empty stack the root takes it.
void CHtmlDocumentElement::Attach(TCZelOp*, std::unique_ptr<CHtmlElement> element)
{
    CHtmlElement* parentElement = openStack.empty() ? static_cast<CHtmlElement*>(this) : openStack.back().get();
    if (!parentElement->AddChild(element))
        Discard(std::move(element));
}

// Looks at most two levels deep. With cell and font on the stack, closing HEK_CELL puts the font
// into the cell and closes the cell. With cell, paragraph and font, the same call returns false
// and changes nothing, so a stray end tag has no effect.
bool CHtmlDocumentElement::CloseElement(TCZelOp* op, int kindToClose)
{
    if (openStack.empty())
        return false;
    std::unique_ptr<CHtmlElement> closing;
    if (openStack.back()->kind == kindToClose) {
        closing = std::move(openStack.back());
        openStack.pop_back();
    } else if (openStack.size() >= 2 && openStack[openStack.size() - 2]->kind == kindToClose) {
        std::unique_ptr<CHtmlElement> inner = std::move(openStack.back());
        openStack.pop_back();
        closing = std::move(openStack.back());
        openStack.pop_back();
        // A refused inner element is still owned here, so it goes through Discard to clear any
        // pointers into it.
        if (!closing->AddChild(inner))
            Discard(std::move(inner));
    } else {
        return false;
    }
    switch (closing->kind) {
    case HEK_STYLE: {
        // Set only while the style sheet is being read; it must be null again before the element
        // is destroyed.
        styleElement = closing.get();
        if (auto read = HtmlReaderServices().readStyleSheet)
            read(op, *this, static_cast<CHtmlStyleElement*>(closing.get())->SheetText());
        styleElement = nullptr;
        Discard(std::move(closing));
        return true;
    }
    case HEK_TITLE:
        // The title is taken from the first child if that is a text; an empty title element or
        // another first child sets an empty title.
        HtmlReaderState().title = closing->GetChildCount() && closing->GetChild(0)->kind == HEK_TEXT
                                      ? static_cast<CHtmlTextElement*>(closing->GetChild(0))->text
                                      : QString();
        Discard(std::move(closing));
        return true;
    case HEK_STYLE_LINK:
        if (auto load = HtmlReaderServices().loadLinkedStyleSheet)
            load(op, *this, *closing);
        Discard(std::move(closing));
        return true;
    case HEK_SOUND:
        // The sound belongs to the document and not to the tree, so the element is dropped even
        // when there is no document to receive it.
        if (op && op->GetDocument())
            op->GetDocument()->SetBackgroundSound(static_cast<CHtmlSoundElement*>(closing.get())->fileName);
        Discard(std::move(closing));
        return true;
    default:
        Attach(op, std::move(closing));
        return true;
    }
}

void CHtmlDocumentElement::AddElement(TCZelOp* op, std::unique_ptr<CHtmlElement> element)
{
    // The kind is read first because the next call takes the element away.
    const int k = element->kind;
    OpenElement(op, std::move(element));
    CloseElement(op, k);
}

// Passing the top's own kind makes CloseElement take its first branch, so the innermost element
// goes first and each one lands in the one below it.
void CHtmlDocumentElement::CloseAll(TCZelOp* op)
{
    while (!openStack.empty())
        CloseElement(op, openStack.back()->kind);
}

// A leading '#' is ignored, so "#s75" and "s75" find the same element. The match is
// case-sensitive, the first one wins, and an empty name finds nothing because elements without an
// id are skipped.
CHtmlElement* CHtmlDocumentElement::FindShapeType(const QString& name) const
{
    const QString key = name.startsWith(QLatin1Char('#')) ? name.mid(1) : name;
    for (CHtmlElement* e : shapeTypes)
        if (!e->id.isEmpty() && e->id == key)
            return e;
    return nullptr;
}

// Names and values are parallel lists, and the search stops at the end of the shorter one. A
// result of 0 can mean either an unknown name or a stored 0.
int CHtmlDocumentElement::LookupNamedValue(const QString& name) const
{
    for (qsizetype i = 0; i < namedIds.size() && size_t(i) < namedValues.size(); ++i)
        if (namedIds[i].compare(name, Qt::CaseInsensitive) == 0)
            return namedValues[size_t(i)];
    return 0;
}

void CHtmlDocumentElement::AddLineBreakElement(TCZelOp* op) { AddElement(op, std::make_unique<CHtmlBreakElement>()); }

// The kind test makes the downcast valid. With another element on top, or none, the text is
// dropped.
void CHtmlDocumentElement::SetCurrentPlaceholderText(const QString& text)
{
    if (CHtmlElement* top = GetOpenElement(); top && top->kind == HEK_RAW)
        static_cast<CHtmlRawElement*>(top)->innerText = text;
}

// The old pointers are cleared without being followed, since their elements may be gone. Elements
// still on the open stack are not reached, so CloseAll has to come first.
void CHtmlDocumentElement::RebuildShapeTypes()
{
    shapeTypes.clear();
    std::vector<CHtmlElement*> work{this};
    while (!work.empty()) {
        CHtmlElement* e = work.back();
        work.pop_back();
        if (e->kind == HEK_VML_SHAPETYPE)
            shapeTypes.push_back(e);
        // Pushing the children in reverse pops the first child first. The list is then in document
        // order, which decides the winner among equal ids in FindShapeType.
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
            work.push_back(it->get());
    }
}

void CHtmlDocumentElement::AddText(TCZelOp* op, const QString& text, bool latin1)
{
    AddElement(op, std::make_unique<CHtmlTextElement>(text, latin1));
}

// ---- builder ----

namespace {

// The tags the builder does not act on.
constexpr int kUnknownTags[] = {kTagAdded, kTagArea, kTagArg, kTagBlink, kTagCmd, kTagColgroup, kTagComment,
                                kTagDir, 32 /* figure */, kTagFrame, kTagHead, kTagHtml, kTagIsindex, kTagItem,
                                kTagKbd, kTagL, kTagLit, kTagMulticol, kTagNextid, kTagOlist, kTagParam,
                                kTagSpacer, kTagTab, kTagUlist, kTagVArc, kTagVBackground, kTagVCurve,
                                kTagVFomulas, kTagVHandles, kTagVPath, kTagVTextplain, kTagWbr};
// Changing the list breaks the build until the count is changed with it.
static_assert(std::size(kUnknownTags) == 32);

// Tags inside running text: a blank after them joins the words around them.
// Stands for a picture or control just added, so that the blank after it is kept.
constexpr char16_t kShownObject = 0xFFFC;

// TextAtTag asks this to decide whether the last character is carried across the tag. A tag not
// listed, such as br, starts afresh, and a blank after it is dropped.
bool IsInlineTag(int tag)
{
    switch (tag) {
    case kTagA: case kTagB: case kTagBasefont: case kTagBig: case kTagBlink: case kTagCite: case kTagCode:
    case kTagDfn: case kTagEm: case kTagFont: case kTagI: case kTagImage: case kTagImg: case kTagInput:
    case kTagKbd: case kTagNobr: case kTagOption: case kTagQ: case kTagS: case kTagSamp: case kTagSelect:
    case kTagSmall: case kTagSpan: case kTagStrike: case kTagStrong: case kTagSub: case kTagSup:
    case kTagTextarea: case kTagTt: case kTagU: case kTagVar: case kTagWbr:
        return true;
    default:
        return false;
    }
}

// Called with m_preTag, where -1 means no verbatim text and falls through to false. StartTag
// stores kTagPre for xmp too.
bool IsVerbatimTag(int tag)
{
    switch (tag) {
    case kTagCode: case kTagListing: case kTagPlaintext: case kTagPre: case kTagTextarea: case kTagXmp:
    case kTagIframe: case kTagScript:
        return true;
    default:
        return false;
    }
}

} // namespace

CHtmlTreeBuilder::CHtmlTreeBuilder() : m_root(std::make_unique<CHtmlDocumentElement>()) {}

CHtmlTreeBuilder::~CHtmlTreeBuilder() = default;

bool CHtmlTreeBuilder::IsKnownTag(int tag)
{
    if (tag < 0 || tag >= kTagCount)
        return false;
    for (int u : kUnknownTags)
        if (u == tag)
            return false;
    return true;
}

bool CHtmlTreeBuilder::KeepsTextVerbatim() const { return IsVerbatimTag(m_preTag); }

// Outside verbatim text, runs of blanks, tabs and line ends shrink to one blank: "a", two blanks,
// a line end and "b" give "a b". A last character of 0 means nothing stands before in this block,
// so leading blanks vanish.
void CHtmlTreeBuilder::AddChar(char16_t ch)
{
    if (IsVerbatimTag(m_preTag)) {
        m_textBuffer.AppendChar(ch);
        m_lastChar = ch;
        return;
    }
    if (ch == u'\n' || ch == u'\r') {
        // This also makes one blank of a CR LF pair: the CR stores a blank as last character, and
        // the LF then returns here.
        if (m_lastChar == u' ' || m_lastChar == 0 || m_lastChar == u'\n')
            return;
        // A line end between two pieces of text separates them, also after an inline tag or a
        // character reference that left nothing pending.
        m_textBuffer.AppendChar(u' ');
        m_lastChar = u' ';
        return;
    }
    if (ch == u' ' || ch == u'\t') {
        // Pasting keeps each blank, and a tab becomes one blank. Line ends are still joined by the
        // branch above.
        if (HtmlReaderState().pasteMode)
            m_textBuffer.AppendChar(u' ');
        else if (m_lastChar != u' ' && m_lastChar != 0)
            m_textBuffer.AppendChar(u' ');
        m_lastChar = u' ';
        return;
    }
    m_textBuffer.AppendChar(ch);
    m_lastChar = ch;
}

// The reference is added to the pending text and both are flushed as one element: after "caf", a
// reference that maps to é gives the element "café".
void CHtmlTreeBuilder::AddCharRef(TCZelOp* op, uint32_t code, bool numeric)
{
    QString s = numeric ? MapCharRef(code) : QString(QChar(EntityChar(int(code))));
    // Done before the latin1 test below, so a no-break space turned into a blank is not marked
    // latin1.
    if (s == QString(QChar(0xA0)) && op && op->GetDocument() && op->GetDocument()->ImportsNoBreakSpaceAsBlank())
        s = QStringLiteral(" ");
    m_textBuffer.Append(s);
    const bool latin1 = s.size() == 1 && s[0].unicode() >= 0x80 && s[0].unicode() <= 0xFF;
    // The flush sets the last character to 0, so the assignment below has to follow it.
    FlushText(op, latin1);
    // A blank after the reference survives unless the reference itself gave one.
    m_lastChar = s.isEmpty() ? char16_t(0) : s.back().unicode();
}

// With nothing pending, the last character is left alone too. Otherwise it becomes 0, and callers
// that still need it must save it before and set it again after.
void CHtmlTreeBuilder::FlushText(TCZelOp* op, bool latin1)
{
    if (!m_textBuffer.GetLength())
        return;
    m_root->AddText(op, m_textBuffer.GetText(), latin1);
    m_textBuffer.Reset();
    m_lastChar = 0;
}

// The text skips the blank handling of AddChar and enters the tree at the next flush, normally the
// one at the start of EndTag.
void CHtmlTreeBuilder::ReplacePendingText(const QString& text)
{
    m_textBuffer.Reset();
    m_textBuffer.Append(text);
}

void CHtmlTreeBuilder::TextAtTag(TCZelOp* op, int tag)
{
    const qsizetype length = m_textBuffer.GetLength();
    // Read before the flush clears it. In "a <b> b" the blank is carried over the tag and the
    // second one is dropped; in "a<b> b" the carried character is 'a', so the blank stays. With an
    // empty buffer the earlier value passes on through several tags in a row.
    const char16_t last = length ? m_textBuffer.GetAt(length - 1) : m_lastChar;
    FlushText(op, false);
    m_lastChar = IsInlineTag(tag) ? last : char16_t(0);
}

void CHtmlTreeBuilder::SetRawContent(const QString& text) { m_root->SetCurrentPlaceholderText(text); }

// Pending text is flushed first, so it lands in the element that was open before this tag. The
// handler is chosen by tag, while tagAsWritten decides the blank handling and is what OpenLayer
// receives.
void CHtmlTreeBuilder::StartTag(TCZelOp* op, int tag, int tagAsWritten, CHtmlTagValues& v)
{
    TextAtTag(op, tagAsWritten);
    CHtmlDocumentElement& r = *m_root;
    const CHtmlCommonAttributes* common = &v.common;
    switch (tag) {
    case kTagA: r.OpenLink(op, v); break;
    case kTagAddress: r.OpenAddress(op, v); break;
    case kTagB: case kTagCite: case kTagDfn: case kTagEm: case kTagI: case kTagStrong: case kTagU:
    case kTagBlockquote:
        // Phrase tags are recorded as separate on and off marks; EndTag adds the off mark and
        // closes no element.
        r.AddPhraseMark(op, common, tag, true);
        break;
    case kTagBasefont: case kTagFont: r.OpenFont(op, tag, v); break;
    case kTagBig: r.OpenBig(op, v, true); break;
    case kTagSmall: r.OpenBig(op, v, false); break;
    case kTagBgsound: r.OpenSound(op, v); break;
    case kTagBody: r.ReadBody(op, v); break;
    case kTagBr: r.AddBreak(op, v); break;
    case kTagCenter: r.OpenCenter(op, v); break;
    case kTagCol: r.ReadColumn(v); break;
    case kTagDd: case kTagDt: case kTagLi: r.OpenListItem(op, tag, v); break;
    case kTagDiv: r.OpenLayer(op, tagAsWritten, v); break;
    case kTagDl: case kTagOl: case kTagUl: r.OpenList(op, tag, v); break;
    case kTagFrame: r.OpenFrame(op, v); break;
    case kTagFrameset: r.OpenFrameset(op, v); break;
    case kTagH1: case kTagH1 + 1: case kTagH1 + 2: case kTagH1 + 3: case kTagH1 + 4: case kTagH6:
        // Heading levels are passed as negative numbers: h1 gives -1 and h3 gives -(2 + 1) = -3.
        // This relies on the six heading tags being numbered in sequence.
        r.OpenHeading(op, common, -(tag - kTagH1 + 1), v.Get(tag, "align"));
        break;
    case kTagHr: r.AddRule(op, v); break;
    case kTagImg: case kTagImage:
        r.AddImage(op, tag, v);
        // Has to come after TextAtTag, which carried over the character before the picture. In "a
        // <img> b" both blanks are thus kept.
        m_lastChar = kShownObject;
        break;
    case kTagInput: {
        // A control shows something of its own, so a blank after it is a word gap, not a second
        // blank; a hidden input shows nothing and keeps the blank before it as the only one.
        const QString* type = v.Get(kTagInput, "type");
        const bool hidden = type && type->compare(QLatin1String("hidden"), Qt::CaseInsensitive) == 0;
        r.AddInput(op, v);
        if (!hidden)
            m_lastChar = kShownObject;
        break;
    }
    case kTagSelect: r.OpenSelect(op, v); break;
    case kTagOption: r.OpenOption(op, v); break;
    case kTagTextarea:
        m_preTag = kTagTextarea;
        r.OpenTextArea(op, v);
        break;
    case kTagLink: r.AddStyleLink(op, v); break;
    case kTagMeta: r.ReadMeta(v); break;
    case kTagStyle: r.OpenStyle(op); break;
    case kTagTitle: r.OpenTitle(op, v); break;
    case kTagP: r.OpenParagraph(op, v); break;
    // Only the text mode changes; no element is opened, so EndTag just resets the mode.
    case kTagPre: case kTagXmp: m_preTag = kTagPre; break;
    case kTagS: case kTagStrike: r.OpenStrike(op, v); break;
    case kTagSub: case kTagSup: r.OpenSubSup(op, tag, v); break;
    case kTagTable: case kTagHtmlTable: r.OpenTable(op, tag, v); break;
    case kTagTd: case kTagTh:
        m_savedPreTag = m_preTag;
        // Blanks in a cell are collapsed even when the table stands inside pre.
        m_preTag = -1;
        r.OpenCell(op, tag, &v);
        break;
    case kTagTr: r.OpenRow(op, &v); break;
    case kTagVShape: case kTagVLine: case kTagVRect: case kTagVRoundrect: case kTagVOval: case kTagVImage:
    case kTagVStroke: case kTagVTextbox: case kTagVShapetype: case kTagVShadow: case kTagVFill: case kTagVGroup:
    case kTagVImagedata: case kTagVPolyline: case kTagWWrap:
        r.OpenVml(op, tag, v);
        break;
    default:
        break;
    }
    v.Clear();
}

// SetRawContent reaches the new raw element only while that is on top of the stack, so it must be
// called before another element opens.
void CHtmlTreeBuilder::RawTag(TCZelOp* op, int tag, const QString& attributeText, bool group, bool isEnd,
                              CHtmlTagValues& v)
{
    TextAtTag(op, tag);
    m_root->OpenRaw(op, tag, attributeText, group, isEnd);
    v.Clear();
}

void CHtmlTreeBuilder::EndTag(TCZelOp* op, int tag)
{
    // An out-of-range number returns before the flush, so the pending text stays pending.
    if (tag < 0 || tag >= kTagCount)
        return;
    TextAtTag(op, tag);
    CHtmlDocumentElement& r = *m_root;
    switch (tag) {
    case kTagApplet: case kTagEmbed: case kTagForm: case kTagIframe: case kTagMap: case kTagObject: case kTagScript:
        r.CloseElement(op, HEK_RAW);
        break;
    case kTagMarquee: case kTagMenu: case kTagSamp: case kTagSpan: case kTagTbody: case kTagTfoot: case kTagThead:
    case kTagTt: case kTagVar:
        // These tags add an end mark to the tree and do not close an element.
        r.OpenRaw(op, tag, QString(), true, true);
        break;
    case kTagA: r.CloseElement(op, HEK_LINK); break;
    case kTagB: case kTagCite: case kTagDfn: case kTagEm: case kTagI: case kTagStrong: case kTagU:
    case kTagBlockquote:
        r.AddPhraseMark(op, nullptr, tag, false);
        break;
    case kTagBasefont: case kTagBig: case kTagFont: case kTagS: case kTagSmall: case kTagStrike: case kTagSub:
    case kTagSup:
        // All these tags share one kind, so the end tag is matched by kind and not by the tag that
        // opened the element.
        r.CloseElement(op, HEK_FONT);
        break;
    case kTagH1: case kTagH1 + 1: case kTagH1 + 2: case kTagH1 + 3: case kTagH1 + 4: case kTagH6:
        r.CloseElement(op, HEK_FONT);
        // Start tags use levels -1 to -6, so -7 tells the end of a heading apart from them.
        r.OpenHeading(op, nullptr, -7, nullptr);
        r.CloseElement(op, HEK_FONT);
        break;
    case kTagAddress:
        r.CloseElement(op, HEK_FONT);
        r.CloseElement(op, HEK_PARAGRAPH);
        break;
    case kTagCenter: r.CloseElement(op, HEK_CENTER); break;
    case kTagDd: case kTagDt: case kTagLi: r.CloseElement(op, HEK_LIST_ITEM); break;
    case kTagDl: case kTagOl: case kTagUl: r.CloseElement(op, HEK_LIST); break;
    case kTagDiv: r.CloseElement(op, HEK_LAYER); break;
    case kTagFrameset: r.CloseElement(op, HEK_FRAMESET); break;
    case kTagImg: case kTagImage: r.CloseElement(op, HEK_IMAGE); break;
    case kTagP: r.CloseElement(op, HEK_PARAGRAPH); break;
    case kTagPre: case kTagXmp: m_preTag = -1; break;
    case kTagStyle: r.CloseElement(op, HEK_STYLE); break;
    case kTagTitle: r.CloseElement(op, HEK_TITLE); break;
    case kTagTable: case kTagHtmlTable:
        // A last row without its end tag is closed here. CloseElement could take it along as the
        // inner element, but rowDepth would then not be lowered.
        if (CHtmlElement* top = r.GetOpenElement(); top && top->kind == HEK_ROW) {
            r.CloseElement(op, HEK_ROW);
            --r.rowDepth;
        }
        r.CloseElement(op, HEK_TABLE);
        r.currentTable = r.outerTable;
        --r.tableDepth;
        break;
    case kTagTd: case kTagTh: r.CloseElement(op, HEK_CELL); break;
    case kTagTr:
        r.CloseElement(op, HEK_ROW);
        --r.rowDepth;
        break;
    case kTagVShape: case kTagVLine: case kTagVRect: case kTagVRoundrect: case kTagVOval: case kTagVImage:
    case kTagVStroke: case kTagVTextbox:
        r.CloseElement(op, HEK_VML_SHAPE);
        break;
    case kTagVShapetype: r.CloseElement(op, HEK_VML_SHAPETYPE); break;
    case kTagVGroup: r.CloseElement(op, HEK_VML_GROUP); break;
    case kTagVPolyline: r.CloseElement(op, HEK_VML_POLYLINE); break;
    case kTagSelect:
        r.CloseElement(op, HEK_SELECT);
        // Set at the end and not at the start, because the options' text in between changes the
        // last character.
        m_lastChar = kShownObject;
        break;
    case kTagOption: r.CloseElement(op, HEK_OPTION); break;
    case kTagTextarea:
        r.CloseElement(op, HEK_TEXTAREA);
        // Text after a text area is no longer kept verbatim.
        m_preTag = -1;
        m_lastChar = kShownObject;
        break;
    default:
        break;
    }
}
