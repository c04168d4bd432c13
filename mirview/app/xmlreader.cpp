/*
 * Builds the tree by following Qt's stream reader with one pointer to the open element: a start
 * tag moves down to a new node, an end tag back up to the parent. Load hands the file's bytes to
 * Parse, which empties the old tree first. The nodes the static lookups return belong to their
 * parent and are destroyed by the next Clear, Load or Parse.
 */
#include "app/xmlreader.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// Blanks between words go too: "a b" becomes "ab".
QString WithoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\t'));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

} // namespace

QString XmlNode::GetAttribute(const QString& name) const
{
    // The qualified name is compared, so a prefix counts as part of it.
    for (const QXmlStreamAttribute& a : m_attributes)
        if (a.qualifiedName().compare(name, Qt::CaseInsensitive) == 0)
            return a.value().toString();
    return {};
}

void XmlDocument::Clear()
{
    m_root.m_children.clear();
    m_root.m_name.clear();
    m_root.m_text.clear();
    m_root.m_attributes.clear();
}

bool XmlDocument::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Clear();
        return false;
    }
    return Parse(file.readAll());
}

bool XmlDocument::Parse(const QByteArray& text)
{
    Clear();
    QXmlStreamReader reader(text);
    XmlNode* current = nullptr;
    QString pendingText;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The outermost element fills m_root itself instead of becoming its child.
            XmlNode* node = &m_root;
            if (current) {
                auto child = std::make_unique<XmlNode>();
                child->m_parent = current;
                node = child.get();
                current->m_children.push_back(std::move(child));
            }
            node->m_name = reader.name().toString();
            node->m_attributes = reader.attributes();
            current = node;
            break;
        }
        case QXmlStreamReader::Characters:
            if (current)
                current->m_text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (current) {
                // Done at the end tag, when the pieces around child elements are joined: "x <b/>
                // y" gives "xy".
                current->m_text = WithoutBlanks(current->m_text);
                current = current->m_parent;
            }
            break;
        default:
            break;
        }
    }
    // atEnd() is also true after an error, so a partly built tree is dropped here.
    if (reader.hasError() || m_root.m_name.isEmpty()) {
        Clear();
        return false;
    }
    return true;
}

XmlNode* XmlDocument::FindChild(XmlNode* node, const QString& name)
{
    if (!node)
        return nullptr;
    for (const auto& child : node->m_children)
        if (child->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return child.get();
    return nullptr;
}

XmlNode* XmlDocument::FirstChild(XmlNode* node)
{
    return node && !node->m_children.empty() ? node->m_children.front().get() : nullptr;
}

XmlNode* XmlDocument::NextSibling(XmlNode* node)
{
    if (!node || !node->m_parent)
        return nullptr;
    const auto& siblings = node->m_parent->m_children;
    // Stops before the last child, which has no next sibling.
    for (size_t i = 0; i + 1 < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return siblings[i + 1].get();
    return nullptr;
}
