/*
 * Turns a page's text, fed one character at a time, into start tags, end tags, raw blocks,
 * characters and references for a tree builder. PutChar passes a character to the markup state
 * machine, or to a second one while the content of a script or similar element is read. Names,
 * values and raw text collect in one shared buffer; attribute values move into slots that go out
 * with the start tag and are then cleared. A stack of open elements decides which ends are
 * implied, accepted or ignored. The reading position must already stand past the character passed
 * in, and both machines may move it.
 */
#include "interchange/htmltokenizer.h"

#include "interchange/htmlcharcodes.h"

using namespace html;

namespace {

// ASCII letters and digits; states that accept ':', '.' or '#' as well test for them on their own.
bool IsNameChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
// Takes in the control characters and zero besides space, tab and line ends, so they end an
// attribute name or an unquoted value just as a space does.
bool IsBlank(char16_t c) { return c <= 0x20; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// After the start tag of one of these, the content up to the end tag is collected as text by
// HandleRaw instead of being read as markup.
bool IsRawWithContent(int tag)
{
    return tag == kTagApplet || tag == kTagIframe || tag == kTagMap || tag == kTagObject || tag == kTagScript;
}
// Embed is raw but has no content to collect, so reading returns to text after its '>'. Raw tags
// outside this group are containers: their start and end go to the builder as separate raw tags,
// and what lies between is read as markup.
bool IsRawFirstGroup(int tag) { return IsRawWithContent(tag) || tag == kTagEmbed; }

// The conditional comments word processors write.
enum ConditionClass { kKept, kEnd, kFalse, kOther };

// Compares the whole text between '[' and ']', ignoring case but not spacing: "IF !vml" gives
// kFalse, while the same words with two blanks give kOther and are passed over like a plain
// comment.
ConditionClass Classify(const QString& c)
{
    for (const char* k : {"if gte vml 1", "if !supportEmptyParas", "if !supportLists"})
        if (c.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return kKept;
    if (c.compare(QLatin1String("endif"), Qt::CaseInsensitive) == 0)
        return kEnd;
    for (const char* k : {"if !vml", "if !mso", "if gte mso 9", "if !mso & !vml"})
        if (c.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return kFalse;
    return kOther;
}

} // namespace

// One list of stack positions per tag number lets a tag number index m_positions directly. The
// builder is called without a null test, so it must exist while characters are fed.
CHtmlTokenizer::CHtmlTokenizer(CHtmlTreeBuilder* builder) : m_builder(builder), m_positions(size_t(kTagCount)) {}

CHtmlTokenizer::~CHtmlTokenizer() = default;

// Values and their stored marks have to go together: with a mark left set, StoreValue would take
// the next tag's attribute for a repeat and drop its value.
void CHtmlTokenizer::ReleaseAttributeValues()
{
    m_values.Clear();
    for (bool& b : m_valueStored)
        b = false;
    for (bool& b : m_coreStored)
        b = false;
}

// -1 in both slots means that no known attribute is waiting for a value. StoreValue then drops the
// text, which is how values of unknown attributes disappear.
void CHtmlTokenizer::ResetSlots()
{
    m_tagSlot = -1;
    m_coreSlot = -1;
}

void CHtmlTokenizer::ClearFlags()
{
    ReleaseAttributeValues();
}

// Returns false and leaves out untouched for an unknown name. The info carries two numbers, the
// tag to act on and the tag as written; they differ for a span that is handled as a div because
// the builder's open element is neither a table nor a row.
bool CHtmlTokenizer::LookUpTag(const QString& name, CHtmlTagInfo& out) const
{
    const int tag = FindTagNumber(name);
    if (tag < 0)
        return false;
    int used = tag;
    if (tag == kTagSpan) {
        const CHtmlElement* inner = m_builder->GetOpenElement();
        if (inner && inner->kind != HEK_TABLE && inner->kind != HEK_ROW)
            used = kTagDiv;
    }
    out = CHtmlTagInfo(used, tag);
    return true;
}

// Looks among the tag's own attributes first and then among the core ones, so at most one slot is
// set. Presence is recorded here, before a value is seen, so that a bare name such as nowrap
// counts too.
void CHtmlTokenizer::LookUpAttribute()
{
    ResetSlots();
    const QString& name = m_buffer.Text();
    const int own = FindTagAttribute(m_tag.tagUsed, name);
    if (own >= 0) {
        m_values.flags[own] = true;
        m_tagSlot = own;
        return;
    }
    const int core = FindNameSorted(name, HtmlCoreAttributes());
    if (core >= 0) {
        m_values.common.present[core] = true;
        m_coreSlot = core;
    }
}

void CHtmlTokenizer::StoreValue()
{
    // The first occurrence of an attribute wins.
    if (m_tagSlot >= 0 && !m_valueStored[m_tagSlot]) {
        // An empty quoted value is stored and marked as well, so a later repeat cannot replace it.
        // A first occurrence without '=' sets no mark, and a repeat with a value still fills the
        // slot.
        m_values.values[m_tagSlot] = m_buffer.GetText();
        m_valueStored[m_tagSlot] = true;
    } else if (m_coreSlot >= 0 && !m_coreStored[m_coreSlot]) {
        m_values.common.values[m_coreSlot] = m_buffer.GetText();
        m_coreStored[m_coreSlot] = true;
    }
    ResetSlots();
}

// Positions are added in stack order, so the last one belongs to the innermost open element of
// that tag. -1 stands for none open and compares below real positions, which the callers'
// comparisons rely on.
int CHtmlTokenizer::LastPosition(int tag) const
{
    if (tag < 0 || tag >= kTagCount)
        return -1;
    const std::vector<int>& p = m_positions[size_t(tag)];
    return p.empty() ? -1 : p.back();
}

void CHtmlTokenizer::Push(const CHtmlTagInfo& info)
{
    // The size before the push is the index the new node gets. The two containers must change
    // together, here and wherever a node is removed.
    m_positions[size_t(info.tagUsed)].push_back(int(m_stack.size()));
    m_stack.push_back({info, false});
}

// Ends the innermost element. The stack must not be empty, and the node is off it before the
// builder hears of the end. With handOverStyle and a text, captured style content replaces the
// builder's pending text first, so that it is in place when the tag ends.
void CHtmlTokenizer::PopTop(TCZelOp* op, const QString* text, bool handOverStyle)
{
    Node node = std::move(m_stack.back());
    m_stack.pop_back();
    m_positions[size_t(node.info.tagUsed)].pop_back();
    if (handOverStyle && m_styleCapture && text) {
        QString captured;
        // Start 0 means that nothing was captured and gives an empty text. Both ends are
        // inclusive: for a style tag at the start of the page with content "ab", start is 7 and
        // end is 8, so two characters are taken from 7.
        if (m_captureStart > 0 && m_captureEnd >= m_captureStart && m_captureEnd < text->size())
            captured = text->mid(m_captureStart, m_captureEnd - m_captureStart + 1);
        m_builder->ReplacePendingText(captured);
        m_captureStart = m_captureEnd = 0;
        m_styleCapture = false;
    }
    if (node.info.tagUsed == kTagStyle)
        m_styleMode = false;
    m_builder->EndTag(op, node.info.tagUsed);
}

// Handles an end tag, written or implied by a slash before '>'. Tags that never go on the stack
// are passed straight to the builder or ignored; for the others the stack decides how much is
// closed.
void CHtmlTokenizer::EndElement(TCZelOp* op, const CHtmlTagInfo& e, const QString* text)
{
    if (e.tagUsed == kTagTbody)
        return;
    switch (e.contentClass) {
    case kEmpty:
        return;
    case kPassEnd: case kRaw: case kInline:
        if (e.tagUsed == kTagStyle)
            m_styleMode = false;
        m_builder->EndTag(op, e.tagUsed);
        return;
    default:
        break;
    }
    // The walk down the stack stops at the nearest node of E's name, at a table for a cell or
    // row, and gives up at a row for anything but a table; the nearest of those decides.
    const int match = LastPosition(e.tagUsed);
    const bool cellOrRow = e.tagUsed == kTagTd || e.tagUsed == kTagTr;
    const int boundary = cellOrRow ? LastPosition(kTagTable) : -1;
    const int giveUp = e.tagUsed != kTagTable ? LastPosition(kTagTr) : -1;
    // With table 0, tr 1, td 2, table 3, p 4 open, the end of a td finds match 2, boundary 3 and
    // giveUp 1. The stop is 3, so the p ends and the outer cell stays open. With b 0, table 1, tr
    // 2 open, the end of b finds giveUp 2 above its match and is ignored.
    const int stop = std::max({match, boundary, giveUp});
    if (stop < 0)
        return;
    if (stop != match && stop != boundary)
        return; // a row came first
    if (stop == match)
        m_stack[size_t(stop)].matched = true;
    // Elements opened inside the one being ended are closed innermost first, without handing over
    // style text.
    while (int(m_stack.size()) - 1 > stop)
        PopTop(op, text, false);
    // After a stop at a table boundary nothing is marked, so the table itself stays open.
    while (!m_stack.empty() && m_stack.back().matched)
        PopTop(op, text, true);
}

// Completes the tag in m_tag: ends the elements it implies, reports it to the builder with the
// collected values, and puts it on the stack if it waits for an end tag. rawEnd marks the end tag
// of a raw container, which implies no ends.
void CHtmlTokenizer::StartElement(TCZelOp* op, bool rawEnd)
{
    const int n = m_tag.tagUsed;
    if (n == kTagTbody) {
        ClearFlags();
        return;
    }
    // Implied ends.
    for (;;) {
        if (m_stack.empty())
            break;
        if (n == kTagTr && !rawEnd) {
            const int tr = LastPosition(kTagTr);
            const int table = LastPosition(kTagTable);
            // The innermost row is inside the innermost table. With table 0, tr 1, td 2, p 3 open,
            // a new row pops down to size 1: paragraph, cell and old row end, and the table
            // remains.
            if (tr > table) {
                while (int(m_stack.size()) > tr)
                    PopTop(op, nullptr, false);
                break;
            }
            // A row with neither a row nor a table open ends everything. When a table is open
            // without a row of its own, the tests below decide, so the rows around a nested table
            // are left alone.
            if (tr < 0 && table < 0) {
                while (!m_stack.empty())
                    PopTop(op, nullptr, false);
                break;
            }
        }
        // The top is tested again after each pop. A new row over table 0, td 1 ends the cell and
        // then stops at the table. A tag without a case below shields whatever lies under it.
        const int t = m_stack.back().info.tagUsed;
        bool ends = false;
        if (!rawEnd) {
            switch (t) {
            case kTagDd: case kTagDt: ends = n == kTagDl || n == kTagDt || n == kTagDd; break;
            case kTagTable: case kTagHtmlTable: ends = n == kTagTable || n == kTagHtmlTable; break;
            case kTagLi: ends = n == kTagLi || n == kTagUl || n == kTagOl; break;
            case kTagP: ends = n == kTagP || n == kTagLi || n == kTagDt || n == kTagDd; break;
            case kTagTd: ends = n == kTagTd || n == kTagTr; break;
            case kTagTh: ends = n == kTagTh || n == kTagTr; break;
            case kTagTr: ends = n == kTagTr; break;
            // An option ends at the next one, as pages write them without end tags.
            case kTagOption: ends = n == kTagOption; break;
            default: break;
            }
        }
        if (!ends)
            break;
        PopTop(op, nullptr, false);
    }
    if (m_tag.contentClass == kRaw) {
        const bool container = !IsRawFirstGroup(n);
        // The buffer holds the tag's attribute text as written, so the raw states may reset it
        // only after this call.
        m_builder->RawTag(op, n, m_buffer.GetText(), container, container && rawEnd, m_values);
    } else {
        m_builder->StartTag(op, n, m_tag.tagAsWritten, m_values);
    }
    // The builder has received the values by now; they must not carry over into the next tag.
    ClearFlags();
    if (n == kTagStyle)
        m_styleMode = true;
    // The other classes stay off the stack, which is why EndElement treats them without looking
    // for a match.
    if (m_tag.contentClass == kLiteral || m_tag.contentClass == kOrdinary)
        Push(m_tag);
}

void CHtmlTokenizer::SendText(const QString& s)
{
    for (const QChar c : s)
        m_builder->AddChar(c.unicode());
}

// Replaces the reference that starts at m_valueMark, where the '&' sits, by its character. For
// "a&amp" the mark is 1: the buffer is cut back to "a" and gets the ampersand. On false the buffer
// is unchanged, and the reference stays in the value as written.
bool CHtmlTokenizer::ResolveValueReference()
{
    const QString& t = m_buffer.Text();
    const qsizetype nameStart = m_valueMark + 1;
    const qsizetype length = t.size() - nameStart;
    if (length <= 0 || length > 254)
        return false;
    const QStringView name = QStringView(t).sliced(nameStart);
    if (name[0] == u'#') {
        // A character reference: decimal, or hexadecimal after an x.
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const QStringView digits = name.sliced(hex ? 2 : 1);
        bool ok = false;
        // Limiting the digits to eight keeps the number within 32 bits in either base. An empty,
        // longer or badly formed number leaves ok false.
        const uint code = digits.isEmpty() || digits.size() > 8 ? 0 : digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok || code == 0)
            return false;
        m_buffer.Truncate(m_valueMark);
        // Numbers beyond Unicode and lone surrogates become the replacement character, so no
        // broken UTF-16 gets into the value.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            m_buffer.AppendChar(u'\uFFFD');
        } else if (code > 0xFFFF) {
            // A character above 0xFFFF takes two units: 0x1F600 less 0x10000 is 0xF600, which
            // gives 0xD83D and 0xDE00.
            m_buffer.AppendChar(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            m_buffer.AppendChar(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            m_buffer.AppendChar(char16_t(code));
        }
        return true;
    }
    const int row = FindEntity(name);
    if (row < 0)
        return false;
    m_buffer.Truncate(m_valueMark);
    m_buffer.AppendChar(EntityChar(row));
    return true;
}

// Takes one character, the one just before m_pos in text. The handlers look ahead from m_pos and
// may move it, so the feeding loop has to go on from m_pos rather than from a counter of its own.
// The result is always true.
bool CHtmlTokenizer::PutChar(TCZelOp* op, char16_t ch, const QString& text)
{
    if (m_state == kRawContent)
        HandleRaw(op, ch, text);
    else
        Handle(op, ch, text);
    return true;
}

// Runs one character through the markup states. A branch that changes the state without using the
// character up sets again, and the same character goes through the new state at once.
void CHtmlTokenizer::Handle(TCZelOp* op, char16_t ch, const QString& text)
{
    char16_t prevOverride = 0;
    bool again = true;
    while (again) {
        again = false;
        switch (m_state) {
        case kText:
            // Inside a literal element an ampersand is ordinary text. In style content a '<'
            // counts as markup only when "/style" follows, so other angle brackets stay in the
            // style text.
            if (ch == u'&' && (m_stack.empty() || m_stack.back().info.contentClass != kLiteral)) {
                m_buffer.Reset();
                m_state = kEntityStart;
            } else if (ch == u'<' && (!m_styleMode
                                      || (m_pos + 6 <= text.size()
                                          && QStringView(text).sliced(m_pos, 6).compare(QLatin1String("/style"),
                                                                                        Qt::CaseInsensitive) == 0))) {
                m_buffer.Reset();
                m_state = !m_styleMode && !m_stack.empty() && m_stack.back().info.contentClass == kLiteral
                              ? kLiteralTag
                              : kTagOpen;
            } else if (m_styleCapture) {
                // Style text does not go to the builder character by character; its bounds are
                // noted and PopTop hands it over whole. Leading tabs and line ends are left out,
                // and 0 serves as "not found yet".
                if (m_captureStart == 0 && ch != u'\t' && ch != u'\r' && ch != u'\n')
                    m_captureStart = m_pos - 1;
            } else {
                m_builder->AddChar(ch);
            }
            break;
        case kLiteralTag:
            if (ch == u'<') {
                // A new '<' starts the name over. In a literal element with the content "a <b> c",
                // the "b" does not match and " c" is collected after it, but the '<' of the real
                // end tag clears both.
                m_buffer.Reset();
            } else if (ch == u'>') {
                if (!m_stack.empty() && m_buffer.Text().compare(m_stack.back().info.name, Qt::CaseInsensitive) == 0) {
                    const CHtmlTagInfo top = m_stack.back().info;
                    EndElement(op, top, &text);
                    m_buffer.Reset();
                    ResetSlots();
                    m_state = kText;
                }
            } else if (ch == u'!') {
                m_buffer.AppendChar(ch);
                if (m_prev == u'<')
                    m_state = kComment;
            } else if (ch != u'/') {
                // The slash is left out, so the buffer can be compared directly with the name of
                // the open element.
                m_buffer.AppendChar(ch);
            }
            break;
        case kTagOpen:
            if (IsNameChar(ch) || ch == u'.' || ch == u':') {
                m_buffer.AppendChar(ch);
            } else if (ch == u'!') {
                m_state = kMarkupDecl;
            } else if (ch == u'/' && m_buffer.GetLength() == 0 && m_prev == u'<') {
                m_state = kEndTagName;
                if (m_styleCapture && m_captureEnd == 0)
                    m_captureEnd = m_pos - 3;
            } else {
                // The name is complete: ch is the first character that cannot belong to it.
                CHtmlTagInfo info;
                if (LookUpTag(m_buffer.Text(), info)) {
                    m_tag = info;
                    if (m_tag.tagUsed == kTagStyle) {
                        m_styleCapture = true;
                        m_captureStart = m_captureEnd = 0;
                    }
                    if (m_tag.contentClass == kRaw) {
                        // Stepping back makes the character arrive again through PutChar. That way
                        // a '>' straight after the name ends the raw tag, and a blank becomes part
                        // of its attribute text.
                        --m_pos; // fed again in RAW_START_TAG
                        m_buffer.Reset();
                        m_rawSub = 0;
                        m_state = kRawStartTag;
                        break;
                    }
                    ClearFlags();
                    m_buffer.Reset();
                    ResetSlots();
                    if (ch == u'>') {
                        StartElement(op, false);
                        m_state = kText;
                    } else {
                        m_state = kBeforeAttr;
                        // <br/> ends as well as starts, as <br /> does.
                        again = ch == u'/';
                    }
                } else if ((m_buffer.GetLength() && IsAsciiLetter(m_buffer.GetAt(0)))
                           || (!m_buffer.GetLength() && (ch == u'?' || ch == u'%'))) {
                    // An unknown tag, or one opening with '?' or '%', is dropped up to its '>';
                    // the text around it is kept.
                    m_state = ch == u'>' ? kText : kSkipToGt;
                } else {
                    // What follows cannot be a tag, so the '<' was text. In "1 <2>" the builder
                    // gets '<', "2" and '>' as characters.
                    m_builder->AddChar(u'<');
                    SendText(m_buffer.Text());
                    m_builder->AddChar(ch);
                    m_buffer.Reset();
                    m_state = kText;
                }
            }
            break;
        case kBeforeAttr:
            if (IsBlank(ch)) {
                break;
            } else if (ch == u'>') {
                StartElement(op, false);
                m_state = kText;
            } else if (ch == u'/' && m_pos < text.size() && text[m_pos] == QLatin1Char('>')) {
                const CHtmlTagInfo tag = m_tag;
                StartElement(op, false);
                m_builder->EndTag(op, tag.tagUsed);
                // The element is ended already: it stays off the stack.
                if ((tag.contentClass == kLiteral || tag.contentClass == kOrdinary) && !m_stack.empty()
                    && m_stack.back().info.tagUsed == tag.tagUsed) {
                    // Removed by hand because PopTop would send the builder a second end. The test
                    // of the top is needed as StartElement does not push in every case.
                    m_positions[size_t(tag.tagUsed)].pop_back();
                    m_stack.pop_back();
                }
                if (tag.tagUsed == kTagStyle) {
                    m_styleMode = false;
                    m_styleCapture = false;
                    m_captureStart = m_captureEnd = 0;
                }
                // The '>' was seen by looking ahead and is consumed here; prevOverride then
                // records it as the previous character in place of the slash.
                ++m_pos;
                m_buffer.Reset();
                m_state = kText;
                prevOverride = u'>';
            } else {
                m_buffer.AppendChar(ch);
                m_state = kAttrName;
            }
            break;
        case kAttrName:
            if (IsBlank(ch) || ch == u'=' || ch == u'>'
                || (ch == u'/' && m_pos < text.size() && text[m_pos] == QLatin1Char('>'))) {
                // The lookup reads the name from the buffer and has to come before the reset. A
                // slash that is not followed by '>' stays part of the name.
                LookUpAttribute();
                m_buffer.Reset();
                if (ch == u'>') {
                    StartElement(op, false);
                    m_state = kText;
                } else if (ch == u'=') {
                    m_state = kBeforeValue;
                } else if (ch == u'/') {
                    m_state = kBeforeAttr;
                    again = true;
                } else {
                    m_state = kAfterAttrName;
                }
            } else {
                m_buffer.AppendChar(ch);
            }
            break;
        case kAfterAttrName:
            if (IsBlank(ch)) {
                break;
            } else if (ch == u'>') {
                StartElement(op, false);
                m_state = kText;
            } else if (ch == u'=') {
                m_state = kBeforeValue;
            } else if (ch == u'/' && m_pos < text.size() && text[m_pos] == QLatin1Char('>')) {
                ResetSlots();
                m_state = kBeforeAttr;
                again = true;
            } else {
                // The earlier name had no value. Its slot is given up so that the next value
                // cannot land there, while its presence stays recorded.
                ResetSlots();
                m_buffer.AppendChar(ch);
                m_state = kAttrName;
            }
            break;
        case kBeforeValue:
            if (IsBlank(ch)) {
                break;
            } else if (ch == u'>') {
                StartElement(op, false);
                m_state = kText;
            } else if (ch == u'\'') {
                m_state = kSingleQuoted;
            } else if (ch == u'"') {
                m_state = kDoubleQuoted;
            } else if (ch == u'&') {
                // The mark is taken before the '&' is added, so cutting the buffer back to it
                // removes the whole reference.
                m_valueMark = m_buffer.GetLength();
                m_buffer.AppendChar(ch);
                m_returnState = kUnquotedValue;
                m_state = kValueEntity;
            } else {
                m_buffer.AppendChar(ch);
                m_state = kUnquotedValue;
            }
            break;
        case kUnquotedValue:
            if (IsBlank(ch)) {
                StoreValue();
                m_buffer.Reset();
                m_state = kBeforeAttr;
            } else if (ch == u'>') {
                // In an unquoted value the slash before '>' has already been collected, so it is
                // taken off again. The element then ends at once, except for an a element, which
                // stays open for the text that follows.
                const bool selfClosing = m_prev == u'/';
                if (selfClosing)
                    m_buffer.Truncate(m_buffer.GetLength() - 1);
                // The value must be in its slot before StartElement hands the slots to the
                // builder.
                StoreValue();
                m_buffer.Reset();
                const CHtmlTagInfo tag = m_tag;
                StartElement(op, false);
                if (selfClosing && tag.tagUsed != kTagA)
                    EndElement(op, tag, &text);
                m_state = kText;
            } else if (ch == u'&') {
                m_valueMark = m_buffer.GetLength();
                m_buffer.AppendChar(ch);
                m_returnState = kUnquotedValue;
                m_state = kValueEntity;
            } else {
                m_buffer.AppendChar(ch);
            }
            break;
        case kEntityStart:
            if (ch == u'#') {
                m_state = kCharRef;
            } else {
                // The character after '&' already belongs to the name, or shows that there is
                // none, so it is read again as a name.
                m_state = kEntityName;
                again = true;
            }
            break;
        case kCharRef:
            if (IsNameChar(ch)) {
                m_buffer.AppendChar(ch);
            } else {
                // Decimal, and hexadecimal after an x.
                const QString& t = m_buffer.Text();
                const bool hex = !t.isEmpty() && (t[0] == QLatin1Char('x') || t[0] == QLatin1Char('X'));
                uint32_t code = 0;
                for (qsizetype i = hex ? 1 : 0; i < t.size(); ++i) {
                    const char16_t c = t[i].unicode();
                    int d;
                    if (c >= u'0' && c <= u'9')
                        d = c - u'0';
                    else if (hex && c >= u'a' && c <= u'f')
                        d = c - u'a' + 10;
                    else if (hex && c >= u'A' && c <= u'F')
                        d = c - u'A' + 10;
                    else
                        break;
                    // The cap is one past the last Unicode character. It keeps the next
                    // multiplication within 32 bits, and a number that has reached it stays there
                    // however many digits follow. "x41" gives 4 * 16 + 1 = 65.
                    code = std::min<uint32_t>(code * (hex ? 16 : 10) + uint32_t(d), 0x110000);
                }
                // With true the builder gets a character code; the named references below pass a
                // row of the entity table with false. A number that is zero or has no digits sends
                // nothing.
                if (code != 0)
                    m_builder->AddCharRef(op, code, true);
                m_buffer.Reset();
                m_state = kText;
                again = ch != u';';
            }
            break;
        case kSingleQuoted: case kDoubleQuoted:
            if (ch == (m_state == kSingleQuoted ? u'\'' : u'"')) {
                StoreValue();
                m_buffer.Reset();
                m_state = kBeforeAttr;
            } else if (ch == u'&') {
                // References in quoted values are resolved too, as in unquoted ones: "&amp;" in
                // a link is one ampersand, and writing it back must not double it.
                m_valueMark = m_buffer.GetLength();
                m_buffer.AppendChar(ch);
                m_returnState = m_state;
                m_state = kValueEntity;
            } else {
                m_buffer.AppendChar(ch);
            }
            break;
        case kValueEntity:
            if (IsNameChar(ch) || ch == u'#') {
                m_buffer.AppendChar(ch);
            } else {
                // Only the semicolon belongs to the reference; anything else (a quote, a blank,
                // the tag's end) is the value's or the tag's own.
                const bool resolved = ResolveValueReference();
                m_state = m_returnState;
                // An unresolved reference keeps its semicolon too, as the returned state reads it
                // again as part of the value.
                again = !resolved || ch != u';';
            }
            break;
        case kEndTagName:
            if (IsNameChar(ch) || ch == u':') {
                m_buffer.AppendChar(ch);
                break;
            }
            if (m_buffer.GetLength() == 0) {
                if (m_stack.empty()) {
                    m_buffer.Reset();
                    m_state = ch == u'>' ? kText : kSkipToGt;
                } else {
                    // An end tag without a name closes the innermost open element, whatever it is.
                    const CHtmlTagInfo top = m_stack.back().info;
                    EndElement(op, top, &text);
                    m_state = ch == u'>' ? kText : kSkipToGt;
                }
                break;
            }
            {
                CHtmlTagInfo info;
                if (!LookUpTag(m_buffer.Text(), info)) {
                    m_buffer.Reset();
                    ResetSlots();
                    m_state = ch == u'>' ? kText : kSkipToGt;
                } else if (info.contentClass == kRaw && !IsRawFirstGroup(info.tagUsed)) {
                    // The end of a raw container is sent as a raw tag with its own text, so the
                    // rest is collected up to '>' first. Raw tags of the first group go through
                    // EndElement instead.
                    m_tag = info;
                    --m_pos; // fed again in RAW_END_TAG
                    m_buffer.Reset();
                    m_rawSub = 0;
                    m_state = kRawEndTag;
                } else {
                    EndElement(op, info, &text);
                    m_buffer.Reset();
                    ResetSlots();
                    m_state = ch == u'>' ? kText : kSkipToGt;
                }
            }
            break;
        case kEntityName:
            if (IsNameChar(ch)) {
                m_buffer.AppendChar(ch);
            } else if (ch == u'&') {
                // An ampersand ends this name and opens the next reference, so two references
                // written without semicolons are both read. An unknown name goes out as plain text
                // with its '&'.
                const int row = FindEntity(m_buffer.Text());
                if (row >= 0) {
                    m_builder->AddCharRef(op, uint32_t(row), false);
                } else {
                    m_builder->AddChar(u'&');
                    SendText(m_buffer.Text());
                }
                m_buffer.Reset();
                m_state = kEntityStart;
            } else {
                const int row = FindEntity(m_buffer.Text());
                if (row >= 0) {
                    m_builder->AddCharRef(op, uint32_t(row), false);
                    // Only the semicolon belongs to the reference; anything else is read on.
                    again = ch != u';';
                } else {
                    m_builder->AddChar(u'&');
                    SendText(m_buffer.Text());
                    again = true;
                }
                m_buffer.Reset();
                m_state = kText;
            }
            break;
        case kSkipToGt:
            if (ch == u'>')
                m_state = kText;
            break;
        case kMarkupDecl:
            if (ch == u'-') {
                m_state = kCommentDash;
            } else if (ch == u'>') {
                m_state = kText;
            } else if (ch == u'[') {
                m_buffer.Reset();
                m_state = kCondition;
            } else {
                // Declarations such as a doctype are dropped up to the '>'.
                m_state = kSkipToGt;
            }
            break;
        case kCommentDash:
            if (ch == u'-')
                m_state = m_styleMode ? kText : kComment;
            else
                m_state = ch == u'>' ? kText : kSkipToGt;
            break;
        case kComment:
            if (ch == u'-') {
                m_state = kCommentEndDash;
            } else if (ch == u'[') {
                m_buffer.Reset();
                // A bracket inside a comment may open a condition. If Classify does not know its
                // words, the state returns to the comment, so bracketed remarks stay hidden.
                m_state = kCondition;
            }
            break;
        case kCommentEndDash:
            m_state = ch == u'-' ? kCommentEnd : kComment;
            break;
        case kCommentEnd:
            // Further dashes keep this state, so a comment closed by "--->" ends as well.
            if (ch == u'>')
                m_state = kText;
            else if (ch != u'-')
                m_state = kComment;
            break;
        case kCondition:
            if (ch == u']') {
                // Kept conditions and endif let the content be read as markup after the next '>'.
                // A false one is skipped up to the next '[', whose words are then classified in
                // turn, which is how its endif is found.
                switch (Classify(m_buffer.Text())) {
                case kKept: case kEnd: m_state = kConditionEnd; break;
                case kFalse: m_state = kFalseCondition; break;
                case kOther: m_state = kComment; break;
                }
                m_buffer.Reset();
            } else {
                m_buffer.AppendChar(ch);
            }
            break;
        case kConditionEnd:
            m_buffer.Reset();
            // Waiting for '>' also swallows the dashes of an endif written as a comment end.
            if (ch == u'>')
                m_state = kText;
            break;
        case kFalseCondition:
            if (ch == u'[') {
                m_buffer.Reset();
                m_state = kCondition;
            }
            break;
        case kRawStartTag:
            if (ch == u'>') {
                const int tag = m_tag.tagUsed;
                // StartElement passes the buffer on as attribute text. The reset after it also
                // leaves the buffer empty for the raw content to follow.
                StartElement(op, false);
                m_buffer.Reset();
                if (IsRawWithContent(tag)) {
                    m_rawSub = 0;
                    m_state = kRawContent;
                } else {
                    m_state = kText;
                }
            } else {
                m_buffer.AppendChar(ch);
            }
            break;
        case kRawEndTag:
            if (ch == u'>') {
                StartElement(op, true);
                m_buffer.Reset();
                m_state = kText;
            } else {
                m_buffer.AppendChar(ch);
            }
            break;
        default:
            m_state = kText;
            break;
        }
    }
    m_prev = prevOverride ? prevOverride : ch;
}

// Collects raw content until the end tag named in m_tag. Sub-state 0 is plain content, 10 follows
// a '<', 20 to 22 follow a comment's opening, 23 and 24 read a comment that is never closed, and
// 30 and 35 check a possible end tag.
void CHtmlTokenizer::HandleRaw(TCZelOp* op, char16_t ch, const QString& text)
{
    const auto append = [this](char16_t c) {
        // A line feed not after a carriage return gets one.
        if (c == u'\n' && (m_buffer.GetLength() == 0 || m_buffer.GetAt(m_buffer.GetLength() - 1) != u'\r'))
            m_buffer.AppendChar(u'\r');
        m_buffer.AppendChar(c);
    };
    bool again = true;
    while (again) {
        again = false;
        switch (m_rawSub) {
        case 0:
            if (ch == u'<')
                m_rawSub = 10;
            else
                append(ch);
            break;
        case 10:
            if (ch == u'!') {
                append(u'<');
                append(ch);
                m_rawSub = 20;
            } else if (ch == u'/') {
                m_rawSub = 30;
            } else {
                // The '<' was held back until it was clear that it opens neither a comment nor an
                // end tag.
                append(u'<');
                m_rawSub = 0;
                again = true;
            }
            break;
        case 20:
            append(ch);
            m_rawSub = ch == u'-' ? 21 : 0;
            break;
        case 21:
            append(ch);
            m_rawSub = ch == u'-' ? 22 : 0;
            break;
        case 22: {
            const qsizetype at = m_pos - 1;
            // A closed comment is copied in one go and m_pos set behind it, so an end tag written
            // inside it does not end the element. Without a closing "-->" the content is read on
            // character by character, and an end tag does count.
            const qsizetype end = text.indexOf(QLatin1String("-->"), at);
            if (end >= 0) {
                for (qsizetype i = at; i < end + 3; ++i)
                    append(text[i].unicode());
                m_pos = end + 3;
                m_rawSub = 0;
            } else {
                m_rawSub = 23;
                again = true;
            }
            break;
        }
        case 23:
            if (ch == u'<')
                m_rawSub = 24;
            else
                append(ch);
            break;
        case 24:
            if (ch == u'/') {
                m_rawSub = 35;
            } else {
                append(u'<');
                m_rawSub = 23;
                again = true;
            }
            break;
        case 30: case 35: {
            const QString& name = m_tag.name;
            const qsizetype at = m_pos - 1;
            // One character more than the name is compared, so that a longer name fails: for
            // script, "script>" is cut to "script" and matches, while "scripts" does not.
            const qsizetype want = name.size() + 1;
            bool match;
            if (text.size() - at < want) {
                // Too little text is left to hold the name and one more character, so the element
                // ends here and the rest of the text is consumed.
                match = true;
                m_pos = text.size();
            } else {
                QStringView piece = QStringView(text).sliced(at, want);
                while (!piece.isEmpty() && piece.back().isSpace())
                    piece.chop(1);
                while (!piece.isEmpty() && piece.back() == QLatin1Char('>'))
                    piece.chop(1);
                match = piece.compare(name, Qt::CaseInsensitive) == 0;
            }
            if (!match) {
                // Not the end tag: the two characters held back return to the content, and reading
                // resumes in the sub-state it came from, inside or outside the unclosed comment.
                append(u'<');
                append(u'/');
                m_rawSub = m_rawSub == 30 ? 0 : 23;
                again = true;
                break;
            }
            // The builder needs the content before the end that EndElement sends, and the buffer
            // is reset only after both.
            m_builder->SetRawContent(m_buffer.GetText());
            const CHtmlTagInfo tag = m_tag;
            EndElement(op, tag, &text);
            m_buffer.Reset();
            m_state = kText;
            m_rawSub = 0;
            if (m_pos < text.size()) {
                // The search starts at the first character of the name and sets m_pos behind the
                // end tag's '>'. Without one, the rest of the text is dropped.
                const qsizetype gt = text.indexOf(QLatin1Char('>'), m_pos - 1);
                m_pos = gt < 0 ? text.size() : gt + 1;
            }
            break;
        }
        default:
            m_rawSub = 0;
            break;
        }
    }
    m_prev = ch;
}
