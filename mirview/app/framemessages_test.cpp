/*
 * Checks the hand-over parser with a table of texts and a few single cases, then the screen-update
 * codes as one sequence. The parser tests need no set-up, while the last test works on
 * process-wide switches and puts them back itself.
 */
#include "app/framemessages.h"

#include <gtest/gtest.h>

namespace {

// One row: the text to parse and the fields expected from it; start stays 0 where no option is
// taken.
struct HandOverCase {
    const char* name;
    const char* text;
    const char* path;
    bool viewOnly;
    bool hasStart;
    int start;
};

// "/g1234567890" carries ten digits, one over the limit: the number is dropped, yet the token is
// still consumed and "a.mrt" remains as the path.
const HandOverCase kHandOvers[] = {
    {"SwitchesBeforeAQuotedPath", "/v /g12 \"/tmp/a b.mrt\"", "/tmp/a b.mrt", true, true, 12},
    {"DashSwitchesAndUpperCase", "-V -G7 /tmp/x.mrt", "/tmp/x.mrt", true, true, 7},
    {"UnknownSwitchIsSkipped", "/q \"/tmp/q.mrt\"", "/tmp/q.mrt", false, false, 0},
    {"NineDigitsAreTaken", "/g123456789 a.mrt", "a.mrt", false, true, 123456789},
    {"TenDigitsAreIgnored", "/g1234567890 a.mrt", "a.mrt", false, false, 0},
    {"NumberAtTheEndOfTheText", "/g42", "", false, true, 42},
    {"TextAfterTheLastQuoteIsCut", "\"/tmp/c.mrt\" trailing", "/tmp/c.mrt", false, false, 0},
};

} // namespace

TEST(HandOverText, SwitchesAndPathAreTakenApart)
{
    for (const HandOverCase& c : kHandOvers) {
        SCOPED_TRACE(c.name);
        const THandOverRequest r = ParseHandOverText(QString::fromUtf8(c.text));
        EXPECT_EQ(r.path, QString::fromUtf8(c.path));
        EXPECT_EQ(r.viewOnly, c.viewOnly);
        EXPECT_EQ(r.hasStartOption, c.hasStart);
        EXPECT_EQ(r.startOption, c.start);
    }
}

TEST(HandOverText, ATextWithoutSwitchesOrQuotesIsThePath)
{
    // The second text begins with a slash, but its first token "/home/u/my" holds further slashes,
    // so parsing stops there and the blank in the name survives.
    for (const QString& text : {QStringLiteral("docs/my file.mrt"), QStringLiteral("/home/u/my file.mrt")}) {
        const THandOverRequest r = ParseHandOverText(text);
        EXPECT_EQ(r.path, text);
        EXPECT_FALSE(r.viewOnly);
        EXPECT_FALSE(r.hasStartOption);
    }
}

TEST(HandOverText, AnAbsolutePathAfterSwitchesIsNoSwitch)
{
    const THandOverRequest r = ParseHandOverText(QStringLiteral("/v /home/u/a.mrt"));
    EXPECT_EQ(r.path, QStringLiteral("/home/u/a.mrt"));
    EXPECT_TRUE(r.viewOnly);
}

TEST(HandOverText, APathLongerThan260CharactersIsKeptWhole)
{
    // 5 + 300 + 4 = 309 characters.
    const QString longPath = QStringLiteral("/tmp/") + QString(300, QLatin1Char('n')) + QStringLiteral(".mrt");
    EXPECT_EQ(ParseHandOverText(QLatin1Char('"') + longPath + QLatin1Char('"')).path, longPath);
}

TEST(ScreenUpdate, SaveThenRestoreGivesTheSwitchesBackExactly)
{
    TCScreenUpdateSwitches& s = ScreenUpdateSwitches();
    const TCScreenUpdateSwitches saved = s;
    // A mixed pattern, so that a true restore can be told from setting or clearing all four.
    s.current = {1, 0, 1, 0};
    ApplyScreenUpdate(2);
    EXPECT_EQ(s.current, (std::array<uint8_t, 4>{0, 0, 0, 0}));
    // Changing the current values between save and restore shows that code 1 leaves the backup
    // alone.
    ApplyScreenUpdate(1);
    EXPECT_EQ(s.current, (std::array<uint8_t, 4>{1, 1, 1, 1}));
    ApplyScreenUpdate(3);
    EXPECT_EQ(s.current, (std::array<uint8_t, 4>{1, 0, 1, 0}));
    ApplyScreenUpdate(7); // no such code
    EXPECT_EQ(s.current, (std::array<uint8_t, 4>{1, 0, 1, 0}));
    ApplyScreenUpdate(0);
    EXPECT_EQ(s.current, (std::array<uint8_t, 4>{0, 0, 0, 0}));
    s = saved;
}
