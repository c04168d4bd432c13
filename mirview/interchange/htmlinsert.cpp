#include "interchange/htmlinsert.h"
#include "interchange/htmlreaderservices.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QUrl>

#include "drawing/drawhelpers.h"
#include "framework/gdi/muldiv.h"
#include "framework/gdi/dib.h"

#include "app/appenv.h"
#include "caret/caret.h"
#include "docfile/docimportlayout.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/selectiondrop.h"
#include "editing/zelop.h"
#include "caret/position.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "fields/formfields.h"
#include "fields/hyperfields.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "interchange/htmlblockelements.h"
#include "interchange/htmlcolumns.h"
#include "interchange/htmlcontent.h"
#include "interchange/htmlelement.h"
#include "interchange/htmlformelements.h"
#include "interchange/htmlimagelist.h"
#include "interchange/htmlinline.h"
#include "interchange/htmllayer.h"
#include "interchange/htmlparagraph.h"
#include "interchange/htmlpicture.h"
#include "interchange/htmlrawelement.h"
#include "interchange/htmlvocabulary.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmlstylesheet.h"
#include "interchange/htmltableelements.h"
#include "interchange/htmltablegrid.h"
#include "interchange/htmltreebuilder.h"
#include "dialogs/bullet.h"
#include "model/fonttable.h"
#include "drawing/dbrush.h"
#include "layout/framefit.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "layout/sidefloat.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/framecopy.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "imagefilter.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "pictures/pictureinsert.h"
#include "print/pagelayout.h"
#include "table/celledgesizer.h"
#include "table/cellline.h"
#include "table/table.h"
#include "tableedit/tablemanager.h"
#include "table/tableformat.h"
#include "tableedit/tableframes.h"
#include "tableedit/tableinsert.h"
#include "view/frameupkeep.h"

OutsideFilesAnswerScope::OutsideFilesAnswerScope() { HtmlInsertion().outsideFilesAllowed = -1; }
OutsideFilesAnswerScope::~OutsideFilesAnswerScope() { HtmlInsertion().outsideFilesAllowed = -1; }

HtmlInsertionState& HtmlInsertion()
{
    static HtmlInsertionState state;
    return state;
}

namespace {

// The copy the document's picture scan fetched of a web address; empty when there is none.
QString FetchedCopy(CZelDoc* doc, const QString& address)
{
    const CHtmlImageList* list = HtmlImageListOf(doc);
    return list ? list->GetCachePath(address) : QString();
}

// Tables (and placed layers) nested deeper than this put their content in the text around them.
constexpr int kMaxTableNesting = 16;
// HTML font sizes 1 to 7 in points.
constexpr int kHtmlFontPoints[7] = {8, 10, 12, 14, 18, 24, 36};
// Heading levels 1 to 6 in points, bold.
constexpr int kHeadingPoints[6] = {24, 18, 14, 12, 10, 8};

// Clears the insertion's flags on every way out.
struct InsertionFlagsScope {
    ~InsertionFlagsScope()
    {
        HtmlInsertion().importing = false;
        HtmlInsertion().inserting = false;
        HtmlInsertion().currentTree = nullptr;
        HtmlInsertion().hasShapeOrigin = false;
        HtmlInsertion().outsideFilesAllowed = -1;
        ImportedLayoutRequests().Clear();
    }
};

TCCaret* CaretOf(TCZelOp* op) { return op ? op->GetCaret() : nullptr; }

// Whether the caret's line holds something before the caret that a paragraph shows: the
// anchors of floating frames (placed layers, shapes, tables at a side) alone leave it empty, so the paragraph
// that follows them on our own pages goes into it rather than after it.
bool CaretHasText(TCZelOp* op)
{
    TCCaret* caret = CaretOf(op);
    if (!caret || !caret->m_line || caret->m_index <= 0)
        return false;
    CZelDoc* doc = op->GetDocument();
    // From the caret back: the node before it is text nearly always.
    for (int i = std::min<int>(caret->m_index, caret->m_line->GetCharCount()) - 1; i >= 0; --i) {
        const TCCharNode* n = caret->m_line->GetCharNode(uint16_t(i));
        const TCFrame* anchored = n && n->kind == 3 && doc ? doc->FindFrameById(int32_t(n->value)) : nullptr;
        if (!anchored || !anchored->IsFloating())
            return true;
    }
    return false;
}

void InsertPlain(TCZelOp* op, const QString& text)
{
    constexpr qsizetype kPiece = 2048;
    const bool paragraphEnd = !text.isEmpty() && text.at(0) == QChar(10);
    for (qsizetype at = 0; at < text.size(); at += kPiece) {
        const qsizetype n = std::min(kPiece, text.size() - at);
        op->InsertImportedString(reinterpret_cast<const char16_t*>(text.utf16()) + at, int(n), 0,
                                 paragraphEnd ? 1 : 0, 0);
    }
}

void EndParagraph(TCZelOp* op)
{
    static const char16_t lf[] = u"\n";
    op->InsertImportedString(lf, 1, 0, 1, 0);
}

// Whether the line's last node ends its paragraph.
bool EndsParagraph(TCLine* line)
{
    const int n = line->GetNodes() ? line->GetCharCount() : 0;
    const TCCharNode* last = n > 0 ? line->GetCharNode(uint16_t(n - 1)) : nullptr;
    return last && last->IsText() && last->TextCode() == 10;
}

// The attribute of the paragraph holding the line changed by fn, without undo: every line of
// the paragraph. The paragraph's lines are found by its marks: the lines made while the page
// goes in are not laid out yet, so their first and last flags do not tell.
template <typename F>
void ChangeLineParagraph(CZelDoc* doc, TCLine* line, F fn)
{
    TCParaAttArray* paras = doc ? doc->GetParaAttArray() : nullptr;
    TCLineList* lines = line ? line->GetOwner() : nullptr;
    if (!lines || !paras)
        return;
    TCLine* first = line;
    for (TCLine* prev = lines->GetPrev(first); prev && !EndsParagraph(prev); prev = lines->GetPrev(first))
        first = prev;
    TCLine* last = line;
    for (TCLine* next = nullptr; !EndsParagraph(last) && (next = lines->GetNext(last));)
        last = next;
    TCParaAtt att = paras->GetAt(first->GetParaAttIndex());
    fn(att);
    const uint16_t index = paras->FindOrAdd(att);
    TCLineList* list = first->GetOwner();
    for (TCLine* l = first; l; l = (l == last || !list) ? nullptr : list->GetNext(l))
        l->SetParaAttIndex(index);
}

// The same for the caret's paragraph.
template <typename F>
void ChangeCaretParagraph(TCZelOp* op, F fn)
{
    TCCaret* caret = CaretOf(op);
    if (caret)
        ChangeLineParagraph(op->GetDocument(), caret->m_line, fn);
}

void SetAlignment(TCZelOp* op, int code)
{
    ChangeCaretParagraph(op, [code](TCParaAtt& att) { att.SetAlignment(code); });
}

uint16_t FontIndex(CZelDoc* doc, const QString& face)
{
    TCFontArray* fonts = doc ? doc->GetFontArray() : nullptr;
    if (!fonts || face.isEmpty())
        return 0;
    const int index = fonts->FindOrAddFontByName(face);
    return uint16_t(std::max(index, 0));
}

void SetSize(TCTextAtt& att, int twips)
{
    att.SetHangulSize(uint16_t(twips));
    att.SetLatinSize(uint16_t(twips));
}

void SetStyleBit(TCTextAtt& att, uint16_t bit, bool on)
{
    att.SetStyle(on ? uint16_t(att.GetStyle() | bit) : uint16_t(att.GetStyle() & ~bit));
}

QString TextOf(const CHtmlElement* element)
{
    QString text;
    std::vector<const CHtmlElement*> stack{element};
    while (!stack.empty()) {
        const CHtmlElement* e = stack.back();
        stack.pop_back();
        if (e->kind == HEK_TEXT)
            text += static_cast<const CHtmlTextElement*>(e)->text;
        for (int i = e->GetChildCount() - 1; i >= 0; --i)
            stack.push_back(e->GetChild(i));
    }
    return text;
}


// The address a link's field carries: a page-relative one against the document's base.
QString ResolveLinkAddress(CZelDoc* doc, const QString& address, uint32_t& kind)
{
    if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        kind = TCField_Hyper::kMail;
        return address;
    }
    if (address.compare(QLatin1String("#_top"), Qt::CaseInsensitive) == 0) {
        kind = TCField_Hyper::kPageTop;
        return address;
    }
    if (address.startsWith(QLatin1Char('#'))) {
        kind = TCField_Hyper::kDocument;
        return address.mid(1);
    }
    kind = TCField_Hyper::kWeb;
    if (address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) || !doc)
        return address;
    QString base;
    int baseKind = 0;
    doc->GetBaseLocation(base, baseKind);
    if (base.isEmpty() || address.contains(QLatin1String("://")))
        return address;
    return base.endsWith(QLatin1Char('/')) ? base + address : base + QLatin1Char('/') + address;
}

