// Quick correction while typing and the selection's Hangul/English conversion, on a document
// through the real caret and the installed character handler.
#include "hangul/quickcorrector.h"

#include <set>

#include "app/appstate.h"
#include "caret/caretedit_testdoc.h"
#include "editing/editservices.h"
#include "editing/zelop.h"
#include "hangul/keystrokerecord.h"

namespace {

class QuickCorrectorTest : public CaretEditTest {
protected:
    void SetUp() override
    {
        CaretEditTest::SetUp();
        auto corrector = std::make_unique<TCQuickCorrector>();
        corrector->Table().autoConvert = 1;
        corrector->StartEnglishCheck();
        // 에서 after an English word.
        corrector->Postpositions().Parse(QByteArray("\xBF\xA1\xBC\xAD dp tj\n"));
        m_saved = ExchangeQuickCorrector(std::move(corrector));
        m_check = EnglishWordCheck();
        EnglishWordCheck() = [](const QString& w) {
            static const std::set<QString> words = {QStringLiteral("hello"), QStringLiteral("file"), QStringLiteral("DKSSUD")};
            return words.count(w) > 0;
        };
        m_imeNative = EditState().imeNative;
        m_choice = EditState().inputMethodChoice;
        EditState().inputMethodChoice = 0;
        Caret().SetImeMode(false);
    }
    void TearDown() override
    {
        ExchangeQuickCorrector(std::move(m_saved));
        EnglishWordCheck() = m_check;
        EditState().imeNative = m_imeNative;
        EditState().inputMethodChoice = m_choice;
        CaretEditTest::TearDown();
    }
    void Type(const QString& text)
    {
        TCScopedEditFlag dispatch(EditState().keyboardDispatch, true);
        for (QChar c : text)
            EditingServices().caretChar(Caret(), c.unicode(), 1, 1);
    }
    std::unique_ptr<TCQuickCorrector> m_saved;
    std::function<bool(const QString&)> m_check;
    bool m_imeNative = false;
    int m_choice = 0;
};

TEST_F(QuickCorrectorTest, WordTypedInTheWrongModeTurnsIntoTheMeantOne)
{
    struct Case {
        const char* name;
        bool native;
        const char* typed;
        const char* expected;
        bool switched;
    } cases[] = {
        {"English keys meant as Hangul", false, "dkssud ", "안녕 ", true},
        {"capitals stay", false, "DKSSUD ", "DKSSUD ", false},
        {"an English word stays", false, "file ", "file ", false},
        {"a postposition after an English word", false, "filedptj ", "file에서 ", true},
        {"Hangul keys meant as English", true, "ㅗ디ㅣㅐ ", "hello ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(QString());
        Caret().SetImeMode(c.native);
        Type(QString::fromUtf8(c.typed));
        EXPECT_EQ(Text(), QString::fromUtf8(c.expected) + QChar(10));
        EXPECT_EQ((Caret().m_nativeInput & 1) != 0, c.native != c.switched);
    }
}

TEST_F(QuickCorrectorTest, AWordTypedWithShiftInKoreanModeComesBackWithItsCapitals)
{
    EnglishWordCheck() = [](const QString& w) { return w == QStringLiteral("Seoul"); };
    // "Seoul" on the Korean layout: Shift+s gives ㄴ, then e and o make 대, u ㅕ, l ㅣ; each
    // character keeps the keys that typed it, as the input method's composition records them.
    const struct {
        char16_t c;
        std::vector<bool> shifts;
    } keys[] = {{u'ㄴ', {true}}, {u'대', {false, false}}, {u'ㅕ', {false}}, {u'ㅣ', {false}}};
    for (const bool shifted : {true, false}) {
        SCOPED_TRACE(shifted);
        SetText(QString());
        Caret().SetImeMode(true);
        for (const auto& k : keys) {
            KeystrokeRecord().Clear();
            for (size_t i = 0; i < k.shifts.size(); ++i)
                KeystrokeRecord().Append(k.shifts[i] && shifted, false);
            ASSERT_EQ(Caret().InsertTypedChar(k.c, 0, 0, 1, 4), 1);
        }
        KeystrokeRecord().Clear();
        Type(QStringLiteral(" "));
        // Without the Shift the word reads "seoul", which is no English word: it stays.
        EXPECT_EQ(Text(), (shifted ? QStringLiteral("Seoul ") : QString::fromUtf8("ㄴ대ㅕㅣ ")) + QChar(10));
        EXPECT_EQ((Caret().m_nativeInput & 1) != 0, !shifted);
    }
}

TEST_F(QuickCorrectorTest, DigitsAndPunctuationEndAWordButTheApostropheDoesNot)
{
    for (const char16_t end : {u'1', u'-', u'/', u'(', u']', u'.', u'\t'}) {
        SCOPED_TRACE(int(end));
        SetText(QString());
        Caret().SetImeMode(false);
        Type(QStringLiteral("dkssud") + QChar(end));
        EXPECT_EQ(Text(), QString::fromUtf8("안녕") + QChar(end) + QChar(10));
    }
    SetText(QString());
    Caret().SetImeMode(false);
    Type(QStringLiteral("dkssud'"));
    EXPECT_EQ(Text(), QStringLiteral("dkssud'\n"));
}

TEST_F(QuickCorrectorTest, WithoutTheConversionNothingChanges)
{
    const auto converter = TCAppState::Instance().GetHangulConverter();
    ASSERT_TRUE(converter); // the start-up's
    TCAppState::Instance().SetHangulConverter(nullptr);
    SetText(QString());
    Type(QStringLiteral("dkssud "));
    TCAppState::Instance().SetHangulConverter(converter);
    EXPECT_EQ(Text(), QStringLiteral("dkssud \n"));
}

TEST_F(QuickCorrectorTest, SelectionConversionIsOneUndoStep)
{
    SetText(QStringLiteral("dkssud gksrmf tkfkd"));
    Caret().SetSelection(Body()->GetFirstLine(), 0, Body()->GetFirstLine(), 19);
    ASSERT_EQ(doc->GetZelOp()->ConvertSelectionWords(0, 1), 1);
    EXPECT_EQ(Text(), QString::fromUtf8("안녕 한글 사랑\n"));
    ASSERT_NE(Undo().CanUndo(), 0);
    Undo().Undo(doc->GetZelOp());
    EXPECT_EQ(Text(), QStringLiteral("dkssud gksrmf tkfkd\n"));
    EXPECT_EQ(Undo().CanUndo(), 0);
}

TEST_F(QuickCorrectorTest, TextCaretConvertsTheWordBeforeItAndSwitchesTheMode)
{
    SetText(QStringLiteral("abc dkssud"));
    PlaceAt(10);
    ASSERT_EQ(doc->GetZelOp()->ConvertSelectionWords(0, 1), 1);
    EXPECT_EQ(Text(), QString::fromUtf8("abc 안녕\n"));
    EXPECT_TRUE(Caret().m_nativeInput & 1);
    // With the built-in keyboard chosen nothing happens.
    EditState().inputMethodChoice = 1;
    PlaceAt(3);
    EXPECT_EQ(doc->GetZelOp()->ConvertSelectionWords(0, 1), 0);
    EXPECT_EQ(Text(), QString::fromUtf8("abc 안녕\n"));
}

// The word pass sees back to the third blank, so an entry of two words matches a paragraph that
// begins with them; the end-of-word pass run after a blank was typed (the mode-change handler's
// case) leaves the caret after that blank.
TEST_F(QuickCorrectorTest, PassesCollectThroughTheCaretsService)
{
    TCQuickCorrector& corrector = *QuickCorrector();
    corrector.Table().autoConvert = 0;
    corrector.Table().quickCorrection = 1;
    corrector.Table().entries.push_back({QStringLiteral("in teh"), QStringLiteral("in the"), 0});
    SetText(QString());
    Type(QStringLiteral("in teh "));
    EXPECT_EQ(Text(), QStringLiteral("in the \n"));

    corrector.Table().quickCorrection = 0;
    SetText(QStringLiteral("dkssud "));
    PlaceAt(7);
    ASSERT_TRUE(corrector.ConvertWordBeforeCaret(*doc->GetZelOp(), false));
    EXPECT_EQ(Text(), QString::fromUtf8("안녕 \n"));
    EXPECT_EQ(Offset(), 3);
}

} // namespace
