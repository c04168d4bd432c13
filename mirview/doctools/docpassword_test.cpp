#include "doctools/docpassword.h"
#include "outside/docstore/passworddigest.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "framework/prompt.h"
#include "framework/strings.h"

namespace {

// String n reads "#n", so a test sees which text was used.
const char* Strings(unsigned id)
{
    static std::map<unsigned, std::string> texts;
    auto& s = texts[id];
    if (s.empty())
        s = "#" + std::to_string(id);
    return s.c_str();
}

// Types the queued entries (nullopt presses Cancel) and records each dialog shown.
class ScriptedPasswordRunner : public PasswordDialogRunner {
public:
    void Type(const QString& entry) { m_entries.push_back(entry); }
    void Cancel() { m_entries.push_back(std::nullopt); }
    int Run(CDocPasswordDlg& dlg) override
    {
        m_shown.push_back(dlg.m_caption + QLatin1Char('/') + dlg.m_prompt + QLatin1Char('/') + QString::number(dlg.m_iconId));
        while (!m_entries.empty()) {
            auto entry = m_entries.front();
            m_entries.pop_front();
            if (!entry)
                return fw::IDCANCEL;
            dlg.m_entered = *entry;
            if (dlg.OnOK())
                return fw::IDOK;
        }
        return fw::IDCANCEL;
    }
    std::vector<QString> m_shown;
    bool Done() const { return m_entries.empty(); }

private:
    std::deque<std::optional<QString>> m_entries;
};

TCPasswordDigest DigestOf(const QString& password, uint8_t* check = nullptr)
{
    TCPasswordDigest d{};
    const QByteArray b = CDocPassword::PasswordBytes(password);
    EXPECT_TRUE(CDocPassword::MakeDigest(reinterpret_cast<const uint8_t*>(b.constData()), int(b.size()), d.data(), check));
    return d;
}

QString Hex(const uint8_t* p, size_t n)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(p), qsizetype(n)).toHex());
}

// The same digest written again in Python from its description, with Python's own code page 949.
const char* kReference = R"(
import sys
T = bytes.fromhex(sys.argv[1])
for pw in sys.argv[2:]:
    s = pw.encode('cp949'); n = len(s)
    m = n % 63 + 1
    B = [(s[i % n] << ((i % m) % 8)) & 0xFF for i in range(256)]
    for p in range(0, 256, n // 2): B[p] = ~B[p] & 0xFF
    for i in range(256):
        c = B[i]; B[i] = c ^ T[(T[c] + i) % 256]
    for r in range(16):
        for j in range(1, 16):
            B[r] ^= ((B[16 * r + j] >> (r // 4)) << (j // 4)) & 0xFF
    x = int.from_bytes(bytes(B[:16]), 'big')
    x = ((x << 1) | (x >> 127)) & ((1 << 128) - 1)
    B[:16] = list(x.to_bytes(16, 'big'))
    for i in range(8): B[i] ^= B[15 - i]
    out = [0] * 8; t = 0
    for k in range(64):
        d = B[k // 8]; b = k % 8
        if d & (0x80 >> b): t ^= 1
        if t: out[k // 8] = (((d << (7 - b)) & 0xFF) ^ out[k // 8]) | (1 << (7 - b))
    c = 0
    for v in out: c ^= v
    print(bytes(out).hex(), '%02x' % c)
)";

class DocPasswordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::SetResourceLookup(Strings);
        m_prevRunner = InstallPasswordDialogRunner(&m_runner);
    }
    void TearDown() override
    {
        InstallPasswordDialogRunner(m_prevRunner);
        fw::SetResourceLookup(nullptr);
        CDocPassword::SetSilentModeQuery(nullptr);
    }
    // The message boxes shown, as "caption/text/type".
    std::vector<QString> Messages() const
    {
        std::vector<QString> out;
        for (const auto& r : m_responder.Shown())
            out.push_back(r.caption + QLatin1Char('/') + r.text + QLatin1Char('/') + QString::number(r.type, 16));
        return out;
    }

    ScriptedPasswordRunner m_runner;
    PasswordDialogRunner* m_prevRunner = nullptr;
    fw::ScriptedResponder m_responder;
    fw::ScopedPromptResponder m_scoped{&m_responder};
};

const QString kWrongNotice = QStringLiteral("#151/#152/30");
const QString kTooShort = QStringLiteral("#151/#150/40");

} // namespace

TEST(DocPasswordDigest, MatchesAnIndependentReferenceOverHangulAndLatinPasswords)
{
    const QStringList passwords = {
        QStringLiteral("abcd"),
        QStringLiteral("password"),
        QString::fromUtf8("비밀번호"),
        QString::fromUtf8("한글"),           // two syllables: four bytes
        QString::fromUtf8("똠방각하 2024"), // a syllable only the unified code page has
        QString(62, QLatin1Char('x')),      // lengths around the shift period of 63
        QString(63, QLatin1Char('y')),
        QString(64, QLatin1Char('z')),
        QString(300, QLatin1Char('q')) + QStringLiteral("end"),
    };
    const auto& table = PasswordMixingTable();
    QStringList args = {QStringLiteral("-c"), QString::fromLatin1(kReference), Hex(table.data(), table.size())};
    args += passwords;
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), args);
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QStringList expected = QString::fromLatin1(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), passwords.size());
    for (qsizetype i = 0; i < passwords.size(); ++i) {
        SCOPED_TRACE(passwords[i].toStdString());
        uint8_t check = 0;
        TCPasswordDigest d = DigestOf(passwords[i], &check);
        EXPECT_EQ(Hex(d.data(), 8) + QLatin1Char(' ') + Hex(&check, 1), expected[i]);
        EXPECT_EQ(check, CDocPassword::CheckByte(d.data()));
        EXPECT_FALSE(std::all_of(d.begin(), d.end(), [](uint8_t b) { return b == 0; }));
    }
    // Stored documents are keyed by these digests: they must never change with the table.
    EXPECT_EQ(Hex(DigestOf(QStringLiteral("abcd")).data(), 8), QStringLiteral("1764a9fe15130688"));
}

