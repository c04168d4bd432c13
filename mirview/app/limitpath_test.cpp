/*
 * Checks the XML reader and the save-path policy built on it, using files from the fixture folder
 * and short documents written in the tests. The reader tests look at the tree it builds and at its
 * refusal of broken input. The policy tests parse a fixture, then compare the rules in order, the
 * paths they match and the save flag. Each test makes its own reader or policy object, so no state
 * passes from one test to the next. The xmllint program must be on the search path, because
 * several fixtures are also judged by it.
 */
#include "app/limitpath.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "app/xmlreader.h"
#include "mir_testdirs.h"

namespace {

QString Fixture(const char* name)
{
    return QStringLiteral(MIR_SOURCE_DIR "/testdata/limitpath/") + QLatin1String(name);
}

// The fixtures' verdict from an outside checker, so a test never trusts our reader about whether a
// file is XML at all.
bool XmllintAccepts(const QString& path)
{
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    // A program that does not start, crashes or runs past ten seconds counts as a refusal, just
    // like a file that is not well-formed.
    return lint.waitForFinished(10000) && lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
}

} // namespace

TEST(XmlReader, BuildsTheTreeWithTextsWithoutBlanksAndAttributesByAnyCase)
{
    XmlDocument xml;
    // The comment holds a ">" of its own, and the attribute has blanks around "=" and before the
    // closing ">". The text "x y\n z" must come out as "xyz".
    ASSERT_TRUE(xml.Parse("<?xml version=\"1.0\"?><!-- a > b --><a><b/><PATH type = \"root\" >x y\n z</PATH>"
                          "<c>one</c></a>"));
    XmlNode* root = xml.Root();
    EXPECT_EQ(root->m_name, QStringLiteral("a"));
    // The declaration and the comment before the root leave no nodes; b, PATH and c are the three
    // children.
    ASSERT_EQ(root->m_children.size(), 3u);
    XmlNode* path = XmlDocument::FindChild(root, QStringLiteral("path"));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->m_text, QStringLiteral("xyz"));
    EXPECT_EQ(path->GetAttribute(QStringLiteral("TYPE")), QStringLiteral("root"));
    // A missing attribute reads as an empty string, so callers need no separate test for its
    // presence.
    EXPECT_EQ(path->GetAttribute(QStringLiteral("kind")), QString());
    EXPECT_EQ(XmlDocument::FirstChild(root)->m_name, QStringLiteral("b"));
    EXPECT_EQ(XmlDocument::NextSibling(path)->m_text, QStringLiteral("one"));
    EXPECT_EQ(XmlDocument::NextSibling(XmlDocument::NextSibling(path)), nullptr);
    EXPECT_EQ(XmlDocument::NextSibling(root), nullptr);
    EXPECT_EQ(XmlDocument::FindChild(nullptr, QStringLiteral("a")), nullptr);
    // The same document without a final line break, and with one, give the same tree.
    XmlDocument other;
    ASSERT_TRUE(other.Parse("<a><b>t</b></a>\n"));
    EXPECT_EQ(other.Root()->m_children.at(0)->m_text, QStringLiteral("t"));
}

TEST(XmlReader, AFileThatIsNotWellFormedIsRefusedWhole)
{
    ASSERT_FALSE(XmllintAccepts(Fixture("malformed.xml")));
    XmlDocument xml;
    EXPECT_FALSE(xml.Load(Fixture("malformed.xml")));
    // After a refusal Root() can still be dereferenced: it is a node without name or children, not
    // a partial tree.
    EXPECT_TRUE(xml.Root()->m_name.isEmpty());
    EXPECT_TRUE(xml.Root()->m_children.empty());
    EXPECT_FALSE(xml.Load(Fixture("missing.xml")));
    EXPECT_FALSE(xml.Parse(QByteArray()));
}

