// CHtmlTokenizer: the character state machine that turns decoded HTML text into the tree
// builder's events: text characters, character references, start tags with their attribute
// values, raw tags, end tags and the raw content of script-like elements. It keeps a stack of
// open block elements, ends elements implicitly where a new one cannot nest, matches end tags
// against the stack with a table boundary, keeps or drops word processors' conditional comments,
// and captures STYLE text unparsed. Fed one character at a time; one parse, one thread.
#pragma once

#include <vector>

#include <QString>

#include "interchange/htmltextbuffer.h"
#include "interchange/htmltreebuilder.h"
#include "interchange/htmlvocabulary.h"

class TCZelOp;

class CHtmlTokenizer {
public:
    enum State : int {
        kText = 0, kLiteralTag = 1, kTagOpen = 2, kBeforeAttr = 3, kAttrName = 4, kAfterAttrName = 5,
        kBeforeValue = 6, kUnquotedValue = 7, kEntityStart = 8, kCharRef = 9, kSingleQuoted = 14,
        kDoubleQuoted = 15, kValueEntity = 16, kEndTagName = 17, kEntityName = 18, kSkipToGt = 19,
        kMarkupDecl = 20, kCommentDash = 21, kComment = 22, kCommentEndDash = 23, kCommentEnd = 24,
        kCondition = 26, kConditionEnd = 27, kFalseCondition = 28, kRawStartTag = 29, kRawContent = 30,
        kRawEndTag = 32,
    };

    explicit CHtmlTokenizer(CHtmlTreeBuilder* builder);
    virtual ~CHtmlTokenizer();
    CHtmlTokenizer(const CHtmlTokenizer&) = delete;
    CHtmlTokenizer& operator=(const CHtmlTokenizer&) = delete;

    // Handles one character; `text` is the whole source, read ahead and back through Position().
    bool PutChar(TCZelOp* op, char16_t ch, const QString& text);
    // Frees the attribute values still held.
    void ReleaseAttributeValues();
    // The index of the next character to feed: the caller advances it, the tokenizer moves it
    // back to have a character fed again and forward to skip characters.
    qsizetype& Position() { return m_pos; }
    int GetState() const { return m_state; }

private:
    struct Node {
        html::CHtmlTagInfo info;
        bool matched = false;
    };

    void Handle(TCZelOp* op, char16_t ch, const QString& text);
    void HandleRaw(TCZelOp* op, char16_t ch, const QString& text);
    // A tag name looked up (span read as div where the tree allows); false when unknown.
    bool LookUpTag(const QString& name, html::CHtmlTagInfo& out) const;
    void LookUpAttribute();
    void StoreValue();
    void ResetSlots();
    void ClearFlags();
    // The end of a start tag: implied ends, the event, the stack.
    void StartElement(TCZelOp* op, bool rawEnd);
    // Ends an element through the stack.
    void EndElement(TCZelOp* op, const html::CHtmlTagInfo& e, const QString* text);
    void PopTop(TCZelOp* op, const QString* text, bool handOverStyle);
    void Push(const html::CHtmlTagInfo& info);
    int LastPosition(int tag) const;
    bool ResolveValueReference();
    void SendText(const QString& s);

    CHtmlTreeBuilder* m_builder;
    CHtmlTextBuffer m_buffer{512};
    html::CHtmlTagInfo m_tag; // the tag being read
    int m_state = kText;
    int m_rawSub = 0;
    int m_returnState = kUnquotedValue;
    qsizetype m_valueMark = 0;
    char16_t m_prev = 0xFFFF;
    int m_tagSlot = -1;
    int m_coreSlot = -1;
    CHtmlTagValues m_values;
    bool m_valueStored[html::kMaxTagAttributes] = {};
    bool m_coreStored[html::kCoreAttributeCount] = {};
    std::vector<Node> m_stack;
    std::vector<std::vector<int>> m_positions; // stack indexes of each tag number, ascending
    bool m_styleMode = false;
    bool m_styleCapture = false;
    qsizetype m_captureStart = 0;
    qsizetype m_captureEnd = 0;
    qsizetype m_pos = 0;
};
