// CHtmlElement: the one element family of the HTML reader and writer. The reader hangs elements
// into a tree under a root as it meets tags; insertion walks the tree into the document; the
// writer builds a tree of the same classes and lets every element write itself. This file holds
// the base, the kind codes, the six common attributes and the tree-wide walks, which keep their
// own stacks so that no depth of nesting exhausts the thread's stack. Single thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

class CHtmlTextBuffer;
class TCFrame;
class TCZelOp;

// Element kinds.
enum HtmlElementKind : int {
    HEK_NONE = 0, HEK_TEXT = 1, HEK_IMAGE = 2, HEK_TABLE = 3, HEK_CELL = 4, HEK_ROW = 5, HEK_ROOT = 6,
    HEK_FONT = 7, HEK_PARAGRAPH = 8, HEK_RULE = 9, HEK_STYLE = 10, HEK_LAYER = 11, HEK_LIST = 12,
    HEK_LIST_ITEM = 13, HEK_LINK = 14, HEK_BREAK = 15, HEK_TITLE = 16, HEK_STYLE_LINK = 17, HEK_SOUND = 18,
    HEK_FRAMESET = 19, HEK_CENTER = 20, HEK_INPUT = 21, HEK_SELECT = 22, HEK_OPTION = 23, HEK_TEXTAREA = 24,
    HEK_FRAME = 25, HEK_VML_SHAPE = 30, HEK_VML_SHAPETYPE = 31, HEK_VML_SHADOW = 38, HEK_VML_FILL = 39,
    HEK_VML_GROUP = 40, HEK_VML_IMAGEDATA = 41, HEK_VML_POLYLINE = 42, HEK_RAW = 43, HEK_PHRASE = 44,
};

// The six attributes every tag accepts, in the order class, dir, id, lang, style, title; a
// missing one is null.
struct CHtmlCommonAttributes {
    bool present[6] = {};
    QString values[6];
    const QString* Get(int index) const { return present[index] ? &values[index] : nullptr; }
    QString Text(int index) const { return present[index] ? values[index] : QString(); }
    void Clear();
};

// Character-attribute mask bits an element may set.
inline constexpr uint32_t kAttrFontFace = 0x1;
inline constexpr uint32_t kAttrLatinFace = 0x2;
inline constexpr uint32_t kAttrSize = 0x4;
inline constexpr uint32_t kAttrTextColor = 0x20000;
inline constexpr uint32_t kAttrShadeColor = 0x40000;

class CHtmlElement {
public:
    CHtmlElement() = default;
    explicit CHtmlElement(int kind) : kind(kind) {}
    // Destroys the whole subtree.
    virtual ~CHtmlElement();
    CHtmlElement(const CHtmlElement&) = delete;
    CHtmlElement& operator=(const CHtmlElement&) = delete;

    // Appends the child and takes it (true); a class may refuse it (false: the caller keeps and
    // destroys it). A VML group, once added, publishes its enclosing group as the current one.
    virtual bool AddChild(std::unique_ptr<CHtmlElement>& child);
    // Writes the element as HTML; the base writes nothing.
    virtual void WriteHtml(CHtmlTextBuffer& output, TCZelOp* op, CHtmlElement* root, int flag);
    // A VML group's enclosing group (the link value it publishes when added); null for others.
    virtual CHtmlElement* EnclosingGroup() const { return nullptr; }
    // The width and height that ResolveSizes reads, in twips (-999999, 0 or -1:
    // as the parent; negative: per cent). Only tables, cells and layers are sized.
    virtual bool GetSizeSpec(int& w, int& h) const;
    // The frame of the document table a table element's insertion made; null otherwise.
    virtual TCFrame* InsertedTableFrame() const { return nullptr; }

    int GetChildCount() const { return int(children.size()); }
    // No range check: callers stay within the count.
    CHtmlElement* GetChild(int index) const { return children[size_t(index)].get(); }
    // Removes the child at index and hands it over.
    std::unique_ptr<CHtmlElement> TakeChild(int index);
    // Destroys every child; the element itself survives with no children.
    void DeleteTree();

    // Copies the six common attributes; a null record changes nothing. dir "RTL" gives direction
    // 5 and "LTR" 1 (case ignored), else 0.
    void SetCommonAttributes(const CHtmlCommonAttributes* attrs);
    void PassLink(const CHtmlElement* enclosingLink);
    // Tree-wide walks.
    void SetParentLinks();
    void MarkContext();
    void ResolveSizes(int width, int height);
    void PruneHidden();
    // The innermost table of a table holding one row of one cell holding one table, and so on.
    CHtmlElement* UnwrapNestedTable();
    // The one table frame a tree's insertion made, when the tree made exactly that; else null.
    TCFrame* FindSingleFrame();
    // Whether the tree holds a table that is no context element.
    bool ContainsFrame();

    std::vector<std::unique_ptr<CHtmlElement>> children;
    int styleRule = -1;
    int kind = HEK_NONE;
    uint8_t inLink = 0;
    const CHtmlElement* link = nullptr; // the enclosing link element during insertion, not owned
    uint32_t attrMask = 0;
    uint8_t applyAttrs = 0;
    uint8_t subscript = 0;
    uint8_t superscript = 0;
    uint8_t savedSubscript = 0;
    uint8_t savedSuperscript = 0;
    int savedSize = -1;
    int size = -1; // twips
    int savedColor = -1;
    int color = -1;
    int savedShade = -1;
    int shade = -1;
    int fontId = -1;
    int savedFontId = -1;
    int hidden = 0;
    int direction = 0; // 5 right to left, 1 left to right, 0 not given
    QString className, dir, id, lang, style, title;
    int context = 0;
    uint8_t noBreak = 0; // the subtree's content inserts no paragraph breaks
    int width = 0;  // resolved by ResolveSizes, twips
    int height = 0; // resolved by ResolveSizes, twips
    CHtmlElement* parent = nullptr; // set by SetParentLinks, not owned
};

// The width and height ResolveSizes starts the root from: an A4 page less 40 mm of margins, and
// half an A4 page's height.
inline constexpr int kHtmlPageWidth = 9638;
inline constexpr int kHtmlPageHeight = 8419;