TEST(DocPasswordDigest, RefusesShortOrMissingInput)
{
    uint8_t d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t check = 0x55;
    const uint8_t three[] = {'a', 'b', 'c'};
    const uint8_t zeroFirst[] = {0, 'b', 'c', 'd'};
    EXPECT_FALSE(CDocPassword::MakeDigest(three, 3, d, &check));
    EXPECT_FALSE(CDocPassword::MakeDigest(zeroFirst, 4, d, &check));
    EXPECT_FALSE(CDocPassword::MakeDigest(nullptr, 4, d, &check));
    EXPECT_FALSE(CDocPassword::MakeDigest(reinterpret_cast<const uint8_t*>("abcd"), 4, nullptr, &check));
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(check, 0x55);
    EXPECT_EQ(CDocPassword::PasswordBytes(QString::fromUtf8("한글")).size(), 4);
    // Only the check byte is compared at open.
    uint8_t good = 0;
    DigestOf(QStringLiteral("secret"), &good);
    const QByteArray b = CDocPassword::PasswordBytes(QStringLiteral("secret"));
    EXPECT_TRUE(CDocPassword::CheckOnOpen(reinterpret_cast<const uint8_t*>(b.constData()), 6, good));
    EXPECT_FALSE(CDocPassword::CheckOnOpen(reinterpret_cast<const uint8_t*>(b.constData()), 6, uint8_t(good ^ 1)));
}

TEST_F(DocPasswordTest, OpenAcceptsTheRightPasswordAndReturnsItsDigest)
{
    uint8_t check = 0;
    const TCPasswordDigest expected = DigestOf(QString::fromUtf8("열려라 참깨"), &check);
    m_runner.Type(QStringLiteral("abc")); // too short: the dialog stays
    m_runner.Type(QString::fromUtf8("한글"));  // four bytes but two characters: refused too
    m_runner.Type(QString::fromUtf8("열려라 참깨"));
    CDocPassword pw;
    TCPasswordDigest out{};
    EXPECT_EQ(pw.AskOnOpen(out.data(), check), 1);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(m_runner.m_shown, std::vector<QString>{QStringLiteral("#149/#159/132")});
    EXPECT_EQ(Messages(), (std::vector<QString>{kTooShort, kTooShort}));
}

