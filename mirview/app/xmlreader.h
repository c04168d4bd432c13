// A small XML tree for the program's own settings files (today only the save-path policy): element
// names, their text without blanks and their attributes. The file is read by Qt's XML stream
// reader, so a file that is not well-formed XML is refused as a whole instead of half read.
// User-interface thread; a document is not shared.
#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QXmlStreamAttributes>

struct XmlNode {
    std::vector<std::unique_ptr<XmlNode>> m_children;
    XmlNode* m_parent = nullptr;
    QString m_name;
    // The element's own text with every blank (space, tab, line break) removed.
    QString m_text;
    // The start tag's attributes.
    QXmlStreamAttributes m_attributes;

    // The value of the attribute of that name, compared without case; empty when missing.
    QString GetAttribute(const QString& name) const;
};

class XmlDocument {
public:
    XmlDocument() = default;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Reads and parses a file; false when it cannot be read or is not well-formed (the tree is
    // then empty).
    bool Load(const QString& path);
    bool Parse(const QByteArray& text);
    // An empty tree: the root has no name, no text and no children.
    void Clear();

    XmlNode* Root() { return &m_root; }
    // The node's first child whose name equals `name` without regard to case; null for a null node.
    static XmlNode* FindChild(XmlNode* node, const QString& name);
    static XmlNode* FirstChild(XmlNode* node);
    // The child after this one in its parent, or null.
    static XmlNode* NextSibling(XmlNode* node);

private:
    XmlNode m_root;
};
