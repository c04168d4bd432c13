/*
 * Checks the layout list at two levels: from fixed property bytes and a small registry, where
 * order, groups and fallbacks are known exactly, and from a live Xvfb server with the system's own
 * registry. RulesNames builds the bytes for the first kind. The live test does the steps of
 * BuildKeyboardLayoutList by hand, because it connects to its own display and not to the one Qt
 * runs on.
 */
#include "app/keyboardlayouts.h"

#include <xcb/xcb.h>

#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include "framework/xvfb_testing.h"

namespace {

// A rules file in the XKB registry's form: two layouts, one with a variant.
const QByteArray kRulesXml = R"(<?xml version="1.0"?>
<xkbConfigRegistry version="1.1">
  <layoutList>
    <layout>
      <configItem><name>us</name><shortDescription>en</shortDescription><description>English (US)</description></configItem>
      <variantList>
        <variant><configItem><name>intl</name><description>English (US, intl.)</description></configItem></variant>
      </variantList>
    </layout>
    <layout>
      <configItem><name>kr</name><description>Korean</description></configItem>
      <variantList>
        <variant><configItem><name>kr104</name><description>Korean (101/104-key compatible)</description></configItem></variant>
      </variantList>
    </layout>
    <layout>
      <configItem><name>jp</name><description>Japanese</description></configItem>
    </layout>
  </layoutList>
</xkbConfigRegistry>
)";

// append() of a C string leaves out its ending zero, so each separator is added by hand. The last
// zero ends an empty options field.
QByteArray RulesNames(const char* layouts, const char* variants)
{
    QByteArray b("evdev");
    b.append('\0').append("pc105").append('\0').append(layouts).append('\0').append(variants).append('\0').append('\0');
    return b;
}

} // namespace

TEST(KeyboardLayouts, EveryGroupWithItsLanguageAndNameSortedByName)
{
    // The variants split into "", "kr104", "" and "", one for each layout, so only "kr" gets one.
    const auto list = KeyboardLayoutsFromRulesNames(RulesNames("us,kr,jp,xx", ",kr104,,"), kRulesXml);
    ASSERT_EQ(list.size(), 4u);
    struct Expect {
        const char* name;
        const char* id;
        uint32_t language;
        // Sorting by name gives the groups in the order 0, 2, 1, 3, which shows that an entry
        // keeps its group when it moves.
        int group;
    } expected[] = {
        {"English (US)", "us", 0, 0},
        {"Japanese", "jp", 1041, 2},
        {"Korean (101/104-key compatible)", "kr(kr104)", 1042, 1},
        {"xx", "xx", 0, 3},  // no description: the layout's own name
    };
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].m_displayName, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(list[i].m_layoutId, QString::fromLatin1(expected[i].id));
        EXPECT_EQ(list[i].m_languageId, expected[i].language);
        EXPECT_EQ(list[i].m_group, expected[i].group);
    }
    // The same layout twice keeps both, in group order.
    const auto twice = KeyboardLayoutsFromRulesNames(RulesNames("kr,kr", ","), kRulesXml);
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0].m_group, 0);
    EXPECT_EQ(twice[1].m_group, 1);
    // One field is fewer than the three needed to reach the layouts, so nothing is listed.
    EXPECT_TRUE(KeyboardLayoutsFromRulesNames(QByteArray("evdev"), kRulesXml).empty());
}

// Holds as long as the test process has no Qt application on the X11 platform: there is then no
// native interface to ask, and the list is left cleared.
TEST(KeyboardLayouts, NoneWithoutX)
{
    BuildKeyboardLayoutList();
    EXPECT_TRUE(KeyboardLayouts().empty());
}

TEST(KeyboardLayouts, TheXServersLayoutsAreRead)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    fw::VirtualDisplay x(700);
    const QString display = x.Display();
    ASSERT_FALSE(display.isEmpty());
    // Give the server a Korean layout beside the US one, as a session would.
    if (!QStandardPaths::findExecutable("setxkbmap").isEmpty())
        QProcess::execute("setxkbmap", {"-display", display, "-layout", "us,kr"});
    // A loaded machine may show the socket before the server answers: ask again for a while.
    QByteArray names;
    // Up to 50 tries with 100 ms between them, so about five seconds of waiting at most. Each try
    // makes a new connection, since one that failed stays in error.
    for (int i = 0; i < 50 && names.isEmpty(); ++i) {
        if (i > 0)
            QThread::msleep(100);
        xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
        if (!xcb_connection_has_error(c))
            names = ReadXkbRulesNames(c);
        // xcb_connect returns an object even when it fails, and that too must be released.
        xcb_disconnect(c);
    }
    ASSERT_FALSE(names.isEmpty());
    // The first field names the registry file, as it does in BuildKeyboardLayoutList.
    QFile rules(QStringLiteral("/usr/share/X11/xkb/rules/%1.xml").arg(QString::fromLatin1(names.left(names.indexOf('\0')))));
    ASSERT_TRUE(rules.open(QIODevice::ReadOnly));
    const auto list = KeyboardLayoutsFromRulesNames(names, rules.readAll());
    ASSERT_FALSE(list.empty());
    // Matches the id without a variant; both the plain server and the setxkbmap call are expected
    // to offer it.
    const auto us = std::find_if(list.begin(), list.end(), [](const TCKeyboardLayout& l) { return l.m_layoutId == "us"; });
    ASSERT_NE(us, list.end());
    EXPECT_EQ(us->m_displayName, QStringLiteral("English (US)"));
    // Checked only when the server took the second layout, which needs setxkbmap. "kr" stands
    // second in "us,kr", hence group 1.
    if (names.contains("us,kr")) {
        const auto kr = std::find_if(list.begin(), list.end(), [](const TCKeyboardLayout& l) { return l.m_layoutId == "kr"; });
        ASSERT_NE(kr, list.end());
        EXPECT_EQ(kr->m_languageId, 1042u);
        EXPECT_EQ(kr->m_group, 1);
    }
}