// The page's folder: the document's base location when it is a local one.
QString PageFolder(CZelDoc* doc)
{
    QString base;
    int kind = 0;
    if (doc)
        doc->GetBaseLocation(base, kind);
    if (base.contains(QLatin1String("://")) && !base.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return QString();
    if (base.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        base = QUrl(base).toLocalFile();
    const QFileInfo info(base);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

// What a form control shows, as text: a text box's value in brackets, a button's caption, a
// check box or radio button as its mark, a list's chosen entry, a text area's text.
QString ControlText(const CHtmlElement& e)
{
    switch (e.kind) {
    case HEK_INPUT: {
        const auto& input = static_cast<const CHtmlInputElement&>(e);
        switch (input.controlKind) {
        case kControlCheckedBox:
            return QStringLiteral("\u2611");
        case kControlCheckBox:
            return QStringLiteral("\u2610");
        case kControlCheckedRadio:
            return QStringLiteral("\u25C9");
        case kControlRadio:
            return QStringLiteral("\u25CB");
        case kControlButton:
            return QLatin1Char('[') + input.value + QLatin1Char(']');
        case kControlHidden:
            return QString();
        default:
            return QLatin1Char('[') + input.value + QLatin1Char(']');
        }
    }
    case HEK_SELECT: {
        const auto& select = static_cast<const CHtmlSelectElement&>(e);
        QString chosen = select.displayText;
        for (int i = 0; chosen.isEmpty() && i < select.GetChildCount(); ++i)
            if (select.GetChild(i)->kind == HEK_OPTION && static_cast<CHtmlOptionElement*>(select.GetChild(i))->selected)
                chosen = TextOf(select.GetChild(i));
        if (chosen.isEmpty() && select.GetChildCount())
            chosen = TextOf(select.GetChild(0));
        return QLatin1Char('[') + chosen.trimmed() + QLatin1Char(']');
    }
    case HEK_TEXTAREA: {
        QString text = TextOf(&e);
        text.remove(QLatin1Char('\r'));
        return text.isEmpty() ? QString() : QLatin1Char('[') + text + QLatin1Char(']');
    }
    default:
        return QString();
    }
}

class Converter {
public:
    explicit Converter(TCZelOp* op) : m_op(op), m_doc(op->GetDocument()) {}
    void Run(CHtmlElement* element, TCFrame* frame);

private:
    struct Step {
        CHtmlElement* element;
        int next = 0;
        TCTextAtt saved;
        TCParaAtt savedPara = TCParaAtt();
        // A paragraph's numbering value, bullet entry and level at the caret when it began.
        uint16_t savedValue = 0, savedBullet = 0;
        int savedLevel = 0;
        bool restoreAttr = false;
        bool leaveAction = false;
    };
    // Whether to walk into the child's children.
    bool Enter(CHtmlElement* parent, CHtmlElement* child, Step& step);
    void Leave(Step& step);
    TCTextAtt Input() const { return CaretOf(m_op)->GetInputAttr(); }
    void SetInput(const TCTextAtt& att) { CaretOf(m_op)->SetInputAttr(att); }
    void ApplyFont(CHtmlFontElement& font);
    void ApplyElementAttributes(CHtmlElement& element);
    void InsertLink(CHtmlLinkElement& link);
    void AddBookmark(const QString& name);
    bool InsertFormField(CHtmlElement& control);
    void InsertTable(CHtmlElement& table);
    // 0 or 1 for a table that floats at the left or right of its paragraph (align left or right
    // in a frame holding text), -1 for one that stands in the flow.
    int FloatingSide(const CHtmlElement& table) const;
    void StartListItem(CHtmlListItemElement& item, int listType, const CHtmlListElement* list);
    void EndList(const TCParaAtt& before);
    void ApplyParagraphSpacing(CHtmlParagraphElement& p);
    void TakeNumberingValues(const CHtmlParagraphElement& p);
    void InsertPicture(CHtmlImageElement& image);
    // A cell's or table's background picture; returns the frame now in frame's place.
    TCFrame* FillWithPicture(TCFrame* frame, const QString& source);
    // An absolutely placed layer as a floating text frame holding its content; false when it
    // stays in the flow.
    bool InsertLayerFrame(CHtmlLayerElement& layer);
    // A layer naming a drawn shape of the page puts its content into that shape's text; false
    // when the name finds no frame that holds text.
    bool InsertIntoNamedFrame(CHtmlLayerElement& layer);
    void ApplyRule(int rule);
    void InsertRawFrame(CHtmlRawElement& raw);
    // A frameset's place: the slot its outer frameset gives it, or the A4 page within its
    // margins; it then gives its own slots out to its frames and framesets in turn.
    void EnterFrameset(CHtmlFramesetElement& frameset);
    void LeaveFrameset();
    // A frame of the current frameset as an HTML element frame of its slot's size in the text,
    // naming its page; nothing outside a frameset.
    void InsertFrameOfFrameset(const CHtmlFrameElement& frame);

    TCZelOp* m_op;
    CZelDoc* m_doc;
    TCFrame* m_frame = nullptr;
    int m_tableNesting = 0;
    int m_layerNesting = 0;
    // The frames made for layers: a layer inside a layer keeps its own frame and offset.
    std::set<const TCFrame*> m_layerFrames;
    // The framesets being converted, the innermost last.
    std::vector<CHtmlFramesetElement*> m_framesets;
};

void Converter::Run(CHtmlElement* root, TCFrame* frame)
{
    m_frame = frame;
    std::vector<Step> stack;
    stack.push_back(Step{root, 0, Input()});
    while (!stack.empty()) {
        Step& top = stack.back();
        if (top.next >= top.element->GetChildCount()) {
            Step done = top;
            stack.pop_back();
            if (!stack.empty())
                Leave(done);
            continue;
        }
        CHtmlElement* parent = top.element;
        CHtmlElement* child = parent->GetChild(top.next++);
        if (child->direction == 0)
            child->direction = parent->direction;
        if (child->inLink == 0 && parent->inLink)
            child->inLink = parent->inLink;
        Step step{child, 0, Input()};
        if (Enter(parent, child, step))
            stack.push_back(step);
        else if (step.leaveAction || step.restoreAttr)
            Leave(step);
    }
}

void Converter::ApplyElementAttributes(CHtmlElement& e)
{
    if (!e.applyAttrs)
        return;
    TCTextAtt att = Input();
    if ((e.attrMask & kAttrFontFace) && e.fontId >= 0) {
        att.SetHangulFace(uint16_t(e.fontId));
        att.SetLatinFace(uint16_t(e.fontId));
    }
    if ((e.attrMask & kAttrSize) && e.size > 0)
        SetSize(att, e.size);
    if ((e.attrMask & kAttrTextColor) && e.color >= 0)
        att.SetTextColor(uint32_t(e.color));
    if ((e.attrMask & kAttrShadeColor) && e.shade >= 0) {
        att.SetBackColor(uint32_t(e.shade));
        att.SetBackShown(1);
    }
    if (e.subscript)
        att.SetStyle(uint16_t((att.GetStyle() & ~TCTextAtt::kStylePosition) | 2));
    if (e.superscript)
        att.SetStyle(uint16_t((att.GetStyle() & ~TCTextAtt::kStylePosition) | 1));
    SetInput(att);
}

void Converter::ApplyFont(CHtmlFontElement& f)
{
    TCTextAtt att = Input();
    if (f.htmlSize < 0 && f.htmlSize >= -6 && !f.explicitSize) {
        // A heading starts a paragraph of its own.
        if (CaretHasText(m_op))
            EndParagraph(m_op);
        att = Input();
        SetSize(att, kHeadingPoints[-f.htmlSize - 1] * 20);
        SetStyleBit(att, TCTextAtt::kStyleBold, true);
        if (f.alignment <= 3)
            SetAlignment(m_op, f.alignment);
    } else if (f.explicitSize) {
        if (f.htmlSize > 0)
            SetSize(att, f.htmlSize);
    } else if (f.htmlSize > 0 && (f.htmlSize != 3 || f.sizeStep != 0)) {
        const int n = std::clamp(f.htmlSize + f.sizeStep, 1, 7);
        SetSize(att, kHtmlFontPoints[n - 1] * 20);
    }
    if (f.bold)
        SetStyleBit(att, TCTextAtt::kStyleBold, true);
    if (f.italic)
        SetStyleBit(att, TCTextAtt::kStyleItalic, true);
    if (f.underline)
        SetStyleBit(att, TCTextAtt::kStyleUnderline, true);
    if (f.strike)
        SetStyleBit(att, TCTextAtt::kStyleStrikeOut, true);
    if (f.subscriptOn)
        att.SetStyle(uint16_t((att.GetStyle() & ~TCTextAtt::kStylePosition) | 2));
    else if (f.superscriptOn)
        att.SetStyle(uint16_t((att.GetStyle() & ~TCTextAtt::kStylePosition) | 1));
    if (f.textColor >= 0)
        att.SetTextColor(uint32_t(f.textColor));
    if (f.bgColor >= 0) {
        att.SetBackColor(uint32_t(f.bgColor));
        att.SetBackShown(1);
    }
    QString face = HtmlReaderState().explicitFace.isEmpty() ? f.family : HtmlReaderState().explicitFace;
    if (!face.isEmpty()) {
        const uint16_t index = FontIndex(m_doc, face);
        att.SetHangulFace(index);
        att.SetLatinFace(index);
    }
    SetInput(att);
}

// A named anchor without an address marks its place as a bookmark of that name: the pair of
// marks at the caret, which then stands after them. The page's top is no bookmark, and a name
// the document has already keeps its first place (a bookmark's name finds one place).
void Converter::AddBookmark(const QString& name)
{
    TCCaret* caret = CaretOf(m_op);
    TCBkMkArray* marks = m_doc && m_doc->GetTypesetInfo() ? &m_doc->GetTypesetInfo()->GetBookmarks() : nullptr;
    if (!caret || !caret->m_line || !marks || name.isEmpty() || name.compare(QLatin1String("_top"), Qt::CaseInsensitive) == 0
        || marks->FindByName(name))
        return;
    TCBookmark* bookmark = marks->AddBookmark(name);
    if (!bookmark)
        return;
    TCLine* line = caret->m_line;
    const int index = caret->m_index;
    const TCCharNode* before = index > 0 ? line->GetCharNode(uint16_t(index - 1)) : nullptr;
    const uint16_t attr = before ? before->attr : caret->GetInputAttrIndex(false);
    // The import makes no undo records of its own: a paste is undone as the one range it drops.
    constexpr int kCallerRecords = 2;
    if (!InsertCharNode(m_doc, line, index, TCCharNode{1, 1, attr, bookmark->m_id}, kCallerRecords)
        || !InsertCharNode(m_doc, line, index + 1, TCCharNode{1, 2, attr, bookmark->m_id}, kCallerRecords)) {
        marks->RemoveById(bookmark->m_id);
        return;
    }
    line->SetLineFlag(2, 1);
    caret->SetPosition(line, index + 2, TCCaret::kText);
}

// The form field a control stands for, at the caret, which then stands after it: a check box
// with its state, a button with its caption, a text box holding its value, a list of the options
// with the last one marked chosen (a list without options offers two blanks). False for the
// controls no field stands for (radio buttons, hidden inputs, text areas, other kinds).
bool Converter::InsertFormField(CHtmlElement& control)
{
    TCCaret* caret = CaretOf(m_op);
    TCFieldArray* fields = m_doc ? m_doc->GetFieldArray() : nullptr;
    if (!caret || !caret->m_line || !fields)
        return false;
    std::unique_ptr<TCField> field;
    if (control.kind == HEK_INPUT) {
        const auto& input = static_cast<const CHtmlInputElement&>(control);
        switch (input.controlKind) {
        case kControlCheckedBox:
        case kControlCheckBox: {
            auto box = std::make_unique<TCField_Check>(m_doc);
            box->SetStatusOfCheck(input.controlKind == kControlCheckedBox ? 1 : 0);
            field = std::move(box);
            break;
        }
        case kControlButton: {
            auto button = std::make_unique<TCField_Button>(m_doc);
            if (!input.value.isEmpty())
                button->m_caption = input.value;
            button->SetResultText(QLatin1Char(' ') + button->m_caption + QLatin1Char(' '));
            field = std::move(button);
            break;
        }
        case kControlText: {
            auto text = std::make_unique<TCField_String>(m_doc);
            if (!input.value.isEmpty())
                text->SetResultText(input.value);
            field = std::move(text);
            break;
        }
        default:
            return false;
        }
    } else if (control.kind == HEK_SELECT) {
        auto list = std::make_unique<TCField_List>(m_doc);
        for (int i = 0; i < control.GetChildCount(); ++i) {
            const CHtmlElement* option = control.GetChild(i);
            if (option->kind != HEK_OPTION)
                continue;
            if (static_cast<const CHtmlOptionElement*>(option)->selected)
                list->m_selected = uint32_t(list->m_items.size());
            list->m_items.push_back(TextOf(option).trimmed());
        }
        if (list->m_items.empty())
            list->m_items.push_back(QStringLiteral("  "));
        list->SetResultText(list->SelectionText());
        field = std::move(list);
    } else {
        return false;
    }
    TCLine* line = caret->m_line;
    const int index = caret->m_index;
    const uint16_t attr = caret->GetInputAttrIndex(false);
    TCField* made = field.get();
    const uint16_t id = fields->AddFieldNamed(field, TCFieldArray::Retry::Imported);
    if (!id)
        return false;
    constexpr int kCallerRecords = 2;
    if (!made->InsertAt(line, index, false, attr, kCallerRecords)) {
        uint16_t at = 0;
        if (fields->FindById(id, &at))
            fields->RemoveAt(at);
        return false;
    }
    for (int i = index; i < line->GetCharCount(); ++i)
        if (const TCCharNode* n = line->GetCharNode(uint16_t(i)); n->kind == 4 && (n->flags & 0x02) && n->value == id) {
            caret->SetPosition(line, i + 1, TCCaret::kText);
            break;
        }
    return true;
}

void Converter::InsertLink(CHtmlLinkElement& link)
{
    const QString shown = TextOf(&link);
    TCCaret* caret = CaretOf(m_op);
    if (link.address.isEmpty() && !link.anchorName.isEmpty())
        AddBookmark(link.anchorName);
    if (link.address.isEmpty() || !IsLinkableAddress(link.address) || shown.isEmpty() || !caret || !caret->m_line) {
        InsertPlain(m_op, shown);
        return;
    }
    uint32_t kind = TCField_Hyper::kWeb;
    const QString address = ResolveLinkAddress(m_doc, link.address, kind);
    // A link into the page goes to its bookmark: the field's target, with no file to open.
    std::unique_ptr<TCField> field =
        kind == TCField_Hyper::kDocument
            ? std::make_unique<TCField_Hyper>(m_doc, kind, shown, QString(), QString(), address)
            : std::make_unique<TCField_Hyper>(m_doc, kind, shown, address, QString(), link.targetText);
    link.field = static_cast<TCField_Hyper*>(field.get());
    TCLine* line = caret->m_line;
    const int index = caret->m_index;
    if (InsertImportedField(m_doc, field, line, index) == 0) {
        link.field = nullptr;
        InsertPlain(m_op, shown);
        return;
    }
    // The shown text stands between the start mark and the end mark the import brings.
    InsertPlain(m_op, shown);
    if (link.field && !link.field->FinishImport(m_doc, caret->m_line, caret->m_index))
        link.field = nullptr;
}

// The frame's shape, made as a border shape the frame's size without an outline when it has none:
// the shape carries a cell's or table's fill.
TCGrapAtt* EnsureFillShape(TCFrame* frame, int shapeCode = -1)
{
    constexpr uint32_t kCellFillTag = 0x11010b01;
    if (!frame->GetGrapAtt()) {
        std::unique_ptr<TCGrapAtt> made = TCFrame::CreateShapeByTag(kCellFillTag);
        if (!made)
            made = std::make_unique<TCGrapAtt>();
        const TRect& f = frame->m_rect;
        made->SetupShape(shapeCode >= 0 ? shapeCode : made->GetShapeCode(), TRect{0, 0, f.right - f.left, f.bottom - f.top});
        made->m_pen.m_style = 0;
        frame->SetGrapAtt(std::move(made));
    }
    return frame->GetGrapAtt();
}

// A cell's or table's fill of one colour.
void SetCellFill(TCFrame* frame, uint32_t colour, int shapeCode = -1)
{
    TCGrapAtt* att = EnsureFillShape(frame, shapeCode);
    if (!att)
        return;
    att->m_brush.m_flags &= uint8_t(~TCDBrush::kMultiColourFlag);
    att->m_brush.m_fillKind = 1;
    att->SetFillForeColor(colour);
    att->SetFillBackColor(colour);
}

// The document cells a grid cell covers become its first one, stretched over them.
void MergeGridCell(CTable* table, std::vector<std::vector<TCTableCell*>>& cells, const CHtmlCellLayout& cell)
{
    TCTableCell* first = cells[size_t(cell.firstRow)][size_t(cell.firstColumn)];
    TCTableCell* last = cells[size_t(cell.lastRow)][size_t(cell.lastColumn)];
    if (!first || !last || first == last || !first->GetFrame() || !last->GetFrame())
        return;
    TRect rect = first->GetFrame()->m_rect;
    rect.right = last->GetFrame()->m_rect.right;
    rect.bottom = last->GetFrame()->m_rect.bottom;
    first->GetFrame()->SetFrameRect(rect, true);
    if (cell.lastRow > cell.firstRow)
        first->m_height = rect.bottom - rect.top;
    for (int r = cell.firstRow; r <= cell.lastRow; ++r)
        for (int c = cell.firstColumn; c <= cell.lastColumn; ++c) {
            TCTableCell*& other = cells[size_t(r)][size_t(c)];
            if (!other || other == first)
                continue;
            TCTableRow* row = other->GetRow();
            row->RemoveCell(other);
            delete other;
            other = nullptr;
            if (!row->GetFirstCell())
                table->GetRows().DeleteRow(row);
        }
}

void ApplyCellBorders(const CHtmlCellElement& e, TCTableCell& cell)
{
    struct Side {
        CCssBorderSet::Side css;
        int line;
        int32_t defaultColour;
        int defaultPixels;
    } sides[] = {
        {CCssBorderSet::kTop, TCCellBorderSet::kTop, e.topColor, e.topWidthPx},
        {CCssBorderSet::kRight, TCCellBorderSet::kRight, e.rightColor, e.rightWidthPx},
        {CCssBorderSet::kBottom, TCCellBorderSet::kBottom, e.bottomColor, e.bottomWidthPx},
        {CCssBorderSet::kLeft, TCCellBorderSet::kLeft, e.leftColor, e.leftWidthPx},
    };
    for (const Side& s : sides) {
        const int type = e.box.GetLineType(s.css);
        int width = e.box.GetWidth(s.css);
        int32_t colour = e.box.GetColor(s.css);
        if (width < 0 && s.defaultPixels >= 0)
            width = s.defaultPixels * 15;
        if (colour < 0)
            colour = s.defaultColour;
        TCCellLine& line = cell.Line(s.line);
        if (type == 0 || width == 0) {
            line.m_width = 0;
            continue;
        }
        const bool given = type > 0 || width > 0 || colour >= 0;
        if (!given)
            continue;
        if (type > 0)
            line.m_kind = type;
        else if (line.m_width == 0)
            line.m_kind = 1; // a width or colour alone draws a solid line
        if (width > 0)
            line.m_width = width;
        else if (line.m_width == 0)
            line.m_width = 15;
        if (colour >= 0)
            line.m_colour = uint32_t(colour);
    }
}

// The table's six lines: its light colour on the top and left, its dark colour on the bottom and
// right, as a raised border is drawn; a table without a border shows its colour between spaced
// cells, else no line. With the document's import option a silver light colour draws black.
void BuildTableBorderFormat(CHtmlTableElement& t, TCTableFormat& set, bool importOption)
{
    InitTableFormatFromDefaults(set, ProgramTableDefaults(), 1);
    if (t.bgColor >= 0 && t.borderColor < 0)
        t.borderColor = t.bgColor;
    if (importOption && t.borderColorLight == 0xC0C0C0)
        t.borderColorLight = 0;
    const int width = t.secondBorderWidth >= 0 ? int(std::min<qint64>(qint64(t.secondBorderWidth) * 5, 15000))
                                               : int(std::min<qint64>(qint64(std::max(t.border, 0)) * 15, 15000));
    constexpr int32_t kWhite = 0xFFFFFF;
    const int32_t light = t.borderColorLight, dark = t.borderColorDark;
    int32_t colour = t.borderColor;
    if (width == 0)
        colour = t.cellSpacing != 0 ? t.bgColor : -1;
    int32_t lightSide = colour, darkSide = colour; // left and top; right, bottom and the inner lines
    int32_t inner = colour;
    if (light >= 0 && width != 0) {
        if (colour < 0 || colour == kWhite) {
            lightSide = darkSide = inner = light;
        } else if (light != kWhite) {
            lightSide = light;
            if (dark == kWhite)
                darkSide = light;
        }
    }
    if (dark >= 0 && width != 0) {
        if (light < 0) {
            if (colour < 0 || colour == kWhite)
                lightSide = darkSide = inner = -1;
        } else if (dark != kWhite) {
            darkSide = dark;
            if (light == kWhite)
                lightSide = dark;
        }
    }
    const auto line = [&](TCCellLine& l, int32_t c) {
        l.m_colour = uint32_t(c);
        l.m_width = width;
        l.m_kind = width != 0 ? 1 : 0;
    };
    line(set.m_left, lightSide);
    line(set.m_top, lightSide);
    line(set.m_right, darkSide);
    line(set.m_bottom, darkSide);
    line(set.m_innerVertical, inner);
    line(set.m_innerHorizontal, inner);
    set.m_borderMask = TCTableFormat::kMaskAll;
    set.m_applyWidth = set.m_applyKind = set.m_applyColour = 1;
}

// The table's own CSS borders on the sides of its cells that lie on its outside, value by value
// where the cell says nothing itself.
void GiveTableEdgeBorders(const CHtmlTableElement& t, const CHtmlTableGrid& grid, const CHtmlCellLayout& cell,
                          CHtmlCellElement& e)
{
    const bool outside[4] = {
        cell.firstRow == 0,                             // top
        cell.lastColumn == grid.GetColumnCount() - 1,   // right
        cell.lastRow == grid.GetRowCount() - 1,         // bottom
        cell.firstColumn == 0,                          // left
    };
    const CCssBorderSet& from = t.borderSet;
    CCssBorderSet& to = e.box;
    for (int side = 0; side < 4; ++side) {
        if (!outside[side])
            continue;
        if (from.colorCode[side] != -1 && to.colorCode[side] == -1) {
            to.color[side] = from.color[side];
            to.colorCode[side] = from.colorCode[side];
        }
        if (from.styleCode[side] != -1 && to.styleCode[side] == -1)
            to.styleCode[side] = from.styleCode[side];
        if (from.widthCode[side] != -1 && to.widthCode[side] == -1) {
            to.width[side] = from.width[side];
            to.widthCode[side] = from.widthCode[side];
        }
    }
}

// Whether CSS (the cell's own or the TD rule's defaults) speaks of a side of the cell.
bool CssGivesSide(const CHtmlCellLayout& cell, int side)
{
    if (!cell.element || cell.element->kind != HEK_CELL)
        return false;
    const auto& e = *static_cast<const CHtmlCellElement*>(cell.element);
    CCssBorderSet::Side css = CCssBorderSet::kTop;
    int32_t colour = e.topColor;
    int pixels = e.topWidthPx;
    switch (side) {
    case TCCellBorderSet::kLeft: css = CCssBorderSet::kLeft; colour = e.leftColor; pixels = e.leftWidthPx; break;
    case TCCellBorderSet::kRight: css = CCssBorderSet::kRight; colour = e.rightColor; pixels = e.rightWidthPx; break;
    case TCCellBorderSet::kBottom: css = CCssBorderSet::kBottom; colour = e.bottomColor; pixels = e.bottomWidthPx; break;
    default: break;
    }
    return e.box.styleCode[css] != -1 || e.box.widthCode[css] != -1 || e.box.colorCode[css] != -1 || colour >= 0 ||
           pixels >= 0;
}

// Cells side by side share an edge: where their lines there differ, the line CSS gave wins over
// one it did not (two lines CSS gave each stay the cell's own); between lines the table gave, a
// fully given line of the first (left or upper) cell goes over to its neighbour once, else the
// neighbour's goes back.
void ReconcileSharedBorders(const CHtmlTableGrid& grid, const std::vector<std::vector<TCTableCell*>>& cells)
{
    const auto docCell = [&](const CHtmlCellLayout* l) {
        return l ? cells[size_t(l->firstRow)][size_t(l->firstColumn)] : nullptr;
    };
    const auto full = [](const TCCellLine& l) {
        return l.m_colour != 0xFFFFFFFFu && l.m_kind != 0 && l.m_kind != -1 && l.m_width != 0 && l.m_width != -1;
    };
    const auto same = [](const TCCellLine& a, const TCCellLine& b) {
        return a.m_kind == b.m_kind && a.m_width == b.m_width && a.m_colour == b.m_colour;
    };
    std::vector<uint8_t> taken(grid.Cells().size(), 0); // bit 0 the left side, bit 1 the top
    const auto indexOf = [&](const CHtmlCellLayout* l) { return size_t(l - grid.Cells().data()); };
    const auto meet = [&](const CHtmlCellLayout& layout, int side, const CHtmlCellLayout* next, int nextSide,
                          uint8_t bit) {
        TCTableCell* cell = docCell(&layout);
        TCTableCell* other = docCell(next);
        if (!cell || !other || other == cell)
            return;
        TCCellLine& mine = cell->Line(side);
        TCCellLine& theirs = other->Line(nextSide);
        if (same(mine, theirs))
            return;
        const bool mineGiven = CssGivesSide(layout, side), theirsGiven = CssGivesSide(*next, nextSide);
        if (mineGiven && theirsGiven)
            return;
        if (mineGiven || theirsGiven) {
            (mineGiven ? theirs : mine) = mineGiven ? mine : theirs;
            if (mineGiven)
                taken[indexOf(next)] |= bit;
            return;
        }
        if (full(mine) && !(taken[indexOf(next)] & bit)) {
            theirs = mine;
            taken[indexOf(next)] |= bit;
        } else if (full(theirs)) {
            mine = theirs;
        }
    };
    for (const CHtmlCellLayout& cell : grid.Cells()) {
        if (!docCell(&cell))
            continue;
        // Right neighbours: the one beside the cell's first row, then those below it in that column.
        if (const CHtmlCellLayout* right = grid.GetCell(cell.lastColumn + 1, cell.firstRow)) {
            const int column = right->firstColumn;
            for (const CHtmlCellLayout* n = right; n && n->firstRow <= cell.lastRow; n = grid.GetCell(column, n->lastRow + 1))
                if (n->firstColumn == column)
                    meet(cell, TCCellBorderSet::kRight, n, TCCellBorderSet::kLeft, 1);
        }
        // Lower neighbours: the one under the cell's first column, then those right of it.
        if (const CHtmlCellLayout* below = grid.GetCell(cell.firstColumn, cell.lastRow + 1)) {
            const int row = below->firstRow;
            for (const CHtmlCellLayout* n = below; n && n->firstColumn <= cell.lastColumn; n = grid.GetCell(n->lastColumn + 1, row))
                if (n->firstRow == row)
                    meet(cell, TCCellBorderSet::kBottom, n, TCCellBorderSet::kTop, 2);
        }
    }
}

// A bordered table's line, in its one colour, on each cell side that neither CSS nor the cell
// defaults speak of.
void GiveTableBorderToBareSides(const CHtmlTableElement& t, const CHtmlCellElement& e, TCTableCell& cell)
{
    const int32_t colour = t.borderColor >= 0 ? t.borderColor : t.borderColorDark >= 0 ? t.borderColorDark : t.borderColorLight;
    if (colour < 0 || t.border <= 0)
        return;
    const struct {
        CCssBorderSet::Side css;
        int line;
        int32_t defaultColour;
        int defaultPixels;
    } sides[] = {
        {CCssBorderSet::kTop, TCCellBorderSet::kTop, e.topColor, e.topWidthPx},
        {CCssBorderSet::kRight, TCCellBorderSet::kRight, e.rightColor, e.rightWidthPx},
        {CCssBorderSet::kBottom, TCCellBorderSet::kBottom, e.bottomColor, e.bottomWidthPx},
        {CCssBorderSet::kLeft, TCCellBorderSet::kLeft, e.leftColor, e.leftWidthPx},
    };
    for (const auto& s : sides) {
        if (e.box.styleCode[s.css] != -1 || e.box.widthCode[s.css] != -1 || e.box.colorCode[s.css] != -1 ||
            s.defaultColour >= 0 || s.defaultPixels >= 0)
            continue;
        TCCellLine& line = cell.Line(s.line);
        line.m_kind = 1;
        line.m_colour = uint32_t(colour);
        line.m_width = int(std::min<qint64>(qint64(t.border) * 15, 15000));
    }
}

// Row heights in twips from the height rules of the rows and cells (pixels, or per cent of a table
// height given in pixels), each growing the rows it covers as far as it needs; 0 for a row nothing
// sets.
std::vector<int> ComputeRowHeights(const CHtmlElement& table, const CHtmlTableGrid& grid)
{
    const int rows = grid.GetRowCount();
    constexpr qint64 kLargest = 1000000;
    const auto pixels = [](int px) { return std::min<qint64>(qint64(px) * 15, 1000000); };
    const int tableRule = table.kind == HEK_TABLE ? static_cast<const CHtmlTableElement&>(table).attrHeight : -999999;
    const qint64 tableHeight = tableRule > 0 ? pixels(tableRule) : 0;
    const auto percent = [&](int rule) { return tableHeight * std::min(-rule, 100) / 100; };
    std::vector<qint64> edge(size_t(rows), 0);
    enum { kNone = 0, kLength = 1, kPercent = 2 };
    std::vector<int> mark(size_t(rows), kNone);
    const auto grow = [&](int first, int last, qint64 height) {
        const qint64 need = height + (first > 0 ? edge[size_t(first) - 1] : 0) - edge[size_t(last)];
        if (need > 0)
            for (int i = last; i < rows; ++i)
                edge[size_t(i)] = std::min(edge[size_t(i)] + need, kLargest * 64);
    };
    int r = 0;
    for (const auto& child : table.children) {
        if (child->kind != HEK_ROW)
            continue;
        if (r >= rows)
            break;
        const int rule = static_cast<const CHtmlRowElement&>(*child).attrHeight;
        if (rule > 0 && !mark[size_t(r)]) {
            grow(r, r, pixels(rule));
            mark[size_t(r)] = kLength;
        } else if (rule < 0 && rule != -999999 && tableHeight > 0) {
            grow(r, r, percent(rule));
            mark[size_t(r)] = kPercent;
        }
        for (const CHtmlCellLayout& cell : grid.Cells())
            if (cell.element && cell.firstRow == r && cell.element->attrHeight < 0 &&
                cell.element->attrHeight != -999999 && tableHeight > 0) {
                grow(cell.firstRow, cell.lastRow, percent(cell.element->attrHeight));
                mark[size_t(cell.lastRow)] = kPercent;
            }
        ++r;
    }
    for (const CHtmlCellLayout& cell : grid.Cells())
        if (cell.element && cell.element->attrHeight > 0 && mark[size_t(cell.lastRow)] != kPercent) {
            grow(cell.firstRow, cell.lastRow, pixels(cell.element->attrHeight));
            mark[size_t(cell.lastRow)] = kLength;
        }
    std::vector<int> heights(size_t(rows), 0);
    for (int i = 0; i < rows; ++i)
        if (mark[size_t(i)])
            heights[size_t(i)] = int(std::min(edge[size_t(i)] - (i > 0 ? edge[size_t(i) - 1] : 0), kLargest));
    return heights;
}

// The rows the rules give heights: the cells ending in such a row keep the height of their rows as
// their least height, and the edge under the row moves to it. An empty cell of a row lower than a
// line of text gets a font that small, so its paragraph mark does not hold the row open.
void ApplyRowHeights(CZelDoc* doc, const CHtmlTableGrid& grid, const std::vector<int>& heights,
                     const std::vector<std::vector<TCTableCell*>>& cells)
{
    const int rows = grid.GetRowCount();
    std::vector<qint64> cumulative(size_t(rows), 0);
    for (int i = 0; i < rows; ++i)
        cumulative[size_t(i)] = heights[size_t(i)] + (i > 0 ? cumulative[size_t(i) - 1] : 0);
    const auto span = [&](int first, int last) {
        return int(std::min<qint64>(cumulative[size_t(last)] - (first > 0 ? cumulative[size_t(first) - 1] : 0), 1000000));
    };
    for (const CHtmlCellLayout& cell : grid.Cells()) {
        TCTableCell* docCell = cells[size_t(cell.firstRow)][size_t(cell.firstColumn)];
        if (!docCell || !docCell->GetFrame() || heights[size_t(cell.lastRow)] <= 0)
            continue;
        const int height = span(cell.firstRow, cell.lastRow);
        docCell->m_height = height;
        TCLine* line = docCell->GetFrame()->GetFirstLine();
        if (doc && height < 240 && line && line == docCell->GetFrame()->GetLastLine() && line->GetNodes() &&
            line->GetCharCount() == 1) {
            TCCharNode* node = line->GetCharNode(0);
            TCTextAtt small = doc->GetTextAttArray()->GetAtOrDefault(node->attr);
            small.SetHangulSize(uint16_t(height > 20 ? height - 10 : 10));
            node->attr = doc->GetTextAttArray()->FindOrAdd(small);
            line->SetFlagByte(2, uint8_t(line->GetFlagByte(2) | 0x01));
        }
    }
    for (int r = 0; r < rows; ++r) {
        if (heights[size_t(r)] <= 0)
            continue;
        for (const CHtmlCellLayout& cell : grid.Cells()) {
            TCTableCell* docCell = cells[size_t(cell.firstRow)][size_t(cell.firstColumn)];
            if (cell.firstRow != r || cell.lastRow != r || !docCell || !docCell->GetFrame())
                continue;
            TCFrame* frame = docCell->GetFrame();
            const int delta = heights[size_t(r)] - frame->m_rect.Height();
            if (delta != 0) {
                TCCellEdgeSizer sizer(docCell);
                sizer.Resize(frame->m_rect.bottom, delta, 0, 0, 0); // the least heights are set above
            }
            break;
        }
    }
}

// Columns from the width rules of the table and its cells (lengths in pixels, percentages of
// the table) and from the content the cells hold; a table without rules is as wide as its
// content needs, up to the width there is.
void PlaceGridColumns(const CHtmlElement& table, const CHtmlTableGrid& grid,
                      const std::vector<std::vector<TCTableCell*>>& cells, TCFrame* tableFrame)
{
    if (!tableFrame)
        return;
    const int tableRule = table.kind == HEK_TABLE ? static_cast<const CHtmlTableElement&>(table).attrWidth : -999999;
    std::vector<HtmlColumnSpan> spans;
    bool ruled = tableRule != -999999;
    std::vector<bool> fixedColumn(size_t(grid.GetColumnCount()), false);
    for (const CHtmlCellLayout& cell : grid.Cells()) {
        HtmlColumnSpan span;
        span.first = cell.firstColumn;
        span.last = cell.lastColumn;
        const int w = cell.element ? cell.element->attrWidth : -999999;
        if (w != -999999 && w < 0) {
            span.kind = HtmlColumnSpan::kPercent;
            span.value = std::min(-w, 100);
            ruled = true;
        } else if (w != -999999 && w > 0) {
            span.kind = HtmlColumnSpan::kFixed;
            span.value = int(std::min<qint64>(qint64(w) * 15, 1000000));
            ruled = true;
            if (span.first == span.last)
                fixedColumn[size_t(span.first)] = true;
        }
        spans.push_back(span);
    }
    // The content's widths, from the characters and objects the cell holds: its widest word (or
    // object) and its widest paragraph without breaks, with the cell's inner margins.
    CZelDoc* doc = tableFrame->GetDocument();
    bool measured = false;
    for (size_t i = 0; doc && i < spans.size(); ++i) {
        const CHtmlCellLayout& cell = grid.Cells()[i];
        TCTableCell* docCell = cells[size_t(cell.firstRow)][size_t(cell.firstColumn)];
        TCFrame* frame = docCell ? docCell->GetFrame() : nullptr;
        TCLine* line = frame ? frame->GetFirstLine() : nullptr;
        if (!line)
            continue;
        int widest = 0, whole = 0, word = 0, paragraph = 0;
        for (TCLineList* list = line->GetOwner(); line; line = list->GetNext(line)) {
            for (int n = 0; line->GetNodes() && n < line->GetCharCount(); ++n) {
                const TCCharNode* node = line->GetCharNode(uint16_t(n));
                const bool text = node->IsText();
                const uint16_t code = text ? node->TextCode() : 0;
                if (text && (code == 10 || code == 11 || code == 13)) {
                    widest = std::max(widest, word);
                    whole = std::max(whole, paragraph);
                    word = paragraph = 0;
                    continue;
                }
                const int advance = std::max(0, GetCharNodeAdvance(doc, line, n));
                paragraph += advance;
                if (text && code == ' ') {
                    widest = std::max(widest, word);
                    word = 0;
                } else {
                    word += advance;
                }
            }
            if (line == list->GetLast())
                break;
        }
        widest = std::max(widest, word);
        whole = std::max(whole, paragraph);
        if (widest > 0 || whole > 0) {
            const TRect& insets = frame->m_insets;
            const int margins = std::max(0, insets.left) + std::max(0, insets.right) + 30;
            spans[i].minWidth = widest + margins;
            spans[i].maxWidth = std::max(whole, widest) + margins;
            measured = true;
        }
    }
    if (!ruled && !measured)
        return;
    const int available = std::max(1, tableFrame->m_rect.right - tableFrame->m_rect.left);
    int width = available;
    int kind = HtmlColumnSpan::kFixed;
    if (tableRule < 0 && tableRule != -999999)
        width = int(qint64(available) * std::min(-tableRule, 100) / 100);
    else if (tableRule > 0)
        width = int(std::min<qint64>(qint64(tableRule) * 15, 1000000));
    else if (!ruled || std::all_of(fixedColumn.begin(), fixedColumn.end(), [](bool f) { return f; }))
        kind = HtmlColumnSpan::kAuto; // no widths, or lengths only: the table is as wide as they are
    const std::vector<int> edges = SolveColumnEdges(grid.GetColumnCount(), spans, width, kind);
    if (edges.empty())
        return;
    const int left = tableFrame->m_rect.left;
    for (const CHtmlCellLayout& cell : grid.Cells()) {
        TCTableCell* doc = cells[size_t(cell.firstRow)][size_t(cell.firstColumn)];
        if (!doc || !doc->GetFrame())
            continue;
        TRect r = doc->GetFrame()->m_rect;
        r.left = left + (cell.firstColumn > 0 ? edges[size_t(cell.firstColumn) - 1] : 0);
        r.right = left + edges[size_t(cell.lastColumn)];
        doc->GetFrame()->SetFrameRect(r, true);
    }
    TRect t = tableFrame->m_rect;
    t.right = left + edges.back();
    tableFrame->SetFrameRect(t, true);
}

// Frame flag bits the import sets on tables and cells.
constexpr uint32_t kVerticalAlignBits = 0x0C; // 0 top, 1 middle, 2 bottom
constexpr uint32_t kWrapSideBits = 0x30;
constexpr uint32_t kWrapBeside = 0x10; // text runs on beside the frame
// The byte after the positioning basis: the frame's side in its paragraph (1 left, 2 right).
constexpr uint8_t kSideBits = 0x60;

// Where the cell's text stands from top to bottom (0 top, 1 middle, 2 bottom): its own
// attribute or its row's, a rule's vertical-align over those, its style attribute over all.
int CellVerticalAlign(TCZelOp* op, const CHtmlElement& cell)
{
    if (cell.kind != HEK_CELL)
        return 1;
    const auto& e = static_cast<const CHtmlCellElement&>(cell);
    int valign = std::clamp(e.valign, 0, 2);
    const CHtmlDocumentElement* root = HtmlInsertion().currentTree;
    const TCStyleAtt* style = root && e.styleRule >= 0 && e.valignGiven < 2 ? RuleStyle(op, *root, e.styleRule) : nullptr;
    if (style && (style->m_para.mask & kParaMaskVerticalAlign)) {
        // The rule's codes: 3 top, 2 middle, 0 bottom (1, justify, has no place in a cell).
        switch (style->m_para.att.GetVerticalAlign()) {
        case 3: valign = 0; break;
        case 2: valign = 1; break;
        case 0: valign = 2; break;
        default: break;
        }
    }
    return valign;
}

// The background colour a table's or cell's rule gives, -1 when it gives none.
int32_t RuleBackground(TCZelOp* op, const CHtmlElement& e)
{
    constexpr uint32_t kRuleBackground = 0x80000;
    const CHtmlDocumentElement* root = HtmlInsertion().currentTree;
    const TCStyleAtt* style = root && e.styleRule >= 0 ? RuleStyle(op, *root, e.styleRule) : nullptr;
    if (!style || !(style->m_textMask & kRuleBackground) || !style->m_textAtt.GetBackShown())
        return -1;
    return int32_t(style->m_textAtt.GetBackColor() & 0xFFFFFF);
}

int Converter::FloatingSide(const CHtmlElement& table) const
{
    if (table.kind != HEK_TABLE)
        return -1;
    const int alignment = static_cast<const CHtmlTableElement&>(table).alignment;
    const TCCaret* caret = CaretOf(m_op);
    const TCFrame* parent = caret && caret->m_line ? caret->m_line->GetFrame() : nullptr;
    return (alignment == 0 || alignment == 1) && parent && parent->IsTextBearing() ? alignment : -1;
}

void Converter::InsertTable(CHtmlElement& table)
{
    // The rows lend their cells what the cells do not say themselves.
    for (int i = 0; i < table.GetChildCount(); ++i)
        if (CHtmlElement* row = table.GetChild(i); row->kind == HEK_ROW)
            static_cast<CHtmlRowElement*>(row)->PassAttributesToCells();
    CHtmlTableGrid grid;
    grid.Build(table);
    const int rows = grid.GetRowCount();
    const int columns = grid.GetColumnCount();
    if (rows == 0 || columns == 0)
        return;
    TCCaret* caret = CaretOf(m_op);
    if (m_tableNesting >= kMaxTableNesting || !caret || !caret->m_line) {
        for (const CHtmlCellLayout& cell : grid.Cells())
            if (cell.element) {
                Run(cell.element, m_frame);
                if (CaretHasText(m_op))
                    EndParagraph(m_op);
            }
        return;
    }
    TCLine* anchorLine = caret->m_line;
    const int side = FloatingSide(table);
    TCTableInsertion what;
    what.rows = rows;
    what.columns = columns;
    // A table at a side stays in its paragraph's line, which runs on beside it.
    what.surround = side < 0 ? 1 : 0;
    CTable* made = InsertTableAtCaret(m_op, what);
    if (!made)
        return;
    TCFrame* tableFrame = made->GetFrame();
    if (table.kind == HEK_TABLE)
        static_cast<CHtmlTableElement&>(table).documentFrame = tableFrame;
    // The table's CSS margins keep the text around it at their distance.
    if (table.kind == HEK_TABLE) {
        const int* m = static_cast<const CHtmlTableElement&>(table).frameMargins;
        if (m[0] || m[1] || m[2] || m[3]) {
            const auto clamp = [](int v) { return std::clamp(v, 0, 15000); };
            tableFrame->m_margins = TRect{clamp(m[0]), clamp(m[1]), clamp(m[2]), clamp(m[3])};
        } else if (const TCFrame* parent = anchorLine->GetFrame()) {
            // Without margins of its own a table keeps those of the frame it stands in; in a
            // cell, those of the cell's table.
            if (parent->m_type == TCFrame::kCellText && parent->m_tableCell)
                if (const TCFrame* outer = static_cast<const TCTableCell*>(parent->m_tableCell)->GetTableFrame())
                    parent = outer;
            tableFrame->m_margins = parent->m_margins;
        }
    }
    if (side >= 0) {
        // Floating at the paragraph's left or right edge from its top; placed there once the
        // text is laid out.
        tableFrame->m_flags &= ~TCFrame::kFlagPlacementMask;
        tableFrame->m_flags = (tableFrame->m_flags & ~kWrapSideBits) | kWrapBeside;
        tableFrame->m_basis = 2;
        tableFrame->m_reserved = uint8_t((tableFrame->m_reserved & ~kSideBits) | (side == 0 ? 0x20 : 0x40));
        tableFrame->m_offsetX = tableFrame->m_offsetY = 0;
        if (tableFrame->m_anchorLine)
            tableFrame->m_anchorLine->SetFlagByte(2, uint8_t(tableFrame->m_anchorLine->GetFlagByte(2) | 0x01));
    } else if (table.kind == HEK_TABLE) {
        // Centred (or at a side where nothing can float) by its paragraph's alignment.
        if (const int alignment = static_cast<const CHtmlTableElement&>(table).alignment; alignment >= 0 && alignment <= 3)
            ChangeLineParagraph(m_doc, tableFrame->m_anchorLine, [alignment](TCParaAtt& att) { att.SetAlignment(alignment); });
    }
    // The document cells by grid slot, before any is merged away.
    std::vector<std::vector<TCTableCell*>> cells(size_t(rows), std::vector<TCTableCell*>(size_t(columns), nullptr));
    int r = 0;
    for (TCTableRow* row = made->GetFirstRow(); row && r < rows; row = row->GetNextRow(), ++r) {
        for (int c = 0; c < columns && c < row->GetCellCount(); ++c)
            cells[size_t(r)][size_t(c)] = row->GetCellAt(c);
        if (row == made->GetLastRow())
            break;
    }
    for (const CHtmlCellLayout& cell : grid.Cells())
        MergeGridCell(made, cells, cell);
    if (table.kind == HEK_TABLE) {
        auto& t = static_cast<CHtmlTableElement&>(table);
        // The colour of the table's class rule, unless the table gives a border colour.
        if (const int32_t colour = RuleBackground(m_op, t); colour >= 0 && t.borderColor < 0)
            t.bgColor = colour;
        TCTableFormat set;
        BuildTableBorderFormat(t, set, m_doc && m_doc->ImportsNoBreakSpaceAsBlank());
        ApplyTableFormat(made, set);
        for (const CHtmlCellLayout& cell : grid.Cells())
            if (cell.element && cell.element->kind == HEK_CELL)
                GiveTableEdgeBorders(t, grid, cell, *static_cast<CHtmlCellElement*>(cell.element));
    }

    // What CSS says of a cell's borders (its style attribute, then the rules), and the cells'
    // default borders the TD rule gave, over the table's lines; sides nothing speaks of take the
    // table's border in one colour; then neighbours agree on the edges they share.
    for (const CHtmlCellLayout& cell : grid.Cells()) {
        TCTableCell* docCell = cells[size_t(cell.firstRow)][size_t(cell.firstColumn)];
        if (!docCell || !cell.element || cell.element->kind != HEK_CELL)
            continue;
        ApplyCellBorders(*static_cast<const CHtmlCellElement*>(cell.element), *docCell);
    }
    // The table's line on the sides CSS leaves bare first, so that a line CSS gave is what an edge
    // shared with such a side takes.
    for (const CHtmlCellLayout& cell : grid.Cells()) {
        TCTableCell* docCell = cells[size_t(cell.firstRow)][size_t(cell.firstColumn)];
        if (docCell && cell.element && cell.element->kind == HEK_CELL && table.kind == HEK_TABLE)
            GiveTableBorderToBareSides(static_cast<const CHtmlTableElement&>(table),
                                       *static_cast<const CHtmlCellElement*>(cell.element), *docCell);
    }
    ReconcileSharedBorders(grid, cells);

    // Inner margins: the table's spacing and padding together (the document has no gap between
    // cells), or a cell's own padding beside half its border line.
    const auto* tableElement = table.kind == HEK_TABLE ? static_cast<const CHtmlTableElement*>(&table) : nullptr;
    const bool tableInsets = tableElement && (tableElement->cellPaddingGiven || tableElement->cellSpacingGiven);
    const int fromTable = tableInsets ? (std::clamp(tableElement->cellSpacing, 0, 1000) +
                                         std::clamp(tableElement->cellPadding, 0, 1000)) * 15
                                      : -1;
    for (const CHtmlCellLayout& cell : grid.Cells()) {
        TCTableCell* docCell = cells[size_t(cell.firstRow)][size_t(cell.firstColumn)];
        if (!docCell || !docCell->GetFrame() || !cell.element || cell.element->kind != HEK_CELL)
            continue;
        const auto& e = *static_cast<const CHtmlCellElement*>(cell.element);
        TRect& insets = docCell->GetFrame()->m_insets;
        const auto side = [&](int own, int line, int32_t& target) {
            if (e.paddingGiven && own >= 0)
                target = std::min(own, 15000) + std::max(0, docCell->Line(line).m_width) / 2;
            else if (fromTable >= 0)
                target = fromTable;
        };
        side(e.padLeft, TCCellBorderSet::kLeft, insets.left);
        side(e.padTop, TCCellBorderSet::kTop, insets.top);
        side(e.padRight, TCCellBorderSet::kRight, insets.right);
        side(e.padBottom, TCCellBorderSet::kBottom, insets.bottom);
    }

    // The table's colour fills its own frame's shape; its picture shows behind its cells: the
    // table frame becomes a picture-filled one, and cells without a colour of their own then let
    // it show rather than take the table's.
    if (table.kind == HEK_TABLE) {
        auto& t = static_cast<CHtmlTableElement&>(table);
        constexpr int kRectangleShape = 200;
        if (t.bgColor >= 0)
            SetCellFill(tableFrame, uint32_t(t.bgColor), kRectangleShape);
        tableFrame = FillWithPicture(tableFrame, t.borderSet.picture.isEmpty() ? t.background : t.borderSet.picture);
        t.documentFrame = tableFrame;
    }
    const bool tablePicture = tableFrame && (tableFrame->m_flags & TCFrame::kFlagPicture);
    // What the fix-ups settle once the text is laid out: a side table's place from its anchor,
    // and sizes given as percentages of the frame the table stands in.
    if (tableFrame) {
        TCImportedFrameRequest& request = ImportedLayoutRequests().Of(tableFrame);
        request.pending = true;
        if (table.kind == HEK_TABLE) {
            const auto& t = static_cast<const CHtmlTableElement&>(table);
            if (t.attrWidth < 0 && t.attrWidth != -999999)
                request.widthRequest = std::max(t.attrWidth, -100);
            if (t.attrHeight < 0 && t.attrHeight != -999999)
                request.heightRequest = std::max(t.attrHeight, -100);
        }
        if (side >= 0)
            tableFrame->m_anchorOffsetX = tableFrame->m_anchorOffsetY = -kProvisionalBase;
    }

    TCFrame* outerFrame = m_frame;
    ++m_tableNesting;
    for (const CHtmlCellLayout& cell : grid.Cells()) {
        TCTableCell* docCell = cells[size_t(cell.firstRow)][size_t(cell.firstColumn)];
        TCFrame* cellFrame = docCell ? docCell->GetFrame() : nullptr;
        if (!cell.element || !cellFrame)
            continue;
        // A cell's rule colours it; a cell without a colour of its own shows the table's.
        if (const int32_t colour = RuleBackground(m_op, *cell.element); colour >= 0)
            cell.element->bgColor = colour;
        const int32_t tableColour = table.kind == HEK_TABLE ? static_cast<const CHtmlTableElement&>(table).bgColor : -1;
        if (cell.element->bgColor >= 0)
            SetCellFill(cellFrame, uint32_t(cell.element->bgColor));
        else if (tableColour >= 0 && !tablePicture)
            SetCellFill(cellFrame, uint32_t(tableColour));
        if (cell.element->kind == HEK_CELL) {
            // A picture CSS gave wins over the background attribute.
            const auto* c = static_cast<const CHtmlCellElement*>(cell.element);
            cellFrame = FillWithPicture(cellFrame, c->box.picture.isEmpty() ? c->background : c->box.picture);
        }
        cell.element->documentFrame = cellFrame;
        cellFrame->m_flags = (cellFrame->m_flags & ~kVerticalAlignBits) | (uint32_t(CellVerticalAlign(m_op, *cell.element)) << 2);
        TCLine* first = cellFrame->GetFirstLine();
        if (!first)
            continue;
        caret->SetPosition(first, 0, TCCaret::kText);
        const TCTextAtt outside = Input();
        // The TD rule, then the cell's class or id rule over it, on the cell's text; a rule's
        // background is the cell's fill, not a shade behind its characters.
        if (const CHtmlDocumentElement* root = HtmlInsertion().currentTree)
            if (const int tagRule = TagRule(*root, QStringLiteral("TD")); tagRule != cell.element->styleRule)
                ApplyRule(tagRule);
        ApplyRule(cell.element->styleRule);
        if (TCTextAtt att = Input(); att.GetBackShown()) {
            att.SetBackShown(0);
            SetInput(att);
        }
        if (cell.element->kind == HEK_CELL)
            if (const int align = static_cast<const CHtmlCellElement*>(cell.element)->align; align >= 0 && align <= 3)
                SetAlignment(m_op, align);
        // An empty spacer cell of a small height holds a blank that small, so that its row can
        // be as low as the page asks.
        if (const int h = cell.element->attrHeight; cell.element->GetChildCount() == 0 && h >= 4 && h < 200) {
            TCTextAtt att = Input();
            SetSize(att, h);
            SetInput(att);
            InsertPlain(m_op, QStringLiteral(" "));
        }
        Run(cell.element, cellFrame);
        // The paragraph the cell's last paragraph ended leaves no empty line under it.
        PlaceCaretAtFrameEnd(m_doc, cellFrame);
        SetInput(outside);
    }
    --m_tableNesting;
    m_frame = outerFrame;
    // A percentage of a cell waits for that cell's width, which its own table's columns give
    // later: meanwhile the table is as narrow as its content lets it be, so as not to widen the
    // cell it is measured for.
    if (tableElement && tableElement->attrWidth < 0 && tableElement->attrWidth != -999999 && tableFrame
        && anchorLine->GetFrame() && anchorLine->GetFrame()->m_type == TCFrame::kCellText) {
        TRect narrow = tableFrame->m_rect;
        narrow.right = narrow.left + 100;
        tableFrame->SetFrameRect(narrow, true);
    }
    // The columns once the cells hold their content, which they are measured by.
    PlaceGridColumns(table, grid, cells, tableFrame);
    ApplyRowHeights(m_doc, grid, ComputeRowHeights(table, grid), cells);
    // The rows as low as their text lets them be, as any later edit in a cell would leave them:
    // the cells were made at the maker's height before their text came in.
    if (TCTableManager* tables = m_op ? m_op->GetTableManager() : nullptr) {
        tables->QueueTableCells(made);
        tables->FitQueuedCells(0, 1);
    }
    made->ForEachCell([&](TCTableCell* c) {
        RecomposeFrameLines(m_doc, c->GetFrame());
        AlignFrameTextVertically(m_doc, c->GetFrame(), 1);
    });
    // The caret goes on after the table's anchor: in the same line beside a floating table.
    if (side >= 0 && tableFrame && tableFrame->m_anchorLine) {
        PlaceSideFloatingFrame(tableFrame);
        caret->SetPosition(tableFrame->m_anchorLine, tableFrame->m_anchorIndex + 1, TCCaret::kText);
        return;
    }
    TCLine* after = tableFrame && tableFrame->m_anchorLine ? tableFrame->m_anchorLine : anchorLine;
    TCLineList* list = after ? after->GetOwner() : nullptr;
    TCLine* next = list ? list->GetNext(after) : nullptr;
    if (next)
        caret->SetPosition(next, 0, TCCaret::kText);
    else if (after)
        caret->SetPosition(after, after->GetCharCount() > 0 ? after->GetCharCount() - 1 : 0, TCCaret::kText);
}

// A style sheet rule's characters on the caret and its paragraph values on the caret's paragraph.
void Converter::ApplyRule(int rule)
{
    const CHtmlDocumentElement* root = HtmlInsertion().currentTree;
    const TCStyleAtt* style = root && rule >= 0 ? RuleStyle(m_op, *root, rule) : nullptr;
    if (!style)
        return;
    const uint32_t m = style->m_textMask;
    const TCTextAtt& from = style->m_textAtt;
    TCTextAtt att = Input();
    if (m & 0x3) {
        att.SetHangulFace(from.GetHangulFace());
        att.SetLatinFace(from.GetLatinFace());
    }
    if (m & 0xC) {
        att.SetHangulSize(from.GetHangulSize());
        att.SetLatinSize(from.GetLatinSize());
    }
    const std::pair<uint32_t, uint16_t> bits[] = {{0x20, TCTextAtt::kStyleBold},
                                                  {0x40, TCTextAtt::kStyleItalic},
                                                  {0x80, TCTextAtt::kStyleUnderline},
                                                  {0x100, TCTextAtt::kStyleStrikeOut}};
    for (const auto& [mask, bit] : bits)
        if (m & mask)
            SetStyleBit(att, bit, (from.GetStyle() & bit) != 0);
    if (m & 0x20000)
        att.SetTextColor(from.GetTextColor());
    if ((m & 0x40000) && from.GetBackShown()) {
        att.SetBackColor(from.GetBackColor());
        att.SetBackShown(1);
    }
    if (m & 0x400000)
        att.SetCharSpacing(from.GetCharSpacing());
    if (m & 0x800000)
        att.SetSpaceSpacing(from.GetSpaceSpacing());
    SetInput(att);
    const uint32_t pm = style->m_para.mask;
    const TCParaAtt& pa = style->m_para.att;
    if (pm & (0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x1000))
        ChangeCaretParagraph(m_op, [&](TCParaAtt& att) {
            // The border: its sides and line type, its width, and the colour with either.
            if (pm & (0x2 | 0x4)) {
                std::array<uint8_t, 24> block = att.GetBorderBlock();
                const std::array<uint8_t, 24> rule = pa.GetBorderBlock();
                if (pm & 0x2) {
                    block[0] = uint8_t((block[0] & ~0x0F) | (rule[0] & 0x0F));
                    block[1] = rule[1];
                }
                if (pm & 0x4)
                    std::copy(rule.begin() + 4, rule.begin() + 8, block.begin() + 4);
                std::copy(rule.begin() + 8, rule.begin() + 12, block.begin() + 8);
                att.SetBorderBlock(block);
            }
            if (pm & 0x8) {
                att.SetLineSpacingMode(pa.GetLineSpacingMode());
                att.SetLineSpacingValue(pa.GetLineSpacingValue());
            }
            if (pm & 0x1)
                att.SetAlignment(pa.GetAlignment());
            if (pm & 0x10)
                att.SetSpaceBefore(pa.GetSpaceBefore());
            if (pm & 0x1000)
                att.SetSpaceAfter(pa.GetSpaceAfter());
            if (pm & 0x20)
                att.SetFirstIndent(pa.GetFirstIndent());
        });
}

// The picture a web address shows when it could not be fetched: 28 x 30 pixels, a frame with
// the program's broken-picture mark.
QImage NotLoadedPicture()
{
    QImage image(28, 30, QImage::Format_RGB32);
    image.fill(QColor(236, 233, 216));
    QPainter painter(&image);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(0, 0, 27, 29);
    const QImage mark = LoadResourceBitmap(645);
    if (!mark.isNull())
        painter.drawImage(QRect(4, 5, 20, 20), mark);
    return image;
}

bool Converter::InsertIntoNamedFrame(CHtmlLayerElement& layer)
{
    // Pages that keep a shape's text apart from the shape name it so (v:shape); the shape was
    // made earlier in this insertion under its id.
    const QString name = layer.nameText.trimmed();
    TCCaret* caret = CaretOf(m_op);
    if (name.isEmpty() || !caret || !caret->m_line || !m_doc)
        return false;
    TCFrame* target = nullptr;
    for (const auto& [id, frameId] : HtmlInsertion().vmlFrameIds)
        if (id.compare(name, Qt::CaseInsensitive) == 0)
            target = m_doc->FindFrameById(frameId);
    // Text frames, cells and note areas hold text; so does a drawn shape that carries a text.
    constexpr int kTextBearing[] = {2, 3, 12, 16, 18, 19, 20};
    const bool textFrame = target && std::find(std::begin(kTextBearing), std::end(kTextBearing), int(target->m_type))
                                         != std::end(kTextBearing);
    if (!target || (!textFrame && !target->GetLineList()) || !target->EnsureLineList() || !target->GetLastLine())
        return false;
    const int pads[4] = {layer.paddingLeft, layer.paddingTop, layer.paddingRight, layer.paddingBottom};
    int32_t* insets[4] = {&target->m_insets.left, &target->m_insets.top, &target->m_insets.right,
                          &target->m_insets.bottom};
    for (int i = 0; i < 4; ++i)
        if (pads[i] >= 0)
            *insets[i] = pads[i];
    TCLine* line = caret->m_line;
    const int index = caret->m_index;
    TCLine* last = target->GetLastLine();
    TCFrame* outerFrame = m_frame;
    caret->SetPosition(last, std::max(0, last->GetCharCount() - 1), TCCaret::kText);
    Run(&layer, target);
    m_frame = outerFrame;
    caret->SetPosition(line, index, TCCaret::kText);
    DropTrailingEmptyParagraph(target);
    RecomposeFrameLines(m_doc, target);
    return true;
}

bool Converter::InsertLayerFrame(CHtmlLayerElement& layer)
{
    // Only a div placed absolutely; a span keeps its content in the flow.
    if (layer.tag == html::kTagSpan || (layer.position != CHtmlLayerElement::kAbsolute
                                        && layer.position != CHtmlLayerElement::kFixed))
        return false;
    if (m_layerNesting >= kMaxTableNesting)
        return false;
    if (layer.GetChildCount() == 0)
        return true;
    TCCaret* caret = m_op ? m_op->GetCaret() : nullptr;
    TCFrame* host = caret && caret->m_line ? caret->m_line->GetFrame() : nullptr;
    TCPage* page = host ? host->GetPage() : nullptr;
    if (!page)
        return false;
    const TRect& around = host->m_rect;
    const int width = layer.layerWidth < 0 && layer.layerWidth != -1
                          ? int(int64_t(around.Width()) * -layer.layerWidth / 100)
                          : layer.layerWidth;
    // Measured from the page's corner, which lies the web page's margin outside the body text;
    // inside another frame, from that frame's corner. A side the page does not give counts 0.
    constexpr int32_t kBodyMargin = 120;
    const int32_t corner = host->m_type == TCFrame::kBodyText ? kBodyMargin : 0;
    const int32_t x = around.left - corner + layer.marginLeft + (layer.left == -999999 ? 0 : layer.left);
    const int32_t y = around.top - corner + layer.marginTop + (layer.top == -999999 ? 0 : layer.top);
    // A box the page gives no width follows its text from the holding frame's width, never
    // wider than twice the page's first column (a layer inside a wide layer stays readable).
    int32_t followingWidth = around.Width();
    const TCFrame* column = page->GetNthBodyFrame(0, 0) ? page->GetNthBodyFrame(0, 0) : page->GetBodyFrames().GetFirst();
    if (column && column->m_rect.Width() > 0)
        followingWidth = int32_t(std::min<int64_t>(followingWidth, 2 * int64_t(column->m_rect.Width())));
    TRect rect{x, y, x + (width >= 1 ? width : followingWidth),
               y + (layer.layerHeight >= 1 ? layer.layerHeight : around.Height())};
    TCFrame* frame = CreateTextBoxFrame(m_doc, page, rect);
    if (!frame)
        return false;
    // The box follows its text where the page gives no width or no height.
    constexpr uint32_t kWidthFollowsText = 0x2000;
    frame->m_flags = layer.layerHeight < 1 ? frame->m_flags | TCFrame::kFlagGrowsWithText
                                            : frame->m_flags & ~TCFrame::kFlagGrowsWithText;
    frame->m_flags = width < 1 ? frame->m_flags | kWidthFollowsText : frame->m_flags & ~kWidthFollowsText;
    // Made at the place the page gives, not held to the web page's width of the moment: that
    // follows the window once the page is in.
    TCLine* line = caret->m_line;
    const int index = caret->m_index;
    m_op->InsertFrameAnchor(line, index, frame, false, 0, layer.zOrder >= 0 ? layer.zOrder : TCFrame::kNoZOrder);
    frame->m_flags &= ~TCFrame::kFlagPlacementMask;
    frame->SetFrameRect(rect, true);
    frame->UpdateRelativeOffset();
    const int pads[4] = {layer.paddingLeft, layer.paddingTop, layer.paddingRight, layer.paddingBottom};
    int32_t* insets[4] = {&frame->m_insets.left, &frame->m_insets.top, &frame->m_insets.right, &frame->m_insets.bottom};
    for (int i = 0; i < 4; ++i)
        if (pads[i] >= 0)
            *insets[i] = pads[i];
    if (layer.backgroundColor >= 0 || layer.borderStyle >= 0) {
        // A plain rectangle, so the border is drawn round the box.
        constexpr int kRectangleShape = 200;
        if (TCGrapAtt* att = EnsureFillShape(frame, kRectangleShape)) {
            if (layer.backgroundColor >= 0) {
                att->m_brush.m_flags &= uint8_t(~TCDBrush::kMultiColourFlag);
                att->m_brush.m_fillKind = 1;
                att->SetFillForeColor(uint32_t(layer.backgroundColor));
                att->SetFillBackColor(uint32_t(layer.backgroundColor));
            }
            // Solid, dashed and dotted in the pen's own numbering.
            static constexpr uint8_t kPenStyles[4] = {0, 1, 3, 2};
            if (layer.borderStyle > 0 && layer.borderStyle <= 3) {
                att->m_pen.m_style = kPenStyles[layer.borderStyle];
                if (layer.borderWidth >= 0)
                    att->m_pen.m_width = layer.borderWidth;
                if (layer.borderColor >= 0)
                    att->m_pen.m_color = uint32_t(layer.borderColor);
            } else if (layer.borderStyle == 0) {
                att->m_pen.m_style = 0;
                att->m_pen.m_width = 0;
            }
        }
    }
    // The base-line flag puts the box behind the text; the vertical alignment (0 to 3) goes in
    // the frame's alignment bits, where our own pages take both from.
    constexpr uint32_t kVerticalAlignBits = 0xC;
    // Below the page's own layer (a negative z-index) is behind the text too: our own pages write
    // a box behind the text so.
    const bool behind = layer.underBasic || (layer.zOrderGiven && layer.zOrder < 0);
    if (behind)
        frame->m_flags |= TCFrame::kFlagBehindText;
    if (layer.verticalAlign >= 0 && layer.verticalAlign <= 3)
        frame->m_flags = (frame->m_flags & ~kVerticalAlignBits) | (uint32_t(layer.verticalAlign) << 2);
    m_layerFrames.insert(frame);
    // The content goes into the frame; the caret then comes back after the anchor.
    TCFrame* outerFrame = m_frame;
    caret->SetPosition(frame->GetFirstLine(), 0, TCCaret::kText);
    if (layer.tag != html::kTagSpan && layer.alignment >= 0 && layer.alignment <= 3)
        SetAlignment(m_op, layer.alignment);
    ++m_layerNesting;
    Run(&layer, frame);
    --m_layerNesting;
    m_frame = outerFrame;
    // A layer holding nothing but one anchored frame (a drawn box, a picture) gives way to that
    // frame, floating at the layer's place in its own size. Our own pages write a text box so, as
    // a drawn box inside a layer that gives the place.
    // Blank paragraphs after it (the spacer our pages write under a shape that text goes above
    // and below) go with the layer: the shape's own wrap keeps that room.
    // Blanks round it (the line breaks of the markup, ours included) do not count.
    const auto blankNode = [](const TCCharNode* n) {
        const uint16_t c = n->TextCode();
        return n->IsText() && (c == u' ' || c == 0xA0 || c == 10 || c == 11 || c == 13);
    };
    const auto blank = [&](TCLine* l) {
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (!blankNode(l->GetCharNode(uint16_t(i))))
                return false;
        return true;
    };
    TCLine* only = frame->GetFirstLine();
    const TCCharNode* node = nullptr;
    for (int i = 0; only && only->GetNodes() && i < only->GetCharCount(); ++i) {
        const TCCharNode* n = only->GetCharNode(uint16_t(i));
        if (blankNode(n))
            continue;
        if (node) {
            node = nullptr;
            break;
        }
        node = n;
    }
    bool restBlank = node != nullptr;
    for (TCLine* l = only ? only->GetOwner()->GetNext(only) : nullptr; l && restBlank; l = l->GetOwner()->GetNext(l))
        restBlank = blank(l);
    TCFrame* inner = node && node->kind == 3 && restBlank ? m_doc->FindFrameById(int32_t(node->value)) : nullptr;
    if (inner && inner != frame && !m_layerFrames.count(inner)) {
        const TRect place{rect.left, rect.top, rect.left + inner->m_rect.Width(), rect.top + inner->m_rect.Height()};
        // The layer's background and border stay with the frame standing in for it (our own
        // pages write a floating table's box so): what the frame draws of its own (a table's
        // bgcolor, a shape's line or fill) stays, the layer gives what it lacks. A picture
        // draws the look it is given under and round itself; a group has none to take.
        auto* ownLook = inner->GetGrapAtt() ? inner->GetGrapAtt() : dynamic_cast<TCGrapAtt*>(inner->PeekContent());
        const bool takesBox = inner->m_type == TCFrame::kTable || dynamic_cast<TCImgObj*>(inner) || ownLook;
        if (takesBox && frame->GetGrapAtt() && (layer.backgroundColor >= 0 || layer.borderStyle >= 0)) {
            if (ownLook) {
                const TCGrapAtt* box = frame->GetGrapAtt();
                const TCDBrush& brush = ownLook->m_brush;
                const bool filled = brush.m_fillKind != 0 && !(brush.m_fillKind == 1 && brush.m_pattern == 0);
                if (layer.borderStyle >= 0 && ownLook->m_pen.m_style == 0)
                    ownLook->m_pen = box->m_pen;
                if (layer.backgroundColor >= 0 && !filled)
                    ownLook->m_brush = box->m_brush;
            } else {
                std::unique_ptr<TCGrapAtt> box = frame->TakeGrapAtt();
                if (inner->m_type != TCFrame::kTable)
                    box->SetupShape(box->GetShapeCode(), TRect{0, 0, inner->m_rect.Width(), inner->m_rect.Height()});
                inner->SetGrapAtt(std::move(box));
            }
        }
        inner->RemoveAnchor();
        frame->RemoveAnchor();
        if (TCFrameList* list = frame->GetOwnerList())
            list->RemoveFrame(frame);
        m_layerFrames.erase(frame);
        delete frame;
        m_op->InsertFrameAnchor(line, index, inner, false, 0, layer.zOrder >= 0 ? layer.zOrder : TCFrame::kNoZOrder);
        inner->m_flags &= ~TCFrame::kFlagPlacementMask;
        if (behind)
            inner->m_flags |= TCFrame::kFlagBehindText;
        if (layer.verticalAlign >= 0 && layer.verticalAlign <= 3)
            inner->m_flags = (inner->m_flags & ~kVerticalAlignBits) | (uint32_t(layer.verticalAlign) << 2);
        // A table moves whole, its cells with it.
        if (inner->m_type == TCFrame::kTable)
            inner->OffsetBy(place.left - inner->m_rect.left, place.top - inner->m_rect.top);
        else
            inner->SetFrameRect(place, true);
        inner->UpdateRelativeOffset();
        caret->SetPosition(line, index + 1, TCCaret::kText);
        return true;
    }
    caret->SetPosition(line, index + 1, TCCaret::kText);
    DropTrailingEmptyParagraph(frame);
    RecomposeFrameLines(m_doc, frame);
    return true;
}

TCFrame* Converter::FillWithPicture(TCFrame* frame, const QString& source)
{
    TCImgStack* store = m_doc ? m_doc->GetImgStack() : nullptr;
    if (!frame || !store || source.trimmed().isEmpty())
        return frame;
    // The same picture rules as an IMG: a web picture only as the copy the scan fetched, a local
    // one only under the page's file rule.
    QString address;
    const int kind = ResolvePictureUrl(m_doc, source.trimmed(), address);
    const QString path = kind == 1 ? FetchedCopy(m_doc, address)
                         : kind == 0 ? HtmlPageLocalFile(m_doc, source.trimmed(), HtmlReaderState().pasteMode != 0)
                                     : QString();
    if (path.isEmpty())
        return frame;
    tagIMAGECALLBACK cb = PictureLoadCallback();
    const int32_t key = store->LoadImage(path, true, &cb);
    if (!key)
        return frame;
    std::unique_ptr<TCImgObj> picture(m_doc->CreateImageFrame(path, key, true));
    if (!picture) {
        store->ReleaseImage(key, true, false);
        return frame;
    }
    TakePictureLoadResults(*picture, cb);
    TCFrame* filled = SetFrameFillImage(frame, picture.get(), QString(), store);
    picture.reset(); // the filled frame holds its own reference to the picture
    if (!filled)
        return frame;
    // The frame's shape (its colour fill, when it has one) goes along; the picture replaces its fill.
    EnsureFillShape(frame);
    filled->SetGrapAtt(frame->TakeGrapAtt());
    filled->SetImageFillFlag(true);
    ReplaceFrame(nullptr, frame, filled, true);
    return filled;
}

void Converter::InsertPicture(CHtmlImageElement& image)
{
    TCImgStack* store = m_doc ? m_doc->GetImgStack() : nullptr;
    if (!store)
        return;
    QString address;
    const int kind = ResolvePictureUrl(m_doc, image.source, address);
    const QString path = kind == 1 ? FetchedCopy(m_doc, address)
                         : kind == 0 ? HtmlPageLocalFile(m_doc, image.source, HtmlReaderState().pasteMode != 0)
                                     : QString();
    int32_t key = 0;
    tagIMAGECALLBACK cb = PictureLoadCallback();
    if (!path.isEmpty())
        key = store->LoadImage(path, true, &cb);
    const bool notLoaded = !key && kind != 0;
    if (notLoaded)
        key = store->AddImageData(QString(), fw::ImageToDibHandle(NotLoadedPicture()), true);
    if (!key)
        return;
    TCImgObj* picture = m_doc->CreateImageFrame(notLoaded ? address : path, key, true);
    if (!picture) {
        store->ReleaseImage(key, true, false);
        return;
    }
    if (!notLoaded)
        TakePictureLoadResults(*picture, cb);
    // Pixels are 15 twips; a percentage is of the frame that holds the caret.
    const TRect natural = picture->m_rect;
    const int naturalW = std::max(1, natural.right - natural.left);
    const int naturalH = std::max(1, natural.bottom - natural.top);
    const TRect* holder = m_frame ? &m_frame->m_rect : nullptr;
    auto length = [](int value, int whole) {
        return value > 0 ? int(std::min<qint64>(qint64(value) * 15, 1000000))
               : value < 0 ? int(qint64(whole) * -value / 100) : 0;
    };
    // In a cell a percentage waits for the cell's width, which the table's columns give later.
    const bool inCell = m_frame && m_frame->m_type == TCFrame::kCellText;
    int w = inCell && image.imageWidth < 0 ? 100 : length(image.imageWidth, holder ? holder->right - holder->left : 0);
    int h = length(image.imageHeight, holder ? holder->bottom - holder->top : 0);
    if (w <= 0 && h > 0)
        w = int(qint64(h) * naturalW / naturalH);
    else if (h <= 0 && w > 0)
        h = int(qint64(w) * naturalH / naturalW);
    else if (w <= 0 && h <= 0) {
        w = naturalW;
        h = naturalH;
    }
    const TRect rect{0, 0, std::max(1, w), std::max(1, h)};
    picture->SetFrameRect(rect, true);
    // align=left or right floats the picture at that side of its paragraph, where a frame that
    // holds text can let it float; in any other frame it stays a character of the line.
    const TCCaret* caret = CaretOf(m_op);
    const TCFrame* host = caret && caret->m_line ? caret->m_line->GetFrame() : nullptr;
    const bool floats = (image.alignment == 0 || image.alignment == 1) && host && host->IsTextBearing();
    if (!m_op->InsertImageObject(picture, &rect, nullptr, nullptr, false)) {
        delete picture;
        return;
    }
    if (floats) {
        // From its paragraph's top, the text running on beside it. Where it stands is known only
        // once the text is laid out: the fix-ups decode its anchor offsets then. Its offsets stay
        // 0 meanwhile, as layout before them reads those as a real place.
        picture->m_flags &= ~TCFrame::kFlagPlacementMask;
        picture->m_flags = (picture->m_flags & ~kWrapSideBits) | kWrapBeside;
        picture->m_basis = 2;
        picture->m_reserved = uint8_t((picture->m_reserved & ~kSideBits) | (image.alignment == 0 ? 0x20 : 0x40));
        picture->m_offsetX = picture->m_offsetY = 0;
        picture->m_anchorOffsetX = picture->m_anchorOffsetY = -kProvisionalBase;
        if (TCLine* anchor = picture->m_anchorLine)
            anchor->SetFlagByte(2, uint8_t(anchor->GetFlagByte(2) | 0x01));
    }
    // The fix-ups after the text is laid out take percentages of the frame it then stands in.
    TCImportedFrameRequest& request = ImportedLayoutRequests().Of(picture);
    request.pending = true;
    if (image.imageWidth < 0)
        request.widthRequest = std::max(image.imageWidth, -100);
    if (image.imageHeight < 0)
        request.heightRequest = std::max(image.imageHeight, -100);
    request.keepsAspect = image.imageWidth < 0 && image.imageHeight == 0;
    request.naturalWidth = naturalW;
    request.naturalHeight = naturalH;
}

void Converter::InsertRawFrame(CHtmlRawElement& raw)
{
    TCCaret* caret = CaretOf(m_op);
    TCLine* line = caret ? caret->m_line : nullptr;
    TCFrame* host = line ? line->GetFrame() : nullptr;
    if (!host || !m_doc)
        return;
    // Pixels are 15 twips; a percentage is of the frame that holds the caret.
    const auto length = [](int value, int whole) {
        return value >= 0 ? int(std::min<qint64>(qint64(value) * 15, 1000000)) : int(qint64(whole) * std::min(-value, 100) / 100);
    };
    const int w = length(raw.rawWidth, host->m_rect.right - host->m_rect.left);
    const int h = length(raw.rawHeight, host->m_rect.bottom - host->m_rect.top);
    auto content = std::make_unique<TCHtmlContent>();
    content->tagText = raw.tagName;
    content->innerText = raw.innerText.isEmpty() ? QString() : raw.innerText;
    content->flags = raw.marker ? (raw.closingMarker ? 3 : 2) : 0;
    for (qsizetype i = 0; i < raw.names.size() && i < raw.values.size(); ++i)
        content->pairs.emplace_back(raw.names[i], raw.values[i].isEmpty() ? QString() : raw.values[i]);
    auto* frame = new TCFrame;
    frame->m_type = TCFrame::kHtmlPlaceholder;
    frame->m_id = m_doc->NewFrameId();
    frame->m_rect = {0, 0, w, h};
    frame->SetContent(std::move(content));
    if (host->GetPage())
        frame->SetPage(host->GetPage(), 0);
    const int index = caret->m_index;
    m_op->InsertFrameAnchor(line, index, frame, false, 0, TCFrame::kNoZOrder);
    caret->SetPosition(line, index + 1, TCCaret::kText);
}

void Converter::EnterFrameset(CHtmlFramesetElement& frameset)
{
    if (!m_framesets.empty()) {
        m_framesets.back()->GetChildRect(frameset.rect);
    } else {
        constexpr int32_t kMargin = 113;
        frameset.rect[0] = kMargin;
        frameset.rect[1] = kMargin;
        frameset.rect[2] = fw::MulDiv(210, 14400, 254) - 2 * kMargin;
        frameset.rect[3] = fw::MulDiv(297, 14400, 254) - 2 * kMargin;
    }
    frameset.currentChild = 0;
    m_framesets.push_back(&frameset);
}

void Converter::LeaveFrameset()
{
    if (m_framesets.empty())
        return;
    m_framesets.pop_back();
    // A frameset inside another takes up one of its slots, like a frame.
    if (!m_framesets.empty())
        ++m_framesets.back()->currentChild;
}

void Converter::InsertFrameOfFrameset(const CHtmlFrameElement& element)
{
    CHtmlFramesetElement* frameset = m_framesets.empty() ? nullptr : m_framesets.back();
    TCCaret* caret = CaretOf(m_op);
    TCLine* line = caret ? caret->m_line : nullptr;
    TCFrame* host = line ? line->GetFrame() : nullptr;
    if (!frameset || !host || !m_doc)
        return;
    int slot[4];
    frameset->GetChildRect(slot);
    ++frameset->currentChild;
    auto content = std::make_unique<TCHtmlContent>();
    content->tagText = QStringLiteral("Frame");
    if (!element.source.isEmpty())
        content->pairs.emplace_back(QStringLiteral("src"), element.source);
    auto* frame = new TCFrame;
    frame->m_type = TCFrame::kHtmlPlaceholder;
    frame->m_id = m_doc->NewFrameId();
    frame->m_rect = {0, 0, std::max(0, slot[2] - slot[0]), std::max(0, slot[3] - slot[1])};
    frame->SetContent(std::move(content));
    if (host->GetPage())
        frame->SetPage(host->GetPage(), 0);
    // In the text like a character, so that the frames of a row of columns stand side by side
    // and rows one under the other.
    const int index = caret->m_index;
    m_op->InsertFrameAnchor(line, index, frame, false, 0, TCFrame::kNoZOrder);
    frame->m_flags = (frame->m_flags & ~TCFrame::kFlagPlacementMask) | (2u << 8);
    frame->m_basis = 2;
    caret->SetPosition(line, index + 1, TCCaret::kText);
}

void Converter::StartListItem(CHtmlListItemElement& item, int listType, const CHtmlListElement* list)
{
    if (CaretHasText(m_op))
        EndParagraph(m_op);
    if (item.bulletCode == 40)
        return;
    if (item.bulletCode == 41) {
        if (!item.context)
            InsertPlain(m_op, QStringLiteral("\t"));
        return;
    }
    if (listType == 1) {
        if (TCAppEnv* env = GetAppEnv())
            if (TCBulletArray* defaults = env->GetBulletArray())
                defaults->currentNumbering = item.bulletCode + 6;
        // An item's own value, else the list's start (1 when it gives none) for its first item,
        // sets the number it shows; the items after it count on from there. Without it the
        // document would count on from a list before. A list a pasted fragment was cut from
        // counts on as it stands.
        int start = item.valueNumber;
        if (!start && list && !list->context) {
            const CHtmlElement* first = nullptr;
            for (int i = 0; !first && i < list->GetChildCount(); ++i)
                if (list->GetChild(i)->kind == HEK_LIST_ITEM)
                    first = list->GetChild(i);
            if (first == &item)
                start = list->startNumber ? list->startNumber : 1;
        }
        m_op->ApplyOutlineNumbering(start);
    } else if (!item.context) {
        m_op->ApplyDefaultBullet(item.bulletCode, 0);
    }
}

// The paragraph after a list's items is no item: it loses the bullet, the number and the
// indents it took over from the last item and stands as the paragraphs before the list did.
void Converter::EndList(const TCParaAtt& before)
{
    m_op->DeleteBullet();
    ChangeCaretParagraph(m_op, [&before](TCParaAtt& att) { att = before; });
    if (TCCaret* caret = CaretOf(m_op); caret && caret->m_line && !caret->m_line->GetBulletNumber())
        caret->m_line->SetNumberingValue(0);
}

// The space after the paragraph before the caret's, 0 at the start of the text.
int PreviousSpaceAfter(TCZelOp* op)
{
    TCCaret* caret = CaretOf(op);
    CZelDoc* doc = op->GetDocument();
    TCLine* first = caret && caret->m_line ? caret->m_line->GetParagraphFirstLine() : nullptr;
    TCLine* before = first && first->GetOwner() ? first->GetOwner()->GetPrev(first) : nullptr;
    if (!before || !doc || !doc->GetParaAttArray())
        return 0;
    return doc->GetParaAttArray()->GetAt(before->GetParaAttIndex()).GetSpaceAfter();
}

void Converter::ApplyParagraphSpacing(CHtmlParagraphElement& p)
{
    // The page's margins and indents are pixels, 15 twips each. The private b:sa and b:sb carry
    // the writer's top and bottom spacing in pixels.
    const int previousAfter = PreviousSpaceAfter(m_op);
    const bool privateSpacing = p.privateSb != 0 || p.privateLineSpacing != 150;
    const int before = privateSpacing ? 15 * p.privateSa - previousAfter : 15 * p.topMargin - previousAfter;
    const int after = privateSpacing ? 15 * p.privateSb : 15 * p.bottomMargin;
    const bool spacingGiven = privateSpacing || p.topMargin || p.bottomMargin;
    ChangeCaretParagraph(m_op, [&](TCParaAtt& att) {
        if (spacingGiven) {
            att.SetSpaceBefore(uint16_t(std::clamp(before, 0, 0xFFFF)));
            att.SetSpaceAfter(uint16_t(std::clamp(after, 0, 0xFFFF)));
        }
        if (p.textIndent)
            att.SetFirstIndent(int16_t(std::clamp(p.textIndent * 15, -32768, 32767)));
        if (p.leftMargin)
            att.SetLeftIndent(int16_t(std::clamp(p.leftMargin * 15, -32768, 32767)));
        if (p.rightMargin)
            att.SetRightIndent(int16_t(std::clamp(p.rightMargin * 15, -32768, 32767)));
        if (p.alignment >= 0 && p.alignment <= 3)
            att.SetAlignment(p.alignment);
        // Line spacing: the private value with its unit, else a CSS line height (a percentage,
        // or a length: font-relative units against the paragraph's size, others in points).
        if (p.privateLineSpacingGiven && p.privateLineSpacing) {
            att.SetLineSpacingMode(p.privateLineSpacingUnit);
            att.SetLineSpacingValue(int16_t(std::clamp(p.privateLineSpacing, 0, 32767)));
        } else if (p.lineHeightFromCss && p.lineHeight < 0) {
            att.SetLineSpacingMode(1);
            att.SetLineSpacingValue(int16_t(std::clamp(-p.lineHeight, 1, 32767)));
        } else if (p.lineHeightFromCss && p.lineHeight > 0) {
            const bool relative = p.lineHeightUnit >= 7 && p.lineHeightUnit <= 9;
            qint64 twips = relative ? qint64(p.lineHeight) * std::max(p.fontSize, 1) / 12 : qint64(p.lineHeight) * 20;
            if (twips < 117)
                twips = 120;
            att.SetLineSpacingMode(2);
            att.SetLineSpacingValue(int16_t(std::min<qint64>(twips, 32767)));
        }
    });
}

// The numbering values our own pages carry on a paragraph (b:oo, b:bi, b:bd) go back into its
// lines: the number it showed, its entry in the bullet table and its outline level. An entry
// this document's bullet table does not have names no bullet here and is left at none.
void Converter::TakeNumberingValues(const CHtmlParagraphElement& p)
{
    TCCaret* caret = CaretOf(m_op);
    if (!caret || !caret->m_line || (!p.privateOo && !p.privateBi && !p.privateBd))
        return;
    TCLine* first = caret->m_line->GetParagraphFirstLine();
    TCLine* last = caret->m_line->GetParagraphLastLine();
    if (!first)
        first = caret->m_line;
    const TCBulletArray* bullets = m_doc ? m_doc->GetBulletArray() : nullptr;
    const int count = bullets ? bullets->GetSize() : 0;
    const uint16_t bullet = p.privateBi >= 1 && p.privateBi <= count ? uint16_t(p.privateBi) : 0;
    first->SetNumberingValue(uint16_t(p.privateOo));
    TCLineList* list = first->GetOwner();
    for (TCLine* l = first; l; l = (l == last || l == caret->m_line || !list) ? nullptr : list->GetNext(l)) {
        l->SetBulletNumber(bullet);
        l->SetOutlineLevel(p.privateBd);
    }
}

bool Converter::Enter(CHtmlElement* parent, CHtmlElement* child, Step& step)
{
    switch (child->kind) {
    case HEK_TEXT: {
        if (child->context)
            return false;
        QString text = static_cast<CHtmlTextElement*>(child)->text;
        if (m_frame && m_frame->m_type == TCFrame::kCellText) {
            if (text.startsWith(QChar(0x3000)))
                text.remove(0, 1);
            if (text.endsWith(QLatin1Char(' ')) && !text.endsWith(QLatin1String("  ")))
                text.chop(1);
        }
        if (!text.isEmpty())
            InsertPlain(m_op, text);
        return false;
    }
    case HEK_IMAGE:
        if (!child->context)
            InsertPicture(*static_cast<CHtmlImageElement*>(child));
        return false;
    case HEK_BREAK: {
        auto* br = static_cast<CHtmlBreakElement*>(child);
        if (child->context)
            return false;
        TCCaret* caret = CaretOf(m_op);
        if (br->pageBreak && m_frame && m_frame->m_type == TCFrame::kBodyText && caret)
            caret->InsertPageBreak();
        else if (!br->pageBreak)
            EndParagraph(m_op);
        return false;
    }
    case HEK_FONT:
        if (parent->inLink)
            child->PassLink(parent->link);
        ApplyElementAttributes(*child);
        if (auto* font = static_cast<CHtmlFontElement*>(child); font->htmlSize < 0 && font->htmlSize >= -6) {
            // A heading takes its tag's rule (after the paragraph it ends) and its class's.
            ApplyFont(*font);
            if (const CHtmlDocumentElement* root = HtmlInsertion().currentTree)
                ApplyRule(TagRule(*root, QStringLiteral("H%1").arg(-font->htmlSize)));
            ApplyRule(child->styleRule);
        } else {
            ApplyRule(child->styleRule);
            ApplyFont(*font);
        }
        step.restoreAttr = !static_cast<CHtmlFontElement*>(child)->keepAttributes;
        step.leaveAction = static_cast<CHtmlFontElement*>(child)->htmlSize < 0;
        return true;
    case HEK_PARAGRAPH: {
        auto* p = static_cast<CHtmlParagraphElement*>(child);
        if (parent->kind == HEK_CENTER && p->alignment < 0)
            p->alignment = 2;
        // The paragraph a fragment was read inside breaks nothing.
        if (CaretHasText(m_op) && !child->context)
            EndParagraph(m_op);
        ChangeCaretParagraph(m_op, [&step](TCParaAtt& att) { step.savedPara = att; });
        if (TCCaret* caret = CaretOf(m_op); caret && caret->m_line) {
            step.savedValue = caret->m_line->GetNumberingValue();
            step.savedBullet = caret->m_line->GetBulletNumber();
            step.savedLevel = caret->m_line->GetOutlineLevel();
        }
        ApplyElementAttributes(*child);
        // The tag's rule, then the class's or id's over it.
        if (const CHtmlDocumentElement* root = HtmlInsertion().currentTree)
            if (const int tagRule = TagRule(*root, QStringLiteral("P")); tagRule != child->styleRule)
                ApplyRule(tagRule);
        ApplyRule(child->styleRule);
        ApplyParagraphSpacing(*p);
        step.restoreAttr = true;
        step.leaveAction = true;
        return true;
    }
    case HEK_CENTER:
        SetAlignment(m_op, 2);
        step.leaveAction = true;
        return true;
    case HEK_PHRASE: {
        auto* ph = static_cast<CHtmlPhraseElement*>(child);
        TCTextAtt att = Input();
        switch (ph->tag) {
        case 6:
        case 86:
            SetStyleBit(att, TCTextAtt::kStyleBold, ph->on);
            break;
        case 18:
        case 25:
        case 30:
        case 48:
            SetStyleBit(att, TCTextAtt::kStyleItalic, ph->on);
            break;
        case 101:
            SetStyleBit(att, TCTextAtt::kStyleUnderline, ph->on);
            break;
        default:
            return false;
        }
        SetInput(att);
        return false;
    }
    case HEK_LIST:
        if (parent->kind == HEK_LIST)
            m_op->IncreaseBulletDepth(1, 0, nullptr);
        else
            ChangeCaretParagraph(m_op, [&step](TCParaAtt& att) { step.savedPara = att; });
        step.leaveAction = true;
        return true;
    case HEK_LIST_ITEM:
        StartListItem(*static_cast<CHtmlListItemElement*>(child),
                      parent->kind == HEK_LIST ? static_cast<CHtmlListElement*>(parent)->ordered : 0,
                      parent->kind == HEK_LIST ? static_cast<CHtmlListElement*>(parent) : nullptr);
        step.leaveAction = true;
        return true;
    case HEK_LINK:
        InsertLink(*static_cast<CHtmlLinkElement*>(child));
        return false;
    case HEK_RULE: {
        // A rule is the document's rule character, in a paragraph of its own.
        if (child->context || static_cast<CHtmlRuleElement*>(child)->mode != 0)
            return false;
        if (CaretHasText(m_op))
            EndParagraph(m_op);
        static const char16_t rule[] = u"\x0C";
        m_op->InsertImportedString(rule, 1, 0, 0, 0);
        EndParagraph(m_op);
        return false;
    }
    case HEK_INPUT:
    case HEK_SELECT:
    case HEK_TEXTAREA:
        // A check box, button, text box or list is the document's form field of its kind; the
        // other controls have none and go in as the text they show.
        if (!child->context) {
            const QString shown = ControlText(*child);
            if (shown.isEmpty())
                return false;
            // An input shows its text in the font its class gives it.
            const TCTextAtt outside = Input();
            if (child->kind == HEK_INPUT) {
                const int* f = static_cast<CHtmlInputElement*>(child)->fontValues;
                TCTextAtt att = outside;
                if (f[0] >= 0) {
                    att.SetHangulFace(uint16_t(f[0]));
                    att.SetLatinFace(uint16_t(f[0]));
                }
                if (f[1] > 0)
                    SetSize(att, f[1]);
                if (f[2] >= 0)
                    att.SetTextColor(uint32_t(f[2]));
                if (f[3] >= 0)
                    SetStyleBit(att, TCTextAtt::kStyleBold, f[3] >= 600);
                if (f[4] >= 0)
                    SetStyleBit(att, TCTextAtt::kStyleItalic, f[4] != 0);
                SetInput(att);
            }
            if (!InsertFormField(*child))
                InsertPlain(m_op, shown);
            SetInput(outside);
        }
        return false;
    case HEK_TABLE: {
        CHtmlElement* table = child;
        if (table->context || (HtmlReaderState().pasteMode && parent->GetChildCount() == 1))
            table = table->UnwrapNestedTable() ? table->UnwrapNestedTable() : table;
        if (table->context && table->GetChildCount() == 1 && table->GetChild(0)->context
            && table->GetChild(0)->GetChildCount() == 1 && table->GetChild(0)->GetChild(0)->context) {
            // A context table of one cell only carries the fragment: its content goes in as text.
            Run(table->GetChild(0)->GetChild(0), m_frame);
            return false;
        }
        if (CaretHasText(m_op) && FloatingSide(*table) < 0)
            EndParagraph(m_op);
        InsertTable(*table);
        table->context = 0;
        return false;
    }
    case HEK_LAYER: {
        // A placed layer holds its content in a frame of its own; others put it in the flow.
        auto* layer = static_cast<CHtmlLayerElement*>(child);
        // The layer a pasted fragment was cut from makes no frame and no block: its content goes
        // in in its place.
        if (layer->context)
            return true;
        if (InsertIntoNamedFrame(*layer))
            return false;
        if (InsertLayerFrame(*layer))
            return false;
        // A div in the flow is a block of its own paragraphs, indented by its margins.
        if (layer->tag != html::kTagSpan && layer->position != CHtmlLayerElement::kAbsolute
            && layer->position != CHtmlLayerElement::kFixed) {
            if (CaretHasText(m_op))
                EndParagraph(m_op);
            ChangeCaretParagraph(m_op, [&](TCParaAtt& att) {
                step.savedPara = att;
                att.SetLeftIndent(int16_t(std::clamp(layer->marginLeft, -32768, 32767)));
                att.SetSpaceBefore(uint16_t(std::clamp(layer->marginTop, 0, 0xFFFF)));
                // Its align stands what it holds there, as a centred block does: paragraphs
                // without an alignment of their own and the tables in its lines.
                if (layer->alignment >= 0 && layer->alignment <= 3)
                    att.SetAlignment(layer->alignment);
            });
            step.leaveAction = true;
        }
        return true;
    }
    case HEK_RAW: {
        // A form mark is transparent and a span mark inserts nothing; every other tag the
        // document cannot show is kept whole in an HTML element frame, never run.
        auto* raw = static_cast<CHtmlRawElement*>(child);
        if (raw->tag == html::kTagForm)
            return true;
        if (raw->tagName.compare(QLatin1String("SPAN"), Qt::CaseInsensitive) != 0)
            InsertRawFrame(*raw);
        return false;
    }
    case HEK_FRAMESET:
        EnterFrameset(*static_cast<CHtmlFramesetElement*>(child));
        step.leaveAction = true;
        return true;
    case HEK_FRAME:
        InsertFrameOfFrameset(*static_cast<CHtmlFrameElement*>(child));
        return false;
    case HEK_VML_SHAPE:
    case HEK_VML_GROUP:
    case HEK_VML_POLYLINE:
        // The VML reader makes the frames and places the shapes' text itself.
        if (auto insert = HtmlReaderServices().insertVmlElement; insert && m_op)
            insert(*m_op, *child);
        return false;
    case HEK_STYLE:
    case HEK_TITLE:
    case HEK_STYLE_LINK:
    case HEK_SOUND:
    case HEK_OPTION:
        return false;
    default:
        return false;
    }
}

void Converter::Leave(Step& step)
{
    CHtmlElement* e = step.element;
    switch (e->kind) {
    case HEK_FONT:
        if (static_cast<CHtmlFontElement*>(e)->htmlSize < 0 && CaretHasText(m_op)) {
            SetInput(step.saved);
            EndParagraph(m_op);
            SetAlignment(m_op, 0);
        }
        break;
    case HEK_PARAGRAPH: {
        auto& p = *static_cast<CHtmlParagraphElement*>(e);
        TakeNumberingValues(p);
        if (CaretHasText(m_op) && !e->noBreak && !e->context) {
            SetInput(step.saved);
            EndParagraph(m_op);
            // The new line copied the numbering values our own page gave this paragraph.
            if (TCCaret* caret = CaretOf(m_op); caret && caret->m_line && (p.privateOo || p.privateBi || p.privateBd)) {
                caret->m_line->SetNumberingValue(step.savedValue);
                caret->m_line->SetBulletNumber(step.savedBullet);
                caret->m_line->SetOutlineLevel(step.savedLevel);
            }
        }
        // The next paragraph starts from what the caret's paragraph had before this one.
        ChangeCaretParagraph(m_op, [&step](TCParaAtt& att) { att = step.savedPara; });
        break;
    }
    case HEK_CENTER:
        if (CaretHasText(m_op) && !e->noBreak)
            EndParagraph(m_op);
        SetAlignment(m_op, 0);
        break;
    case HEK_LAYER:
        // Only a div that made a block of its own ends it.
        if (!step.leaveAction)
            break;
        if (CaretHasText(m_op))
            EndParagraph(m_op);
        ChangeCaretParagraph(m_op, [&step](TCParaAtt& att) { att = step.savedPara; });
        break;
    case HEK_FRAMESET:
        LeaveFrameset();
        break;
    case HEK_LIST_ITEM:
        if (CaretHasText(m_op) && !e->context) {
            SetInput(step.saved);
            EndParagraph(m_op);
        }
        break;
    case HEK_LIST:
        if (e->parent && e->parent->kind == HEK_LIST)
            m_op->DecreaseBulletDepth(1, 0, nullptr);
        else if (!CaretHasText(m_op))
            EndList(step.savedPara);
        break;
    default:
        break;
    }
    if (step.restoreAttr)
        SetInput(step.saved);
}

// Where a paste started and where its content begins at the end of the chain.
struct PasteTarget {
    bool valid = false;
    TCPositionKey caret;
    TCPositionKey start;
};

TCLine* ChainLastLine(TCLine* line)
{
    while (line && line->GetOwner()) {
        TCLine* next = line->GetOwner()->GetNextLine(line);
        if (!next)
            break;
        line = next;
    }
    return line;
}

// Before the paragraph mark that ends the chain, or at the end of a line without one.
int EndIndexOf(TCLine* line)
{
    const int count = line->GetCharCount();
    if (count <= 0)
        return 0;
    const TCCharNode* last = line->GetCharNode(uint16_t(count - 1));
    return last && last->IsText() && (last->TextCode() == 10 || last->TextCode() == 13) ? count - 1 : count;
}

PasteTarget PreparePaste(TCZelOp* op)
{
    PasteTarget target;
    TCCaret* caret = CaretOf(op);
    CZelDoc* doc = op->GetDocument();
    TCFrame* frame = caret && caret->m_line ? caret->m_line->GetFrame() : nullptr;
    if (!frame || !target.caret.Set(doc, frame, caret->m_line, caret->m_index))
        return target;
    const TCTextAtt input = caret->GetInputAttr();
    TCLine* last = ChainLastLine(caret->m_line);
    caret->SetPosition(last, EndIndexOf(last), TCCaret::kText);
    caret->SetInputAttr(input);
    EndParagraph(op);
    TCLine* line = caret->m_line;
    if (!line || !target.start.Set(doc, line->GetFrame(), line, caret->m_index))
        return target;
    caret->SetInputAttr(input);
    target.valid = true;
    return target;
}

// The first frame anchored in the caret's selection; null when none.
TCFrame* FrameAnchoredInSelection(CZelDoc* doc, const TCCaret& caret)
{
    TCLine* line = caret.m_anchorLine;
    if (!doc || !line || !caret.m_line)
        return nullptr;
    for (int index = caret.m_anchorIndex; line; index = 0) {
        const bool last = line == caret.m_line;
        const int end = last ? caret.m_index : line->GetCharCount();
        for (int i = index; line->GetNodes() && i < end && i < line->GetCharCount(); ++i)
            if (const TCCharNode* n = line->GetCharNode(uint16_t(i)); n->kind == 3)
                if (TCFrame* f = doc->FindFrameById(int32_t(n->value)))
                    return f;
        TCLineList* list = line->GetOwner();
        if (last || !list || line == list->GetLast())
            break;
        line = list->GetNext(line);
    }
    return nullptr;
}

// The ids of the frames anchored in the caret's selection, each followed by its group's members,
// in order: a moved copy of the range lists its frames in the same places.
std::vector<int32_t> FrameIdsInSelection(CZelDoc* doc, const TCCaret& caret)
{
    std::vector<int32_t> ids;
    TCLine* line = caret.m_anchorLine;
    if (!doc || !line || !caret.m_line)
        return ids;
    const auto add = [&](auto& self, TCFrame* f, int depth) -> void {
        ids.push_back(f->m_id);
        if (TCFrameList* members = f->GetGroupList(); members && depth < 32)
            for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m))
                self(self, m, depth + 1);
    };
    for (int index = caret.m_anchorIndex; line; index = 0) {
        const bool last = line == caret.m_line;
        const int end = last ? caret.m_index : line->GetCharCount();
        for (int i = index; line->GetNodes() && i < end && i < line->GetCharCount(); ++i)
            if (const TCCharNode* n = line->GetCharNode(uint16_t(i)); n->kind == 3)
                if (TCFrame* f = doc->FindFrameById(int32_t(n->value)))
                    add(add, f, 0);
        TCLineList* list = line->GetOwner();
        if (last || !list || line == list->GetLast())
            break;
        line = list->GetNext(line);
    }
    return ids;
}

// Moves the inserted range to the caret's place; single: the range is one frame, which is
// returned as it stands after the move.
TCFrame* FinishPaste(TCZelOp* op, const PasteTarget& target, TCFrame* single)
{
    TCCaret* caret = CaretOf(op);
    CZelDoc* doc = op->GetDocument();
    TCLine *startLine = nullptr, *dropLine = nullptr;
    int startIndex = 0, dropIndex = 0;
    if (!caret || !target.start.Resolve(doc, startLine, startIndex, false) || !startLine)
        return single;
    TCLine* last = ChainLastLine(startLine);
    const int lastIndex = EndIndexOf(last);
    const bool moved = (last != startLine || lastIndex > startIndex) && target.caret.Resolve(doc, dropLine, dropIndex, false)
                       && dropLine;
    if (moved) {
        // The inserted range leaves the chain's end for the caret's place as a drop would move it.
        caret->SetSelection(startLine, startIndex, last, lastIndex);
        const std::vector<int32_t> made = FrameIdsInSelection(doc, *caret);
        DropPosition().Set(dropLine, dropIndex);
        uint32_t keys = kDropWholeSelection;
        DropSelection(*op, nullptr, keys, 1, nullptr);
        DropPosition().Clear();
        // The drawing elements' ids name the copies the move left in place of what was made.
        if (const std::vector<int32_t> moved = FrameIdsInSelection(doc, *caret); moved.size() == made.size())
            for (auto& [id, frameId] : HtmlInsertion().vmlFrameIds)
                if (const auto at = std::find(made.begin(), made.end(), frameId); at != made.end())
                    frameId = moved[size_t(at - made.begin())];
        // The drop put a copy in place of what it moved: the frame is found again in the range.
        if (single)
            single = FrameAnchoredInSelection(doc, *caret);
    }
    if (!moved && target.caret.Resolve(doc, dropLine, dropIndex, false) && dropLine)
        caret->SetPosition(dropLine, dropIndex, TCCaret::kText);
    else if (caret->m_line)
        caret->SetPosition(caret->m_line, caret->m_index, TCCaret::kText);
    // The paragraph end the paste put before its content is left over as the chain's last line.
    // The line before it may stand in the frame before (the chain runs on over pages).
    TCLine* end = ChainLastLine(caret->m_line ? caret->m_line : startLine);
    TCLineList* list = end ? end->GetOwner() : nullptr;
    TCLine* before = list ? list->GetPrevLine(end) : nullptr;
    if (before && before->GetCharCount() > 0 && end->GetCharCount() == 1 && EndIndexOf(end) == 0 && end != caret->m_line) {
        // The chain's own last mark stays: it takes the place of the one the paste added.
        TCCharNode* added = before->GetCharNode(uint16_t(before->GetCharCount() - 1));
        if (added && added->IsText() && added->TextCode() == 10)
            *added = *end->GetCharNode(0);
        list->RemoveAndDelete(end);
    }
    return single;
}

} // namespace

