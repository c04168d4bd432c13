// HTML bytes to text: pages written by iconv in the Asian code pages and declared by their
// charset names, EUC-JP against glibc's iconv (and its table regenerated), the byte-order marks,
// the meta-tag rules and the fallbacks.
#include "interchange/htmldecoding.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "interchange/htmlreaderstate.h"
#include "mir_testdirs.h"

namespace {

// Failures here are EXPECTs, so the caller still gets whatever output there was and has to check
// it.
QByteArray RunTool(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    // Closing the input tells the program that no more is coming. Without it iconv would go on
    // waiting and the call would run into the one-minute limit.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Sets the system language the reader sees for a scope.
class SystemLanguage {
public:
    // The old language is saved before the body overwrites it, and it comes back even when an
    // ASSERT leaves the test early. The state is shared with the decoder, so a language left
    // behind would change the results of later tests.
    explicit SystemLanguage(uint16_t id) : m_saved(HtmlReaderState().systemLanguage) { HtmlReaderState().systemLanguage = id; }
    ~SystemLanguage() { HtmlReaderState().systemLanguage = m_saved; }

private:
    uint16_t m_saved;
};

} // namespace

TEST(HtmlDecoding, PagesIconvWroteInTheAsianCodePagesComeBack)
{
    // The iconv name writes the bytes and the charset name is what the page declares. They differ
    // on purpose: 똠 and 펲 are in code page 949 but not in the plain Korean set, so a page that
    // says euc-kr must still be read with the larger table.
    const struct {
        const char* iconvName;
        const char* charset;
        const char16_t* text;
    } pages[] = {
        {"CP949", "euc-kr", u"한국어 문서: 똠방각하, 펲시콜라, 漢字 그리고 ㈜ ①"},
        {"CP932", "shift_jis", u"日本語の文書です。～ ①②　ｶﾀｶﾅ ― ∥ ＼"},
        {"CP950", "big5", u"繁體中文文件，包含標點符號：「」『』"},
        {"CP936", "gb2312", u"简体中文文档，包括标点符号：“”《》"},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.iconvName);
        // The charset is given once through the content value and once as an attribute, the second
        // time with the tag's name in capitals.
        for (const char* form : {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">",
                                 "<META charset=\"%1\">"}) {
            // Both texts go in by one arg call, so neither is searched for place markers after it
            // has been put in.
            const QString source = QStringLiteral("<html><head><title>t</title>%1</head><body><p>%2</p></body></html>")
                                       .arg(QString::fromLatin1(form).arg(QString::fromLatin1(p.charset)),
                                            QString::fromUtf16(p.text));
            const QByteArray bytes = RunTool(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                                                   QStringLiteral("-t"), QLatin1String(p.iconvName)},
                                         source.toUtf8());
            ASSERT_FALSE(bytes.isEmpty());
            // The whole page is compared, so the markup around the text has to survive as well.
            EXPECT_EQ(html::DecodeHtmlBytes(bytes).toStdString(), source.toStdString());
        }
    }
}

TEST(HtmlDecoding, EucJpCellsAreIconvsButA1C0AndTheTableIsRegenerated)
{
    // The committed table is what its generator makes from glibc's iconv today.
    const QByteArray generated = RunTool(QStringLiteral("/usr/bin/python3"),
                                     {QStringLiteral(MIR_SOURCE_DIR "/mirview/interchange/make_eucjptable.py")}, {});
    // Compared byte for byte, so a changed generator or another iconv table shows up here before
    // the cells are looked at.
    QFile committed(QStringLiteral(MIR_SOURCE_DIR "/mirview/interchange/eucjptable.inc"));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    EXPECT_EQ(generated, committed.readAll());

    // Every cell the decoder fills, through the iconv program: equal but A1 C0.
    QByteArray pairs;
    QByteArray fill;
    int filled = 0;
    // All 94 * 94 = 8836 pairs from A1 A1 to FE FE are tried, each decoded on its own.
    for (int row = 0; row < 94; ++row)
        for (int cell = 0; cell < 94; ++cell) {
            const char pair[2] = {char(0xA1 + row), char(0xA1 + cell)};
            const QString one = html::DecodeEucJp(QByteArrayView(pair, 2));
            // One character for each pair is what lets the loop below find pair i at byte 2 * i.
            ASSERT_EQ(one.size(), 1);
            if (one[0].unicode() == 0x3013 && !(row == 1 && cell == 13)) // 0xA2AE is the geta mark itself
                continue;
            pairs.append(pair, 2);
            ++filled;
        }
    // The other 1957 cells are empty. A fixed number catches cells lost from the table, which the
    // comparison with iconv would not notice because they are skipped above.
    EXPECT_EQ(filled, 6879);
    // All pairs go through a single run of the program. The byte order is named so that iconv puts
    // no mark in front, which would shift each character by one.
    const QByteArray utf16 = RunTool(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("EUC-JP"),
                                                           QStringLiteral("-t"), QStringLiteral("UTF-16LE")},
                                 pairs);
    const QString ours = html::DecodeEucJp(pairs);
    // An ASSERT because the loop reads utf16 by the index of ours and would run past its end if it
    // were shorter.
    ASSERT_EQ(utf16.size(), ours.size() * 2);
    int differences = 0;
    for (qsizetype i = 0; i < ours.size(); ++i) {
        // The casts stop a byte of 80 or above from being extended with its sign and spoiling the
        // other half.
        const char16_t theirs = char16_t(uint8_t(utf16[2 * i]) | uint8_t(utf16[2 * i + 1]) << 8);
        if (theirs == ours[i].unicode())
            continue;
        ++differences;
        EXPECT_EQ(pairs.mid(2 * i, 2), QByteArray("\xa1\xc0")) << "cell " << i;
        EXPECT_EQ(ours[i].unicode(), 0x005C);
    }
    // Counted because the checks in the loop would also pass if there were no difference at all.
    EXPECT_EQ(differences, 1);
    EXPECT_EQ(html::DecodeEucJp(QByteArray("a\xa1\xc1\xa1\xc2")), QString::fromUtf16(u"a\u301C\u2016"));
    EXPECT_EQ(html::DecodeEucJp(QByteArray("x\xa4")), QString::fromUtf16(u"x\u3013")) << "a lone lead byte";
    // A pair outside the table uses up both its bytes and gives one mark, not two.
    EXPECT_EQ(html::DecodeEucJp(QByteArray("\x8e\xb1")), QString::fromUtf16(u"\u3013"));
}