TEST_F(DocPasswordTest, OpenGivesUpAfterThreeWrongEntriesAndCancelReturnsMinusOne)
{
    uint8_t check = 0;
    DigestOf(QStringLiteral("right one"), &check);
    for (int i = 0; i < 3; ++i)
        m_runner.Type(QStringLiteral("wrong %1").arg(i));
    CDocPassword pw;
    TCPasswordDigest out{};
    EXPECT_EQ(pw.AskOnOpen(out.data(), check), 0);
    EXPECT_EQ(m_runner.m_shown.size(), 3u);
    EXPECT_TRUE(Messages().empty()); // the caller tells the user once
    EXPECT_EQ(out, TCPasswordDigest{});

    // In silent mode each wrong entry is noted.
    CDocPassword::SetSilentModeQuery([] { return true; });
    for (int i = 0; i < 3; ++i)
        m_runner.Type(QStringLiteral("wrong %1").arg(i));
    EXPECT_EQ(CDocPassword().AskOnOpen(out.data(), check), 0);
    EXPECT_EQ(Messages(), (std::vector<QString>{kWrongNotice, kWrongNotice, kWrongNotice}));

    m_runner.Cancel();
    EXPECT_EQ(CDocPassword().AskOnOpen(out.data(), check), -1);
    EXPECT_EQ(CDocPassword().AskOnOpen(nullptr, check), 0);
    EXPECT_EQ(out, TCPasswordDigest{});
}

TEST_F(DocPasswordTest, SettingANewPasswordAsksTwice)
{
    m_runner.Type(QStringLiteral("first try"));
    m_runner.Type(QStringLiteral("mistyped")); // confirmation differs: back to the new password
    m_runner.Type(QStringLiteral("new secret"));
    m_runner.Type(QStringLiteral("new secret"));
    CDocPassword pw;
    pw.SetStoredDigest(nullptr, 256);
    TCPasswordDigest out{};
    uint8_t check = 0;
    ASSERT_EQ(pw.OnSetPassword(out.data(), &check), 1);
    uint8_t expectedCheck = 0;
    EXPECT_EQ(out, DigestOf(QStringLiteral("new secret"), &expectedCheck));
    EXPECT_EQ(check, expectedCheck);
    EXPECT_EQ(m_runner.m_shown, (std::vector<QString>{QStringLiteral("#155/#147/133"), QStringLiteral("#157/#158/134"),
                                                       QStringLiteral("#155/#147/133"), QStringLiteral("#157/#158/134")}));
    EXPECT_TRUE(m_runner.Done());
}

TEST_F(DocPasswordTest, ChangingNeedsTheOldPasswordAndAnEmptyNewOneRemovesIt)
{
    const TCPasswordDigest old = DigestOf(QStringLiteral("old password"));
    m_runner.Type(QStringLiteral("not it"));
    m_runner.Type(QStringLiteral("old password"));
    m_runner.Type(QString()); // empty new password: asked whether to remove
    m_responder.Queue(fw::IDYES);
    CDocPassword pw;
    pw.SetStoredDigest(old.data(), 256);
    TCPasswordDigest out = old;
    uint8_t check = 0x77;
    ASSERT_EQ(pw.OnSetPassword(out.data(), &check), 1);
    EXPECT_EQ(out, TCPasswordDigest{});
    EXPECT_EQ(check, 0);
    EXPECT_EQ(m_runner.m_shown, (std::vector<QString>{QStringLiteral("#153/#154/132"), QStringLiteral("#153/#154/132"),
                                                       QStringLiteral("#155/#156/133")}));
    EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("#149/#148/44")});

    // Cancelling at any step changes nothing.
    for (int steps = 0; steps < 3; ++steps) {
        SCOPED_TRACE(steps);
        if (steps >= 1)
            m_runner.Type(QStringLiteral("old password"));
        if (steps >= 2)
            m_runner.Type(QStringLiteral("another one"));
        m_runner.Cancel();
        CDocPassword again;
        again.SetStoredDigest(old.data(), 256);
        TCPasswordDigest keep = old;
        uint8_t keepCheck = 9;
        EXPECT_EQ(again.OnSetPassword(keep.data(), &keepCheck), 0);
        EXPECT_EQ(keep, old);
        EXPECT_EQ(keepCheck, 9);
    }
}

