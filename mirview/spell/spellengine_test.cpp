/*
 * Tests the word checker, the interactive check and the postposition corrector through their
 * public calls. The first test gives the same sampled and damaged dictionary words to the hunspell
 * command-line program and to SpellDictionaries and expects equal verdicts. The others drive a
 * SpellCheckerDriver in the order CreateDispatch, Open, then the checks, with a dialog script
 * standing in for the user where a dialog comes up. SpellDictionaries::Get() is shared by the
 * whole process, so a test that changes its folder or its user words puts that back afterwards.
 */
#include "spell/spellengine.h"
#include "spell/suffixcorrection.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "framework/profile_testing.h"
#include "framework/ui/dialogrunner.h"

namespace {

bool HaveHunspellTool()
{
    QProcess p;
    p.start(QStringLiteral("hunspell"), {QStringLiteral("-v")});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit;
}

// The words the hunspell program lists as misspelt, one language at a time.
QSet<QString> HunspellMisspelt(const QString& language, const QStringList& words)
{
    QProcess p;
    p.start(QStringLiteral("hunspell"), {QStringLiteral("-d"), language, QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("utf-8")});
    p.write(words.join(QLatin1Char('\n')).toUtf8() + '\n');
    // The program reads words until its input ends, so without this close it would keep waiting
    // and the wait below would run to its two-minute limit.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    QSet<QString> out;
    for (const QString& w : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.insert(w);
    return out;
}

// Every n-th entry of a dictionary file (its flags cut off, composed), of letters of one class.
QStringList SampleEntries(const QString& path, int stride, bool hangul)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    int line = 0;
    while (!f.atEnd()) {
        // Composing matters for Korean: the test below takes only precomposed syllables, U+AC00 to
        // U+D7A3, so an entry stored as separate jamo would be dropped without it.
        const QString entry = QString::fromUtf8(f.readLine()).trimmed().section(QLatin1Char('/'), 0, 0).normalized(QString::NormalizationForm_C);
        // The first line of a .dic file holds the entry count and no word, so it is passed over.
        // With a stride of 157 the lines taken are 157, 314, 471 and so on.
        if (++line == 1 || line % stride)
            continue;
        bool ok = entry.size() >= 2;
        for (QChar c : entry)
            ok = ok && (hangul ? (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) : IsLatinSpellLetter(c.unicode()));
        if (ok)
            out.append(entry);
    }
    return out;
}

TEST(SpellEngine, WordsAgreeWithTheHunspellProgram)
{
    if (!HaveHunspellTool() || !QFile::exists(QStringLiteral("/usr/share/hunspell/ko_KR.dic")))
        GTEST_SKIP() << "the hunspell program or the Korean dictionary is missing";
    fw::TempProfile profile;
    QStringList english = SampleEntries(QStringLiteral("/usr/share/hunspell/en_US.dic"), 157, false);
    QStringList korean = SampleEntries(QStringLiteral("/usr/share/hunspell/ko_KR.dic"), 211, true);
    ASSERT_GT(english.size(), 300);
    ASSERT_GT(korean.size(), 300);
    // Damaged copies: letters swapped, a syllable added; some stay words, the oracle says which.
    const int en = int(english.size()), ko = int(korean.size());
    // The bound was taken before the loop, so the copies appended here are not damaged in turn.
    // "hello" becomes "holleq"; in a two-letter word the swap changes nothing and the added q is
    // the whole damage.
    for (int i = 0; i < en; i += 2) {
        QString w = english[i];
        std::swap(w[1], w[w.size() - 1]);
        english.append(w + QStringLiteral("q"));
    }
    // The remainder stays below 11172, the number of precomposed syllables, so the added character
    // is always one of them: i = 2 gives 74 and U+AC4A.
    for (int i = 0; i < ko; i += 2)
        korean.append(korean[i] + QString(QChar(0xAC00 + (i * 37) % 11172)));
    const QSet<QString> englishWrong = HunspellMisspelt(QStringLiteral("en_US"), english);
    const QSet<QString> koreanWrong = HunspellMisspelt(QStringLiteral("ko_KR"), korean);
    ASSERT_GT(englishWrong.size(), 100);
    ASSERT_GT(koreanWrong.size(), 50);

    SpellDictionaries& d = SpellDictionaries::Get();
    ASSERT_TRUE(d.HasKorean());
    ASSERT_TRUE(d.HasEnglish());
    int disagreements = 0;
    // Equal values mean a disagreement, because one side says right and the other lists wrong. The
    // count runs on through both loops, but only the first nine words are printed.
    for (const QString& w : english)
        if (d.IsWordCorrect(w) == englishWrong.contains(w) && ++disagreements < 10)
            ADD_FAILURE() << w.toStdString();
    for (const QString& w : korean)
        if (d.IsWordCorrect(w) == koreanWrong.contains(w) && ++disagreements < 10)
            ADD_FAILURE() << w.toStdString();
    EXPECT_EQ(disagreements, 0);
    // Quick correction's English question is the same dictionary's answer.
    EXPECT_TRUE(IsEnglishWordCorrect(std::u16string(u"hello")));
    EXPECT_FALSE(IsEnglishWordCorrect(std::u16string(u"helo")));
    EXPECT_TRUE(IsEnglishWordCorrect(QStringLiteral("학교")));
}

TEST(SpellEngine, WithoutDictionariesEveryWordIsRightAndNoCheckerStarts)
{
    QTemporaryDir empty;
    SpellDictionaries::SetDictionaryFolderForTesting(empty.path());
    EXPECT_TRUE(SpellDictionaries::Get().IsWordCorrect(QStringLiteral("wrld")));
    EXPECT_TRUE(IsEnglishWordCorrect(QStringLiteral("wrld")));
    SpellCheckerDriver driver;
    EXPECT_FALSE(driver.CreateDispatch());
    EXPECT_FALSE(driver.Open(0, 1));
    EXPECT_TRUE(driver.CheckWord(QStringLiteral("wrld")));
    // The folder setting outlives the test, so it is reset for those that follow. The checks above
    // are EXPECTs, which do not return on failure, so this line is still reached.
    SpellDictionaries::SetDictionaryFolderForTesting({});
}

// The interactive check: the dialog's answers become corrections with offsets into the text sent.
TEST(SpellEngine, InteractiveCheckOffersCorrectionsAndResumesAfterThem)
{
    fw::TempProfile profile;
    SpellCheckerDriver driver;
    ASSERT_TRUE(driver.CreateDispatch());
    ASSERT_TRUE(driver.Open(0, 1));
    fw::ui::ScopedDialogScript script;
    QStringList asked;
    script.Answer<SpellDialogRecord>(SpellDialogRecord::kTemplate, [&](SpellDialogRecord& r) {
        asked.append(r.word);
        EXPECT_EQ(r.text.mid(r.start, r.length), r.word);
        if (r.word == QStringLiteral("wrld")) {
            EXPECT_TRUE(r.suggestions.contains(QStringLiteral("world")));
            r.action = SpellDialogRecord::Action::Replace;
            r.replacement = QStringLiteral("world");
        } else {
            r.action = SpellDialogRecord::Action::Ignore;
        }
        return fw::IDOK;
    });
    const QString text = QStringLiteral("a\r\nbig wrld of thngs");
    // A Replace answer makes the call return with a correction waiting; the caller fetches it with
    // GetCorrection before sending the corrected text.
    ASSERT_EQ(driver.CheckText(text), SpellCheckerDriver::kCorrectionWaiting);
    EXPECT_EQ(driver.GetStatus(), 0);
    QString replacement;
    int16_t start = -1, length = -1;
    ASSERT_TRUE(driver.GetCorrection(replacement, start, length));
    EXPECT_EQ(replacement, QStringLiteral("world"));
    // Offsets refer to the text as sent, with the line break as two characters: a, CR, LF, b, i, g
    // and the blank fill 0 to 6, so wrld begins at 7.
    EXPECT_EQ(start, 7);
    EXPECT_EQ(length, 4);
    EXPECT_NE(driver.GetStatus() & 0x8000, 0);
    // The corrected text comes back: the walk goes on after the correction, not from the start.
    EXPECT_EQ(driver.CheckText(QStringLiteral("a\r\nbig world of thngs")), SpellCheckerDriver::kPassed);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("wrld"), QStringLiteral("thngs")}));
}

