/*
 * Holds the registry's lists against the headers of the source tree, which are read as text and
 * picked apart with regular expressions. The first test goes table by table: it cuts the struct's
 * body out of its header, collects the member names and wants the same names among the registered
 * slots and non-slots. The second starts from the headers of the listed folders, so that a table
 * or setter nobody registered comes to light. Whether a slot is filled plays no part here.
 */
#include "app/slotregistry.h"

#include <cstring>
#include <set>
#include <string>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>
#include "mir_testdirs.h"

namespace {

// A file that can't be opened gives the same empty string as an empty one; the first test asserts
// on that, while the folder scan just finds no match in it.
QString ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString SourcePath(const char* relative) { return QStringLiteral(MIR_SOURCE_DIR "/") + QLatin1String(relative); }

// The body of `struct <name> {…}` in a header, braces matched.
QString StructBody(const QString& text, const QString& name)
{
    // The brace must follow the name directly, so a forward declaration such as "struct X;" is
    // passed over.
    const QRegularExpression head(QStringLiteral("\\bstruct\\s+%1\\s*\\{").arg(name));
    const QRegularExpressionMatch m = head.match(text);
    if (!m.hasMatch())
        return {};
    // The match has already consumed the opening brace, hence a depth of 1 at the start.
    int depth = 1;
    qsizetype i = m.capturedEnd();
    const qsizetype start = i;
    for (; i < text.size() && depth > 0; ++i) {
        if (text.at(i) == QLatin1Char('{'))
            ++depth;
        else if (text.at(i) == QLatin1Char('}'))
            --depth;
    }
    // The loop leaves i one past the closing brace, which the extra 1 takes off. In "struct A {int
    // x;};" start is 10 and i ends at 17, so 6 characters remain: "int x;".
    return text.mid(start, i - 1 - start);
}

// The data members of a struct body: function pointers by the name in "(*name)", everything else
// by the last word before an initializer. Type aliases and nested declarations are no members.
std::set<std::string> Members(QString body)
{
    // Comments go before the split, since a semicolon inside one would cut a statement in two.
    body.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    std::set<std::string> names;
    for (QString statement : body.split(QLatin1Char(';'))) {
        statement = statement.simplified();
        if (statement.isEmpty() || QRegularExpression(QStringLiteral("^(using|static|struct|class|enum|public:|"
                                                                      "private:)\\b")).match(statement).hasMatch())
            continue;
        // Has to come before the last-word rule: "bool (*isFilled)()" ends in a parenthesis and
        // would give no name there.
        const QRegularExpressionMatch pointer =
            QRegularExpression(QStringLiteral("\\(\\s*\\*\\s*(\\w+)\\s*\\)")).match(statement);
        if (pointer.hasMatch()) {
            names.insert(pointer.captured(1).toStdString());
            continue;
        }
        // "int count = 0" is cut to "int count" and yields "count". A plain method declaration
        // ends in a parenthesis, so it adds nothing.
        statement = statement.split(QRegularExpression(QStringLiteral("\\s=\\s|\\{"))).front().trimmed();
        const QRegularExpressionMatch last = QRegularExpression(QStringLiteral("(\\w+)$")).match(statement);
        if (last.hasMatch())
            names.insert(last.captured(1).toStdString());
    }
    return names;
}

// "TCZelOp::SetUserOptionsFilter" and "FieldColorOptions()" by the function's own name.
std::string Identifier(const std::string& name)
{
    // "TCZelOp::SetUserOptionsFilter" has its last colon at 8, so the name starts at 9; without a
    // colon the whole string is kept.
    std::string id = name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1);
    if (id.size() > 2 && id.compare(id.size() - 2, 2, "()") == 0)
        id.resize(id.size() - 2);
    return id;
}

} // namespace

TEST(SlotRegistry, EveryMemberOfEverySlotTableIsRegistered)
{
    for (const TCSlotTable& table : SlotTables()) {
        SCOPED_TRACE(table.table);
        const QString header = ReadFile(SourcePath(table.header));
        ASSERT_FALSE(header.isEmpty()) << table.header;
        const std::set<std::string> members = Members(StructBody(header, QString::fromLatin1(table.type)));
        // An empty set means the struct was not found or nothing in it was recognised. Without
        // this stop, a table with no registered names would pass unnoticed.
        ASSERT_FALSE(members.empty());
        std::set<std::string> registered;
        for (const TCServiceSlot& s : ServiceSlots())
            if (!std::strcmp(s.table, table.table))
                registered.insert(s.name);
        for (const TCNotASlot& n : NotSlots()) {
            if (!std::strcmp(n.table, table.table)) {
                // insert() reports false for a name already present, so this also catches a
                // non-slot listed twice for the same table.
                EXPECT_TRUE(registered.insert(n.name).second) << n.name << " is a slot and no slot";
            }
        }
        // This direction finds a member added to the header without an entry; the next loop finds
        // an entry left behind after a member was renamed or removed.
        for (const std::string& m : members)
            EXPECT_TRUE(registered.count(m)) << table.table << "." << m << " is not registered";
        for (const std::string& r : registered)
            EXPECT_TRUE(members.count(r)) << table.table << "." << r << " is no member of " << table.type;
    }
}

TEST(SlotRegistry, EverySlotTableAndSetterOfTheSourceIsKnown)
{
    std::set<std::string> known;
    for (const TCSlotTable& t : SlotTables())
        known.insert(Identifier(t.table));
    // Only entries with an empty table are setters or settings of their own; members of a table
    // are covered by the table's accessor.
    for (const TCServiceSlot& s : ServiceSlots())
        if (!*s.table)
            known.insert(Identifier(s.name));
    for (const TCNotASlot& n : NotSlots())
        if (!*n.table)
            known.insert(Identifier(n.name));

    // Tables handed out by reference, and setters that take a hook, a filter, a service …
    const QRegularExpression table(QStringLiteral(
        "^\\s*(?:static\\s+|[A-Z]+_API\\s+)?[\\w:<>]+&\\s+(\\w*(?:Hooks|Services|Factories|Options|Lookup))\\(\\);"),
        QRegularExpression::MultilineOption);
    // The tail asks for something other than a closing parenthesis after the opening one, so a
    // function without parameters is not taken for a setter.
    const QRegularExpression setter(QStringLiteral(
        "^\\s*(?:static\\s+|[A-Z]+_API\\s+)?[\\w:<>*]+\\s+((?:Set|Install)\\w*(?:Hook|Filter|Query|Loader|Service|Responder|Factory|"
        "Lookup|Clock|Runner|Provider|Handler|Callback|Test))\\(\\s*[^)\\s]"),
        QRegularExpression::MultilineOption);
    int headers = 0;
    for (const char* folder : {"mirview", "framework", "outside", "satloader", "pathstore", "picengine", "include"}) {
        QDirIterator it(SourcePath(folder), {QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The second condition looks at the whole path, so a folder with "testing" in its name
            // drops out with its headers.
            if (path.endsWith(QLatin1String("_p.h")) || path.contains(QLatin1String("testing")))
                continue;
            ++headers;
            const QString text = ReadFile(path);
            for (const QRegularExpression* re : {&table, &setter}) {
                auto matches = re->globalMatch(text);
                while (matches.hasNext()) {
                    const std::string name = matches.next().captured(1).toStdString();
                    EXPECT_TRUE(known.count(name)) << name << " in " << path.toStdString()
                                                   << " is a slot table or setter the registry does not know";
                }
            }
        }
    }
    // With no headers the loops would check nothing and the test would pass, so a wrong source
    // folder has to fail here.
    EXPECT_GT(headers, 100) << "the source tree was not found";
}
