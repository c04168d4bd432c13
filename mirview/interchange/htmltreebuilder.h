// The HTML tree builder and the tree's root. The tokenizer reports characters, character
// references, start tags with their attribute values, raw tags and end tags; the builder collects
// text, keeps the stack of open elements, makes elements through the root's tag handlers and hangs
// each element into its parent when it closes. The root (kind 6) holds the finished tree and what
// the page says of itself (body colours and margins, charset, cell defaults). The writer builds
// its own trees through the root's open-element stack. One parse at a time, one thread.
#pragma once

#include <memory>
#include <vector>

#include <QStringList>

#include "interchange/cssborderset.h"
#include "interchange/htmlelement.h"
#include "interchange/htmltextbuffer.h"
#include "interchange/htmlvocabulary.h"

class CHtmlTableElement;
class CZelDoc;

// A tag's attribute values as the tokenizer collected them: by position in the tag's own list
// (at most 24) and the six common attributes. The builder clears them after each tag.
struct CHtmlTagValues {
    bool flags[html::kMaxTagAttributes] = {};
    QString values[html::kMaxTagAttributes];
    CHtmlCommonAttributes common;
    // The value of the tag's attribute `name` (as the tag table spells it); null when absent.
    const QString* Get(int tag, const char* name) const;
    bool Has(int tag, const char* name) const { return Get(tag, name) != nullptr; }
    void Clear();
};

// The root's style sheet; the style-sheet reader makes it when the first STYLE element closes.
class CHtmlStyleSheet {
public:
    virtual ~CHtmlStyleSheet() = default;
};

class CHtmlDocumentElement : public CHtmlElement {
public:
    CHtmlDocumentElement();
    // Destroys the tree, then every element still open.
    ~CHtmlDocumentElement() override;

    // Refuses style, title and link elements.
    bool AddChild(std::unique_ptr<CHtmlElement>& child) override;

    // The open-element stack (also the writer's). A row on top closes before a new row, a cell
    // before a new cell, a link before a new link.
    void OpenElement(TCZelOp* op, std::unique_ptr<CHtmlElement> element);
    // Closes the innermost element when it has the kind, or the one below it (the innermost
    // first goes into it); false when neither has it.
    bool CloseElement(TCZelOp* op, int kind);
    // Opens and at once closes: the element joins the innermost open one (or the root).
    void AddElement(TCZelOp* op, std::unique_ptr<CHtmlElement> element);
    void CloseAll(TCZelOp* op);
    CHtmlElement* GetOpenElement() const { return openStack.empty() ? nullptr : openStack.back().get(); }
    CHtmlElement* FindShapeType(const QString& name) const;
    int LookupNamedValue(const QString& name) const;
    // A break element without attributes, opened and closed (the writer's line breaks).
    void AddLineBreakElement(TCZelOp* op);
    // A raw element on top takes `text` as its inner text.
    void SetCurrentPlaceholderText(const QString& text);
    // After a parse: the shape-type list holds only shape types still in the tree.
    void RebuildShapeTypes();

    // Tag handlers.
    void ReadBody(TCZelOp* op, const CHtmlTagValues& v);
    void ReadMeta(const CHtmlTagValues& v);
    void OpenTitle(TCZelOp* op, const CHtmlTagValues& v);
    void OpenStyle(TCZelOp* op);
    void AddStyleLink(TCZelOp* op, const CHtmlTagValues& v);
    void OpenSound(TCZelOp* op, const CHtmlTagValues& v);
    void OpenParagraph(TCZelOp* op, const CHtmlTagValues& v);
    void OpenAddress(TCZelOp* op, const CHtmlTagValues& v);
    void OpenCenter(TCZelOp* op, const CHtmlTagValues& v);
    void OpenLayer(TCZelOp* op, int tag, const CHtmlTagValues& v);
    void AddRule(TCZelOp* op, const CHtmlTagValues& v);
    void AddBreak(TCZelOp* op, const CHtmlTagValues& v);
    void OpenHeading(TCZelOp* op, const CHtmlCommonAttributes* common, int level, const QString* align);
    void OpenList(TCZelOp* op, int tag, const CHtmlTagValues& v);
    void OpenListItem(TCZelOp* op, int tag, const CHtmlTagValues& v);
    void OpenFont(TCZelOp* op, int tag, const CHtmlTagValues& v);
    void OpenBig(TCZelOp* op, const CHtmlTagValues& v, bool up);
    void OpenSubSup(TCZelOp* op, int tag, const CHtmlTagValues& v);
    void OpenStrike(TCZelOp* op, const CHtmlTagValues& v);
    void AddPhraseMark(TCZelOp* op, const CHtmlCommonAttributes* common, int tag, bool isStart);
    void OpenLink(TCZelOp* op, const CHtmlTagValues& v);
    void AddImage(TCZelOp* op, int tag, const CHtmlTagValues& v);
    void OpenTable(TCZelOp* op, int tag, const CHtmlTagValues& v);
    void OpenRow(TCZelOp* op, const CHtmlTagValues* v);
    void OpenCell(TCZelOp* op, int tag, const CHtmlTagValues* v);
    void ReadColumn(const CHtmlTagValues& v);
    void AddInput(TCZelOp* op, const CHtmlTagValues& v);
    void OpenSelect(TCZelOp* op, const CHtmlTagValues& v);
    void OpenOption(TCZelOp* op, const CHtmlTagValues& v);
    void OpenTextArea(TCZelOp* op, const CHtmlTagValues& v);
    void OpenFrameset(TCZelOp* op, const CHtmlTagValues& v);
    void OpenFrame(TCZelOp* op, const CHtmlTagValues& v);
    void OpenRaw(TCZelOp* op, int tag, const QString& attributeText, bool group, bool isEndMark);
    // The VML tags (v:shape … v:polyline, w:wrap): elements of the VML reader when it is there.
    void OpenVml(TCZelOp* op, int tag, const CHtmlTagValues& v);
    void AddText(TCZelOp* op, const QString& text, bool latin1);