TEST(LimitPath, ReadsTheDeploymentsRulesInOrderWithMacrosExpanded)
{
    ASSERT_TRUE(XmllintAccepts(Fixture("policy.xml")));
    LimitPathPolicy policy;
    ASSERT_TRUE(policy.Parse(Fixture("policy.xml")));
    // " O n " loses its blanks and is compared lower-cased.
    EXPECT_EQ(policy.IsSaveAllowed(), 1u);
    const auto& rules = policy.Rules();
    // A fatal check, because the loop below indexes the five expected entries by the size of the
    // rule list.
    ASSERT_EQ(rules.size(), 5u);
    // This folder depends on the user and the machine, so the expected text of the last rule is
    // computed here.
    const QString appData = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    struct Expect {
        uint32_t kind;
        QString text;
    } expected[] = {
        {LimitPathRule::kRoot, QStringLiteral("/")},
        {LimitPathRule::kInclude, QStringLiteral("/opt/")},
        {LimitPathRule::kMySingleTemp, QStringLiteral("/srv/SharedTemp/")},
        {LimitPathRule::kUnknown, QStringLiteral("/home")},
        {LimitPathRule::kInclude, appData},
    };
    for (size_t i = 0; i < rules.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rules[i]->m_kind, expected[i].kind);
        EXPECT_EQ(rules[i]->m_text, expected[i].text);
    }
}

TEST(LimitPath, MatchesPathsByRuleKind)
{
    LimitPathPolicy policy;
    ASSERT_TRUE(policy.Parse(Fixture("policy.xml")));
    struct Case {
        const char* path;
        bool matches;
        uint32_t kind;
    } cases[] = {
        {"/letter.mrt", true, LimitPathRule::kRoot},
        {"/home/u/letter.mrt", false, 0xFFFF},         // the misspelt rule never matches
        {"/OPT/Mireth/x.mrt", true, LimitPathRule::kInclude},  // without case
        {"/srv/sharedtemp/x.mrt", true, LimitPathRule::kMySingleTemp},
        {"/var/x.mrt", false, 0xFFFF},                 // not a "path" element
        {"/tmp/x.mrt", false, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // 7 is no rule kind, so the check below proves that MatchPath writes 0xFFFF when nothing
        // matches.
        uint32_t kind = 7;
        EXPECT_EQ(policy.MatchPath(QString::fromLatin1(c.path), kind), c.matches);
        EXPECT_EQ(kind, c.kind);
    }
    uint32_t kind = 0;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_TRUE(policy.MatchPath(config + QStringLiteral("/a.mrt"), kind));
    EXPECT_EQ(kind, uint32_t(LimitPathRule::kInclude));
}

TEST(LimitPath, SaveIsAllowedOnlyByAnEmptyOrExactWord)
{
    struct Case {
        const char* file;
        bool parsed;
        uint32_t allowed;
    } cases[] = {
        {"save-yes.xml", true, 0},
        {"save-empty.xml", true, 1},
        {"save-substring.xml", true, 0},  // "on:ok" is no word of the list
        {"wrong-root.xml", false, 0},     // the root's name is compared with case
        {"no-section.xml", false, 0},
        {"malformed.xml", false, 0},
        {"missing.xml", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A wrong root or a missing section is still well-formed XML, so xmllint must refuse
        // malformed.xml alone. The case without a file skips this check.
        if (QFile::exists(Fixture(c.file))) {
            EXPECT_EQ(XmllintAccepts(Fixture(c.file)), QLatin1String(c.file) != QLatin1String("malformed.xml"));
        }
        LimitPathPolicy policy;
        EXPECT_EQ(policy.Parse(Fixture(c.file)), c.parsed);
        EXPECT_EQ(policy.IsSaveAllowed(), c.allowed);
    }
    // A malformed file gives no rules at all, not the ones before the fault.
    LimitPathPolicy broken;
    broken.Parse(Fixture("malformed.xml"));
    EXPECT_TRUE(broken.Rules().empty());
    uint32_t kind = 0;
    EXPECT_FALSE(broken.MatchPath(QStringLiteral("/tmp/a.mrt"), kind));
}