TEST(SpellEngine, CancelIgnoreAllAndTheUserDictionary)
{
    fw::TempProfile profile;
    SpellCheckerDriver driver;
    ASSERT_TRUE(driver.CreateDispatch());
    ASSERT_TRUE(driver.Open(0, 3));
    fw::ui::ScopedDialogScript script;
    int shown = 0;
    SpellDialogRecord::Action answer = SpellDialogRecord::Action::IgnoreAll;
    script.Answer<SpellDialogRecord>(SpellDialogRecord::kTemplate, [&](SpellDialogRecord& r) {
        ++shown;
        r.action = answer;
        return fw::IDOK;
    });
    EXPECT_EQ(driver.CheckText(QStringLiteral("zorbl zorbl")), SpellCheckerDriver::kPassed);
    EXPECT_EQ(shown, 1);
    answer = SpellDialogRecord::Action::AddToDictionary;
    EXPECT_EQ(driver.CheckText(QStringLiteral("quuxle")), SpellCheckerDriver::kPassed);
    EXPECT_TRUE(SpellDictionaries::Get().IsWordCorrect(QStringLiteral("quuxle")));
    QFile file(SpellDictionaries::UserDictionaryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("quuxle\n"));
    EXPECT_TRUE(file.fileName().startsWith(profile.Root()));
    // The added word would otherwise stay known to the shared dictionaries in later tests.
    SpellDictionaries::Get().ForgetUserWords();

    fw::ui::ScopedDialogScript cancel; // an unscripted dialog answers Cancel
    EXPECT_EQ(driver.CheckText(QStringLiteral("fine blarg")), SpellCheckerDriver::kCancelled);
    driver.Close();
    // The cancelling script is still in force, so passing shows that a closed driver lets the text
    // through without a dialog.
    EXPECT_EQ(driver.CheckText(QStringLiteral("blarg")), SpellCheckerDriver::kPassed);
}