    std::unique_ptr<CHtmlStyleSheet> styleSheet;
    CCssBorderSetList borderSets; // the style rules' border sets, by selector
    int leftMargin = 0;
    int topMargin = 0;
    int topCount = 0;
    int tableDepth = 0;
    int rowDepth = 0;
    // Cell border defaults: colours top, right, bottom, left, then pixel widths in that order.
    int cellDefaults[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<CHtmlElement*> footnotes; // the writer's
    std::vector<CHtmlElement*> endnotes;  // the writer's
    std::vector<std::unique_ptr<CHtmlElement>> openStack;
    CHtmlElement* styleElement = nullptr;
    QString background;
    QString charset = QStringLiteral("euc-kr");
    int32_t bgColor = -1;
    int32_t textColor = -1;
    int32_t linkColor = 0xFF0000; // blue
    uint8_t inserted = 0;
    std::vector<CHtmlElement*> shapeTypes; // in the tree, not owned
    QStringList namedIds;
    std::vector<int> namedValues;
    CHtmlTableElement* currentTable = nullptr; // open tables, not owned
    CHtmlTableElement* outerTable = nullptr;
    int column = 0;

private:
    // The common attributes, the inline style and the style rule of a new element.
    void Prepare(TCZelOp* op, CHtmlElement& e, const CHtmlCommonAttributes* common, const char* ruleTag);
    // Destroys an element nobody took, forgetting the open tables inside it.
    void Discard(std::unique_ptr<CHtmlElement> element);
    // Attaches a closed element to the innermost open one (or the root).
    void Attach(TCZelOp* op, std::unique_ptr<CHtmlElement> element);
};

// The builder: text collection and the tokenizer's events.
class CHtmlTreeBuilder {
public:
    CHtmlTreeBuilder();
    virtual ~CHtmlTreeBuilder();
    CHtmlTreeBuilder(const CHtmlTreeBuilder&) = delete;
    CHtmlTreeBuilder& operator=(const CHtmlTreeBuilder&) = delete;

    void AddChar(char16_t ch);
    void AddCharRef(TCZelOp* op, uint32_t code, bool numeric);
    void StartTag(TCZelOp* op, int tag, int tagAsWritten, CHtmlTagValues& values);
    void RawTag(TCZelOp* op, int tag, const QString& attributeText, bool group, bool isEnd, CHtmlTagValues& values);
    void SetRawContent(const QString& text);
    void EndTag(TCZelOp* op, int tag);
    void FlushText(TCZelOp* op, bool latin1);
    // The tokenizer hands over a STYLE element's captured text before its end.
    void ReplacePendingText(const QString& text);

    CHtmlDocumentElement* GetRoot() const { return m_root.get(); }
    CHtmlElement* GetOpenElement() const { return m_root->GetOpenElement(); }
    const CHtmlVocabulary& Vocabulary() const { return m_vocabulary; }
    // Inside pre, xmp or a text area text is kept as written.
    bool KeepsTextVerbatim() const;
    // The 97 tags the builder acts on (the others only end the pending text).
    static bool IsKnownTag(int tag);

private:
    // The text rule at a tag: pending text is flushed; after a tag that ends a block a following
    // blank is dropped, after an inline tag it is kept when the text before it ended in none.
    void TextAtTag(TCZelOp* op, int tag);

    CHtmlVocabulary m_vocabulary;
    char16_t m_lastChar = 0;
    int m_preTag = -1;
    int m_savedPreTag = -1;
    std::unique_ptr<CHtmlDocumentElement> m_root;
    CHtmlTextBuffer m_textBuffer{512};
};