QString LocalPictureFile(const QString& source, const QString& pageFolder, bool pasting)
{
    QString src = source.trimmed();
    if (src.isEmpty())
        return QString();
    if (src.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        src = QUrl(src).toLocalFile();
    else if (src.contains(QLatin1String("://")) || QUrl(src).scheme().size() > 1)
        return QString(); // web and other addresses are fetched, never read here
    // Drive and UNC paths name no file of this system's own.
    if (src.startsWith(QLatin1String("\\\\")) || (src.size() > 1 && src.at(1) == QLatin1Char(':')))
        return QString();
    if (pageFolder.isEmpty() && QFileInfo(src).isRelative())
        return QString();
    const QString path = QFileInfo(src).isRelative() ? QDir(pageFolder).filePath(src) : src;
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return QString();
    const QString folder = pageFolder.isEmpty() ? QString() : QFileInfo(pageFolder).canonicalFilePath();
    if (!pasting && !folder.isEmpty() && file.startsWith(folder + QLatin1Char('/')))
        return file;
    int& allowed = HtmlInsertion().outsideFilesAllowed;
    if (allowed < 0)
        allowed = fw::Prompt(fw::LoadResourceString(kOutsideFilesQuestion), fw::ProgramCaption(),
                             fw::MB_YESNO | fw::MB_ICONQUESTION | fw::MB_DEFBUTTON2) == fw::IDYES ? 1 : 0;
    return allowed == 1 ? file : QString();
}

QString HtmlPageLocalFile(CZelDoc* doc, const QString& source, bool pasting)
{
    QString base;
    int kind = 0;
    if (doc)
        doc->GetBaseLocation(base, kind);
    // A page read from the web names no file of this system.
    if (base.contains(QLatin1String("://")) && !base.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return QString();
    return LocalPictureFile(source, PageFolder(doc), pasting);
}

void DropTrailingEmptyParagraph(TCFrame* frame)
{
    TCLineList* list = frame ? frame->GetLineList() : nullptr;
    TCLine* end = list ? list->GetLast() : nullptr;
    TCLine* before = end && end != list->GetFirst() ? list->GetPrev(end) : nullptr;
    if (!before || before->GetCharCount() < 1 || end->GetCharCount() != 1 || !end->GetNodes())
        return;
    const TCCharNode* only = end->GetCharNode(0);
    TCCharNode* mark = before->GetCharNode(uint16_t(before->GetCharCount() - 1));
    if (!only || !only->IsText() || only->TextCode() != 10 || !mark || !mark->IsText() || mark->TextCode() != 10)
        return;
    // The frame's own last mark takes the place of the one the content ended with.
    *mark = *only;
    list->RemoveAndDelete(end);
}

bool IsLinkableAddress(const QString& address)
{
    const QString a = address.trimmed();
    for (const char* scheme : {"javascript:", "vbscript:", "data:"})
        if (a.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return false;
    return true;
}

void ConvertChildren(CHtmlElement* element, TCZelOp* op, TCFrame* frame)
{
    if (!element || !op || !CaretOf(op))
        return;
    Converter(op).Run(element, frame);
}

// The page's colour and picture become the document's background. A web picture is the copy the
// picture scan fetched; a local one is read under the page's file rule. A picture that cannot be
// had leaves the colour alone to show.
static void ApplyPageBackground(CZelDoc* doc, const CHtmlDocumentElement& root)
{
    const bool coloured = root.bgColor >= 0 && (uint32_t(root.bgColor) & 0xFFFFFF) != 0xFFFFFF;
    if (!doc || root.context || (!coloured && root.background.trimmed().isEmpty()))
        return;
    const uint32_t colour = root.bgColor >= 0 ? uint32_t(root.bgColor) : 0xFFFFFFFFu;
    QString path;
    if (const QString source = root.background.trimmed(); !source.isEmpty()) {
        QString address;
        const int kind = ResolvePictureUrl(doc, source, address);
        if (kind == 1)
            path = FetchedCopy(doc, address);
        else if (kind == 0)
            path = HtmlPageLocalFile(doc, source, false);
    }
    if (path.isEmpty() || !doc->SetBackgroundImage(path, colour, 0))
        doc->SetBackgroundImage(QString(), colour, 0);
    else if (coloured)
        doc->m_backgroundColor = colour;
}

// The body's margins (pixels) become the web page's: left and right from leftmargin, top and
// bottom from topmargin, 15 twips a pixel. Only the page the web layout shows takes them: the
// printed pages keep the setup they were given for paper.
static void ApplyPageMargins(TCZelOp* op, CZelDoc* doc, const CHtmlDocumentElement& root)
{
    if (!(doc->m_flags & CZelDoc::kWebLayout) || !doc->GetWebPages())
        return;
    TCPage* page = doc->GetWebPages()->GetAt(0);
    TCPagination pagination;
    TCPaperSize paper;
    TCPageLayout first, second;
    if (!page || !op->GetPageSetupOf(page, &pagination, &paper, &first, &second))
        return;
    // The web page's width follows the window later, so the margins are not held to its width now.
    const int32_t across = std::clamp(root.leftMargin, 0, 1000) * 15;
    const int32_t down = std::clamp(root.topMargin, 0, 1000) * 15;
    const TCPageLayout& now = page->m_layout;
    if (now.m_left == across && now.m_right == across && now.m_top == down && now.m_bottom == down)
        return;
    const TRect sheet{0, 0, paper.m_width, paper.m_height};
    for (TCPageLayout* layout : {&first, &second}) {
        layout->m_left = layout->m_right = uint16_t(across);
        layout->m_top = layout->m_bottom = uint16_t(down);
        layout->Recalculate(0, &sheet, -1, -1, false);
    }
    // Like the rest of the insertion, the page's own margins leave the modified mark as it was.
    const bool modified = doc->IsModified();
    op->ApplyPageSetupFrom(false, page, paper, pagination, first, second);
    doc->SetModifiedMark(modified);
}

// The places and sizes the conversion could give only relative to the laid-out text, once that
// text has been composed, for what was inserted from `from` to the end of its chain. The frame
// the content went into stands its full height for the while, so nothing flows on to new pages
// before the fix-ups have sized what it holds.
static void SettleImportedLayout(TCZelOp* op, const TCPositionKey& from)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCLine* line = nullptr;
    int index = 0;
    if (!doc || !from.Resolve(doc, line, index, false) || !line || !line->GetFrame()) {
        ImportedLayoutRequests().Clear();
        return;
    }
    TCFrame* basis = line->GetFrame();
    ReflowLines(doc, line, nullptr, 0);
    ResolveImportedPositions(doc, nullptr);
    const int32_t bottom = basis->m_rect.bottom;
    const int32_t tallest = 10 * std::max(HtmlInsertion().sizeLimit, 100000);
    const bool stretch = basis->m_type == TCFrame::kBodyText && basis->m_rect.Height() < tallest;
    if (stretch)
        basis->m_rect.bottom = basis->m_rect.top + tallest;
    if (from.Resolve(doc, line, index, false) && line)
        ApplyImportedLayout(doc, op, basis, line, nullptr);
    if (stretch)
        basis->m_rect.bottom = bottom;
    ImportedLayoutRequests().Clear();
}

bool InsertIntoCaretFrame(CHtmlDocumentElement* root, TCZelOp* op)
{
    TCCaret* caret = CaretOf(op);
    TCFrame* frame = caret && caret->m_line ? caret->m_line->GetFrame() : nullptr;
    if (!frame)
        return false;
    HtmlInsertion().inserting = true;
    HtmlInsertion().sizeLimit = 100000;
    HtmlInsertion().secondSizeLimit = 100000;
    TCTextAtt att = caret->GetInputAttr();
    att.SetStyle(uint16_t(att.GetStyle() & ~(TCTextAtt::kStyleBold | TCTextAtt::kStyleItalic
                                             | TCTextAtt::kStyleUnderline | TCTextAtt::kStyleStrikeOut)));
    caret->SetInputAttr(att);
    ConvertChildren(root, op, frame);
    HtmlInsertion().inserting = false;
    return true;
}

// The first table of the tree, depth first.
static CHtmlElement* FirstTableOf(CHtmlElement* element, int depth = 0)
{
    if (!element || depth > 10000)
        return nullptr;
    if (element->kind == HEK_TABLE)
        return element;
    for (int i = 0; i < element->GetChildCount(); ++i)
        if (CHtmlElement* found = FirstTableOf(element->GetChild(i), depth + 1))
            return found;
    return nullptr;
}

bool PasteHtmlTableIntoCells(CHtmlDocumentElement* root, TCZelOp* op, const std::vector<std::vector<TCFrame*>>& block)
{
    TCCaret* caret = CaretOf(op);
    if (!root || !op || !op->GetDocument() || !caret || block.empty())
        return false;
    root->SetParentLinks();
    CHtmlElement* table = FirstTableOf(root);
    std::vector<std::vector<CHtmlElement*>> rows;
    for (int i = 0; table && i < table->GetChildCount(); ++i) {
        CHtmlElement* row = table->GetChild(i);
        if (row->kind != HEK_ROW)
            continue;
        std::vector<CHtmlElement*> cells;
        for (int j = 0; j < row->GetChildCount(); ++j)
            if (row->GetChild(j)->kind == HEK_CELL)
                cells.push_back(row->GetChild(j));
        if (!cells.empty())
            rows.push_back(std::move(cells));
    }
    if (rows.empty())
        return false;
    InsertionFlagsScope flags;
    HtmlInsertionState& state = HtmlInsertion();
    state.currentTree = root;
    state.importing = true;
    state.inserting = true;
    state.sizeLimit = 100000;
    state.secondSizeLimit = 100000;
    state.vmlFrameIds.clear();
    // Row by row of the block the table's rows come round again, and within a row its cells.
    for (size_t r = 0; r < block.size(); ++r) {
        const std::vector<CHtmlElement*>& from = rows[r % rows.size()];
        for (size_t c = 0; c < block[r].size(); ++c) {
            TCFrame* cellFrame = block[r][c];
            TCLine* first = cellFrame ? cellFrame->GetFirstLine() : nullptr;
            if (!first)
                continue;
            caret->SetPosition(first, 0, TCCaret::kText);
            const TCTextAtt outside = caret->GetInputAttr();
            ConvertChildren(from[c % from.size()], op, cellFrame);
            PlaceCaretAtFrameEnd(op->GetDocument(), cellFrame);
            caret->SetInputAttr(outside);
            ReflowFrame(op->GetDocument(), cellFrame);
            // The cell holds only what was pasted: its fix-ups take the whole cell.
            ResolveImportedPositions(op->GetDocument(), cellFrame);
            ApplyImportedLayout(op->GetDocument(), op, cellFrame, nullptr, nullptr);
            ImportedLayoutRequests().Clear();
        }
    }
    state.importing = false;
    return true;
}

bool InsertHtmlTree(CHtmlDocumentElement* root, TCZelOp* op, bool plainOptions, bool keepPageSetup)
{
    (void)plainOptions;
    if (!root || !op || !op->GetDocument())
        return false;
    root->SetParentLinks();
    if (root->inserted)
        return false;
    InsertionFlagsScope flags;
    HtmlInsertionState& state = HtmlInsertion();
    state.currentTree = root;
    state.importing = true;
    state.vmlFrameIds.clear();
    CZelDoc* doc = op->GetDocument();
    if (!keepPageSetup && !HtmlReaderState().pasteMode)
        ApplyPageMargins(op, doc, *root);

    // The default style, made once per document and reused after.
    const QString styleName = QString::fromUtf16(kHtmlDefaultStyleName);
    TCStyleAttArray* styles = doc->GetStyleAttArray();
    const bool existed = styles && styles->FindByName(styleName);
    uint16_t textIndex = 0, paraIndex = 0;
    state.defaultStyleId = doc->FindOrAddStyle(styleName, &textIndex, &paraIndex);
    TCStyleAtt* style = styles ? styles->FindByName(styleName) : nullptr;
    if (style && !existed) {
        if (!state.defaultFontName.isEmpty()) {
            const uint16_t face = FontIndex(doc, state.defaultFontName);
            style->m_textAtt.SetHangulFace(face);
            style->m_textAtt.SetLatinFace(face);
            style->m_hangulFace = style->m_latinFace = state.defaultFontName;
        }
        SetSize(style->m_textAtt, state.defaultFontSize * 20);
        if (root->textColor >= 0)
            style->m_textAtt.SetTextColor(uint32_t(root->textColor));
        style->m_para.att.SetLineSpacingMode(state.defaultLineSpacing ? state.defaultLineSpacingMode : 1);
        style->m_para.att.SetLineSpacingValue(state.defaultLineSpacing ? state.defaultLineSpacing : 120);
        style->m_textMask |= 0x2000F;
        style->m_para.mask |= 0x4008;
    }

    TCCaret* caret = op->GetCaret();
    if (!caret)
        return false;
    if (!caret->m_line) {
        TCLine* first = doc->GetFirstBodyLine();
        if (!first)
            return false;
        caret->SetPosition(first, 0, TCCaret::kText);
    }
    if (caret->m_mode == TCCaret::kBlock)
        caret->DeleteSelectionContent(0, 1);
    if (!caret->m_line)
        return false;
    caret->SetPosition(caret->m_line, caret->m_index, TCCaret::kText);
    // Outside a paste the caret takes the default style's characters.
    if (!HtmlReaderState().pasteMode && style) {
        TCTextAtt att = caret->GetInputAttr();
        if (style->m_textMask & kAttrFontFace) {
            att.SetHangulFace(style->m_textAtt.GetHangulFace());
            att.SetLatinFace(style->m_textAtt.GetLatinFace());
        }
        if (style->m_textMask & kAttrSize) {
            att.SetHangulSize(style->m_textAtt.GetHangulSize());
            att.SetLatinSize(style->m_textAtt.GetLatinSize());
        }
        if (root->textColor >= 0)
            att.SetTextColor(uint32_t(root->textColor));
        caret->SetInputAttr(att);
    }
    if (!HtmlReaderState().pasteMode)
        ApplyPageBackground(doc, *root);
    // A paste goes in at the end of the caret's text chain, behind a paragraph end of its own,
    // and is then moved to the caret as one dropped range.
    PasteTarget paste;
    if (HtmlReaderState().pasteMode)
        paste = PreparePaste(op);
    // A paste's drawings are placed from the line it goes to, not from the chain's end where
    // its content is made first.
    TCLine* pasteLine = nullptr;
    int pasteIndex = 0;
    if (paste.valid && paste.caret.Resolve(doc, pasteLine, pasteIndex, false) && pasteLine && pasteLine->GetFrame()) {
        state.hasShapeOrigin = true;
        state.shapeOriginX = pasteLine->GetFrame()->m_rect.left;
        state.shapeOriginY = pasteLine->GetFrame()->m_rect.top + std::max(0, pasteLine->GetY() - pasteLine->GetAscent());
    }
    // Where the inserted content starts: the paste's place at the chain's end, else the caret.
    TCPositionKey from = paste.valid ? paste.start : TCPositionKey();
    if (!paste.valid && caret->m_line)
        from.Set(doc, caret->m_line->GetFrame(), caret->m_line, caret->m_index);
    ImportedLayoutRequests().Clear();
    const bool ok = InsertIntoCaretFrame(root, op);
    state.hasShapeOrigin = false;
    root->inserted = 1;
    state.pastedFrame = nullptr;
    // Before a paste moves to the caret, so that only what this insertion made is touched.
    SettleImportedLayout(op, from);
    if (paste.valid)
        state.pastedFrame = FinishPaste(op, paste, root->FindSingleFrame());
    // The rules' styles served this page only.
    DeleteRuleStyles(op, *root);
    state.importing = false;
    // Everything inserted is laid out again from the body's first line, then the pages placed;
    // laying out a line puts the tables floating at a side of it where it stands.
    if (TCLine* first = doc->GetFirstBodyLine()) {
        TCLine* last = first;
        for (TCLine* l = first; l; l = l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr) {
            l->SetFlagByte(2, uint8_t(l->GetFlagByte(2) | 0x01));
            last = l;
        }
        ReflowLines(doc, first, last, 0);
    }
    doc->RelayoutAllPages(false);
    return ok;
}
