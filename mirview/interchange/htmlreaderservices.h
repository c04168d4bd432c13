// What the HTML reader asks of the parts that come after it: the style-sheet reader and the style
// rules (insertion's half of the reader), the picture downloader's scan of a page, and the VML
// elements. Each is a slot the start-up fills when its owner is built; unset, elements keep their
// tag attributes, nothing is fetched and VML tags make no element. User-interface thread.
#pragma once

#include <memory>

#include <QString>

class CHtmlDocumentElement;
class CHtmlElement;
class TCZelOp;
struct CHtmlTagValues;

struct TCHtmlReaderServices {
    // A STYLE element's text read into the root's style sheet (made when missing).
    void (*readStyleSheet)(TCZelOp* op, CHtmlDocumentElement& root, const QString& text) = nullptr;
    // A LINK element's style sheet fetched and read into the root.
    void (*loadLinkedStyleSheet)(TCZelOp* op, CHtmlDocumentElement& root, CHtmlElement& link) = nullptr;
    // The style-sheet entry of an element's class, id and tag text given to the element.
    void (*applyElementStyle)(TCZelOp* op, CHtmlDocumentElement& root, CHtmlElement& element,
                              const QString& className, const QString& id, const QString& tagText) = nullptr;
    // A cell's rules: the document style of its rule, and the border rules of its id and class.
    void (*applyCellStyleRules)(TCZelOp* op, CHtmlDocumentElement& root, CHtmlElement& cell) = nullptr;
    // A table's rules: the table properties of its rule and the rules of its id and class.
    void (*applyTableStyleRules)(TCZelOp* op, CHtmlDocumentElement& root, CHtmlElement& table) = nullptr;
    // An input's class style: the font values it does not set.
    void (*applyInputClassStyle)(TCZelOp* op, CHtmlDocumentElement& root, CHtmlElement& input) = nullptr;
    // Before a parse: the picture addresses of the text collected and fetched.
    void (*scanPictures)(TCZelOp* op, const QString& text) = nullptr;
    // The element of a VML tag from its attribute values, or null; w:wrap (tag 126) is applied
    // to the innermost open element and makes none.
    std::unique_ptr<CHtmlElement> (*makeVmlElement)(TCZelOp* op, CHtmlDocumentElement& root, int tag,
                                                    const CHtmlTagValues& values) = nullptr;
    // A VML element of the tree made into frames at the caret during insertion; unset, VML
    // elements insert nothing.
    bool (*insertVmlElement)(TCZelOp& op, CHtmlElement& element) = nullptr;
};

TCHtmlReaderServices& HtmlReaderServices();