TEST(HtmlDecoding, MarksMetaTagsAndFallbacks)
{
    // The length is passed because the text holds zero bytes and would otherwise end at the first.
    // The fifth byte has no partner and is dropped.
    EXPECT_EQ(html::DecodeUtf16Le(QByteArray("a\0b\0c", 5)), QStringLiteral("ab"));
    EXPECT_EQ(html::DecodeUtf16Be(QByteArray("\0a\0b", 4)), QStringLiteral("ab"));
    EXPECT_EQ(html::DecodeHtmlBytes(QByteArray("\xff\xfe", 2)), QString());
    // Two bytes EF BB are no mark: read by character set (valid UTF-8 they are not).
    {
        SystemLanguage korean(1042);
        // EF asks for two more bytes and only one follows, so the UTF-8 test fails and the
        // language decides.
        EXPECT_EQ(html::DecodeHtmlBytes(QByteArray("\xef\xbb")), QString(QChar(0x7664))) << "one character of code page 949";
    }

    const QByteArray meta = "<html><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-KR\">";
    // The number comes from the charset table; decoding treats 51949 like 949.
    EXPECT_EQ(html::CharsetFromMetaTags(meta), 51949);
    // The content value names no charset, so the attribute's big5 is kept.
    EXPECT_EQ(html::CharsetFromMetaTags("<head><meta charset=\"big5\" http-equiv=\"content-type\" content=\"text/html\">"), 950);
    // The first meta tag has no charset and is passed over; the second one decides.
    EXPECT_EQ(html::CharsetFromMetaTags("<head><meta name=x><meta charset=shift-jis>"), 932);
    EXPECT_EQ(html::CharsetFromMetaTags("<head><meta charset=ks-c-5601-1987>"), 949);
    EXPECT_EQ(html::CharsetFromMetaTags("<body><meta charset=big5>"), 0) << "no head";
    EXPECT_EQ(html::CharsetFromMetaTags("<head><meta charset=klingon>"), 0);
    EXPECT_EQ(html::CharsetFromContent(QStringLiteral("text/html; CHARSET = utf-8;x")), QStringLiteral("utf-8"));
    EXPECT_EQ(html::CharsetFromContent(QStringLiteral("text/html")), QString());

    // Without a charset: valid UTF-8 is UTF-8, anything else the system language's code page.
    const QByteArray korean = QStringLiteral("<p>한글</p>").toUtf8();
    {
        // This language has no code page of its own here, so the right text can only come from the
        // UTF-8 test.
        SystemLanguage english(1033);
        EXPECT_EQ(html::DecodeHtmlBytes(korean), QStringLiteral("<p>한글</p>"));
    }
    // C7 is a valid UTF-8 lead byte, but D1 is no continuation byte, so the data is refused as
    // UTF-8. D6 D0 in the next line fails in the same way.
    const QByteArray cp949("<p>\xc7\xd1\xb1\xdb</p>");
    const QByteArray gbk("<p>\xd6\xd0\xce\xc4</p>");
    {
        SystemLanguage language(1042);
        EXPECT_EQ(html::DecodeHtmlBytes(cp949), QStringLiteral("<p>한글</p>"));
    }
    {
        SystemLanguage language(2052);
        EXPECT_EQ(html::DecodeHtmlBytes(gbk), QStringLiteral("<p>中文</p>")) << "the People's Republic reads GBK";
    }
    {
        SystemLanguage language(1041);
        EXPECT_EQ(html::DecodeHtmlBytes(QByteArray("\x93\xfa\x96\x7b")), QStringLiteral("日本"));
    }
    // A page no decoder knows still shows, in the system code page.
    EXPECT_EQ(html::DecodeCodePage(QByteArray("\xc7\xd1"), 12345), QStringLiteral("한"));
    // 1252 is not in the list of names and is reached through the "windows-" prefix, while 950
    // below is found by its listed name.
    EXPECT_EQ(html::DecodeCodePage(QByteArray("caf\xe9"), 1252), QStringLiteral("café"));
    EXPECT_EQ(html::DecodeCodePage(QByteArray("\xa4\xa4"), 950), QStringLiteral("中"));
}
