// Style sheets of imported pages: the rules of STYLE elements become named document styles, and
// a reference list lets the reader find the style of an element's tag, class or id. The styles
// live only while the page goes in; the insertion deletes them again. Single thread.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "interchange/htmltreebuilder.h"

class CHtmlDocumentElement;
class CHtmlElement;
class TCStyleAtt;
class TCZelOp;

class CHtmlStyleRefList : public CHtmlStyleSheet {
public:
    // Selector kinds.
    static constexpr int kClass = 2, kTag = 3, kOther = 4;
    struct Ref {
        int kind = kOther;
        QString name;
        uint16_t styleId = 0;
    };
    // The first entry of the kind and name (case ignored), or -1.
    int Find(int kind, const QString& name) const;
    const Ref& GetAt(int index) const { return m_refs[size_t(index)]; }
    int GetCount() const { return int(m_refs.size()); }
    // Updates the entry of that kind and name or appends one; its index.
    int Set(int kind, const QString& name, uint16_t styleId);

private:
    std::vector<Ref> m_refs;
};

// The root's reference list, or null when no rule was read.
CHtmlStyleRefList* StyleRefsOf(const CHtmlDocumentElement& root);
// A style sheet's rules read into the document's styles and the root's reference list.
void ReadStyleSheetText(TCZelOp* op, CHtmlDocumentElement& root, const QString& text);
// One rule: the style of the selector made or extended with the declarations.
void AddStyleRule(TCZelOp* op, CHtmlDocumentElement& root, const QString& selector, const QString& declarations);
// The element's rule: its class's, else its tag's (an id rule "#id" or "tag#id" first).
void ApplyElementStyle(TCZelOp* op, CHtmlDocumentElement& root, CHtmlElement& element, const QString& className,
                       const QString& id, const QString& tagText);
// The document style of a rule reference, or null.
TCStyleAtt* RuleStyle(TCZelOp* op, const CHtmlDocumentElement& root, int ruleIndex);
// The rule of a tag's name (as "H1"), or -1.
int TagRule(const CHtmlDocumentElement& root, const QString& tag);
// The document styles the rules made, deleted.
void DeleteRuleStyles(TCZelOp* op, CHtmlDocumentElement& root);

// A LINK's style sheet read into the root: rel "stylesheet", a local file the page may read.
void LoadLinkedStyleSheet(TCZelOp* op, CHtmlDocumentElement& root, CHtmlElement& link);

// The background picture the rules of the body's id, class and tag give it; empty for none.
QString BodyRulePicture(const CHtmlDocumentElement& root);
// A cell's and a table's border sets from the rules of their id, class and tag.
void ApplyCellStyleRules(TCZelOp* op, CHtmlDocumentElement& root, CHtmlElement& cell);
void ApplyTableStyleRules(TCZelOp* op, CHtmlDocumentElement& root, CHtmlElement& table);

// An input's font values it does not set itself, from its class's rule.
void ApplyInputClassStyle(TCZelOp* op, CHtmlDocumentElement& root, CHtmlElement& input);

// Fills the reader's style-sheet slots (start-up).
void InstallHtmlStyleSheetServices();