TEST(SpellEngine, PostpositionsFollowTheFinalSound)
{
    // The first firstLength units of the text give way to the word, and the particle after them is
    // chosen by the word's last sound. In the first row 이름 is replaced by 철수, which ends in a
    // vowel, so 은 becomes 는. 서울 ends in ㄹ and takes 로 as a vowel would, while 부산 takes 으로; 2 is
    // judged as it is read in Korean, 이, hence 와.
    struct Case {
        const char* word;
        const char* text; // first part, then what follows the field
        // Counted in UTF-16 units after fromUtf8, not in bytes: 이름 is 2 here though it has 6 bytes
        // in the literal.
        int firstLength;
        const char* expected;
    } cases[] = {
        {"철수", "이름은 왔다", 2, "철수는 왔다"},
        {"영민", "이름는 왔다", 2, "영민은 왔다"},
        {"서울", "주소으로 간다", 2, "서울로 간다"},
        {"부산", "주소로 간다", 2, "부산으로 간다"},
        {"사과", "과일이 있다", 2, "사과가 있다"},
        {"책", "물건를", 2, "책을"},
        {"2", "번호과 함께", 2, "2와 함께"},
        {"Tom", "이름가", 2, "Tom이"},
    };
    SpellCheckerDriver driver;
    ASSERT_TRUE(driver.CreateDispatch());
    ASSERT_TRUE(driver.Open(0, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        QString result;
        ASSERT_TRUE(driver.CorrectSuffix(QString::fromUtf8(c.word), int16_t(c.firstLength), QString::fromUtf8(c.text), result));
        EXPECT_EQ(result, QString::fromUtf8(c.expected));
    }
    // The same through the program's suffix corrector, which leaves the text alone when nothing fits.
    TCSuffixCorrection corrector;
    ASSERT_TRUE(corrector.IsStarted());
    QString corrected = QStringLiteral("unchanged");
    // The arguments run the other way round from the driver's CorrectSuffix: the text comes first
    // and the word last.
    EXPECT_EQ(corrector.Correct(QString::fromUtf8("이름은 왔다"), 2, QString::fromUtf8("철수"), corrected), 1);
    EXPECT_EQ(corrected, QString::fromUtf8("철수는 왔다"));
    corrected = QStringLiteral("unchanged");
    // A blank, not a particle, follows the first two units, so nothing fits and the output string
    // keeps its old value.
    EXPECT_EQ(corrector.Correct(QString::fromUtf8("이름 다음"), 2, QStringLiteral("x"), corrected), 0);
    EXPECT_EQ(corrected, QStringLiteral("unchanged"));
    QString result;
    EXPECT_FALSE(driver.CorrectSuffix(QStringLiteral("x"), 2, QString::fromUtf8("이름 다음"), result));
    EXPECT_FALSE(driver.CorrectSuffix(QStringLiteral("x"), 9, QStringLiteral("ab"), result));
}

} // namespace