TEST_F(DocPasswordTest, SecurityPasswordByCheckByteOrByDigest)
{
    uint8_t expected = 0;
    const TCPasswordDigest digest = DigestOf(QStringLiteral("guard it"), &expected);

    // Only the check byte known (at open): the digest of the right entry comes back.
    m_runner.Type(QStringLiteral("wrong one"));
    m_runner.Type(QStringLiteral("guard it"));
    TCPasswordDigest out{};
    uint8_t check = expected;
    EXPECT_EQ(CDocPassword().AskSecurityPassword(out.data(), &check, expected, 1), 1);
    EXPECT_EQ(out, digest);
    EXPECT_EQ(check, expected);
    EXPECT_EQ(m_runner.m_shown.front(), QStringLiteral("#157/#154/132"));

    // The digest known: the entry must match it whole.
    m_runner.Type(QStringLiteral("guard it"));
    TCPasswordDigest known = digest;
    check = 0;
    EXPECT_EQ(CDocPassword().AskSecurityPassword(known.data(), &check, expected, 1), 1);
    EXPECT_EQ(known, digest);
    EXPECT_EQ(check, expected);

    // Three wrong entries: the notice is shown once, forced, and nothing changes.
    for (int i = 0; i < 3; ++i)
        m_runner.Type(QStringLiteral("wrong %1").arg(i));
    TCPasswordDigest none{};
    check = expected;
    EXPECT_EQ(CDocPassword().AskSecurityPassword(none.data(), &check, expected, 1), 0);
    EXPECT_EQ(none, TCPasswordDigest{});
    EXPECT_EQ(check, expected);
    EXPECT_EQ(Messages(), std::vector<QString>{kWrongNotice});
}

TEST_F(DocPasswordTest, NewSecurityPasswordIsConfirmed)
{
    m_runner.Type(QStringLiteral("level key"));
    m_runner.Type(QStringLiteral("level key"));
    TCPasswordDigest out{};
    uint8_t check = 0;
    EXPECT_EQ(CDocPassword().AskSecurityPassword(out.data(), &check, 0, 1), 1);
    uint8_t expected = 0;
    EXPECT_EQ(out, DigestOf(QStringLiteral("level key"), &expected));
    EXPECT_EQ(check, expected);
    EXPECT_EQ(m_runner.m_shown, (std::vector<QString>{QStringLiteral("#22095/#156/133"), QStringLiteral("#157/#158/134")}));

    m_runner.Type(QStringLiteral("level key"));
    m_runner.Cancel();
    TCPasswordDigest keep{};
    uint8_t keepCheck = 0;
    EXPECT_EQ(CDocPassword().AskSecurityPassword(keep.data(), &keepCheck, 0, 0), 0);
    EXPECT_EQ(keep, TCPasswordDigest{});
    EXPECT_EQ(keepCheck, 0);
    EXPECT_EQ(m_runner.m_shown.back(), QStringLiteral("#157/#158/134"));
}

TEST_F(DocPasswordTest, OnScreenDialogTakesTheTypedEntry)
{
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    InstallPasswordDialogRunner(nullptr);
    // Types into the dialog once it shows: first too short (it stays), then the password.
    std::vector<QString> typed = {QStringLiteral("abc"), QStringLiteral("on screen")};
    size_t next = 0;
    std::function<void()> type = [&] {
        QWidget* box = QApplication::activeModalWidget();
        auto* edit = box ? box->findChild<QLineEdit*>(QStringLiteral("1000")) : nullptr;
        auto* buttons = box ? box->findChild<QDialogButtonBox*>() : nullptr;
        if (!edit || !buttons || next >= typed.size()) {
            QTimer::singleShot(10, type);
            return;
        }
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("1001"))->text(), QStringLiteral("#159"));
        edit->setText(typed[next++]);
        buttons->button(QDialogButtonBox::Ok)->click();
        if (next < typed.size())
            QTimer::singleShot(10, type);
    };
    QTimer::singleShot(10, type);
    uint8_t check = 0;
    const TCPasswordDigest expected = DigestOf(QStringLiteral("on screen"), &check);
    TCPasswordDigest out{};
    EXPECT_EQ(CDocPassword().AskOnOpen(out.data(), check), 1);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(Messages(), std::vector<QString>{kTooShort});
    InstallPasswordDialogRunner(&m_runner);
}
