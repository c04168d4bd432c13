/*
 * Turns the X root window's record of the session's XKB rules, layouts and variants into the
 * program's sorted list of layouts. BuildKeyboardLayoutList drives it: it fetches the record over
 * Qt's own xcb connection, finds the XML registry by the rules name in the first field, and passes
 * both to KeyboardLayoutsFromRulesNames, which touches neither X nor the disk. The result replaces
 * the one static list behind KeyboardLayouts(), which has no lock. Without X or a usable rules
 * name the list stays empty; an unreadable registry only costs the display names.
 */
#include "app/keyboardlayouts.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include <xcb/xcb.h>

#include <QFile>
#include <QGuiApplication>
#include <QXmlStreamReader>
#include <QtGui/qguiapplication_platform.h>

namespace {

struct LayoutLanguage {
    const char* layout;
    uint32_t language;
};

// XKB layouts of the languages the program treats specially.
const LayoutLanguage kLanguages[] = {
    {"jp", 1041}, {"cn", 2052}, {"tw", 1028}, {"kr", 1042}, {"vn", 1066},
    {"ge", 1079}, {"am", 1067}, {"il", 1037}, {"ara", 1025},
};

// The description of a layout (and of a variant, keyed "layout(variant)") in the rules file.
std::map<QString, QString> Descriptions(const QByteArray& xml)
{
    // The path holds the names of the open elements, so a text is judged by where it stands. With
    // layout "us" and variant "intl" the keys are "us" and "us(intl)". Malformed XML ends the
    // loop, and what was read before it is kept.
    std::map<QString, QString> out;
    QXmlStreamReader reader(xml);
    QString layout, name;
    QStringList path;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            path << reader.name().toString();
            // Forget the previous layout, or a description ahead of the new layout's name would be
            // filed under the old one.
            if (reader.name() == QLatin1String("layout"))
                layout.clear();
        } else if (token == QXmlStreamReader::EndElement) {
            path.removeLast();
        } else if (token == QXmlStreamReader::Characters && !reader.isWhitespace() && path.size() >= 3) {
            const QString& leaf = path.last();
            const bool inVariant = path.contains(QLatin1String("variant"));
            // Models and options have configItem elements too; only those inside a layout count.
            if (!path.contains(QLatin1String("layout")) || path.at(path.size() - 2) != QLatin1String("configItem"))
                continue;
            // A variant's name leaves the layout's name alone, since the variant's key needs both.
            if (leaf == QLatin1String("name")) {
                name = reader.text().toString();
                if (!inVariant)
                    layout = name;
            } else if (leaf == QLatin1String("description") && !layout.isEmpty()) {
                const QString key = inVariant ? layout + QLatin1Char('(') + name + QLatin1Char(')') : layout;
                // emplace keeps the first description when a key comes twice.
                out.emplace(key, reader.text().toString());
            }
        }
    }
    return out;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

std::vector<TCKeyboardLayout>& KeyboardLayouts()
{
    static std::vector<TCKeyboardLayout> list;
    return list;
}

uint32_t LanguageOfXkbLayout(const QString& layout)
{
    for (const LayoutLanguage& l : kLanguages)
        if (layout == QLatin1String(l.layout))
            return l.language;
    return 0;
}

std::vector<TCKeyboardLayout> KeyboardLayoutsFromRulesNames(const QByteArray& rulesNames, const QByteArray& rulesXml)
{
    std::vector<TCKeyboardLayout> list;
    // Empty fields must survive the split, because a field is known by its position: 2 is the
    // layouts, 3 the variants.
    const QList<QByteArray> fields = rulesNames.split('\0');
    if (fields.size() < 3)
        return list;
    const QStringList layouts = QString::fromUtf8(fields.at(2)).split(QLatin1Char(','));
    const QStringList variants = fields.size() > 3 ? QString::fromUtf8(fields.at(3)).split(QLatin1Char(',')) : QStringList();
    const std::map<QString, QString> names = Descriptions(rulesXml);
    // The group is the position in the layout list. An empty name is skipped but still counted, so
    // "us,,kr" puts "kr" in group 2.
    for (int group = 0; group < layouts.size(); ++group) {
        const QString layout = layouts.at(group).trimmed();
        if (layout.isEmpty())
            continue;
        // value() gives an empty string when there are fewer variants than layouts.
        const QString variant = variants.value(group).trimmed();
        TCKeyboardLayout entry;
        entry.m_group = group;
        entry.m_languageId = LanguageOfXkbLayout(layout);
        entry.m_layoutId = variant.isEmpty() ? layout : layout + QLatin1Char('(') + variant + QLatin1Char(')');
        auto it = names.find(entry.m_layoutId);
        // A variant the registry does not describe takes its layout's description, and failing
        // that its own id.
        if (it == names.end())
            it = names.find(layout);
        entry.m_displayName = it != names.end() ? it->second : entry.m_layoutId;
        // Before the first entry whose name is greater, so equal names keep their order.
        auto at = std::find_if(list.begin(), list.end(), [&](const TCKeyboardLayout& e) {
            return e.m_displayName.compare(entry.m_displayName, Qt::CaseInsensitive) > 0;
        });
        list.insert(at, entry);
    }
    return list;
}

QByteArray ReadXkbRulesNames(void* connection)
{
    auto* c = static_cast<xcb_connection_t*>(connection);
    // The pointer must be an xcb_connection_t or null. The connection stays the caller's; only the
    // replies are freed here.
    if (!c || xcb_connection_has_error(c))
        return {};
    const char name[] = "_XKB_RULES_NAMES";
    // The 1 asks for an existing atom only, so a server that never had the property answers
    // XCB_ATOM_NONE and no atom is created.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return {};
    const xcb_atom_t property = atom->atom;
    std::free(atom);
    if (property == XCB_ATOM_NONE)
        return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return {};
    // The length counts 32-bit units, so at most 4096 bytes are read. A property of another type
    // than STRING comes back with no value.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, property, XCB_ATOM_STRING, 0, 1024), nullptr);
    if (!reply)
        return {};
    // Copied with its explicit length, as the value has zero bytes inside it, and before the reply
    // that holds it is freed.
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

void BuildKeyboardLayoutList()
{
    std::vector<TCKeyboardLayout>& list = KeyboardLayouts();
    // Cleared first, so that the early returns below leave an empty list and not an old one.
    list.clear();
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    const QByteArray names = ReadXkbRulesNames(x11->connection());
    const QByteArray rules = names.left(names.indexOf('\0'));
    // The name becomes a file name inside the rules folder, so one with a slash is refused.
    if (rules.isEmpty() || rules.contains('/'))
        return;
    const QByteArray xml = ReadFile(QStringLiteral("/usr/share/X11/xkb/rules/%1.xml").arg(QString::fromLatin1(rules)));
    list = KeyboardLayoutsFromRulesNames(names, xml);
}
