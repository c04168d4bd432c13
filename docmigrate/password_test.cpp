/*
 * Runs the library's two password prompts, one checking a digest and one comparing a stored
 * transform, against a host program that answers from a script. A prompt test typically builds a
 * ScriptedProgram, which puts its callbacks into the global services, asks for a password, and
 * then inspects what the callbacks recorded. Expected keys and check bytes come from the digest
 * function itself through two small helpers, so those tests tie the prompt to the digest, not to
 * fixed key values. The services and the records are shared static state, so only one script may
 * be alive at a time.
 */
#include "password.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <utility>
#include <vector>

#include "docmigrate.h"
#include "framework/prompt.h"
#include "migrate.h"
#include "outside/docstore/passworddigest.h"

namespace {

// What the program would do, scripted: the dialog's answers in turn, the messages and screen
// updates seen. Installs itself in the library's services and restores them when it goes.
struct ScriptedProgram {
    struct Answer {
        int result;
        QString text;
    };
    // Static, so that the captureless callbacks can reach the script and the records. Answers
    // still queued after a call show how many prompts were not opened.
    static inline std::deque<Answer> answers;
    static inline std::vector<QString> textsShown; // what the dialog held when it opened
    static inline std::vector<QString> messages;
    static inline std::vector<int> updates;

    // Copied in the initializer list, before the constructor body replaces the callbacks, so the
    // destructor puts back what was there before.
    TCDocMigrateServices saved;
    ScriptedProgram(std::initializer_list<Answer> script) : saved(DocMigrateServices())
    {
        answers = script;
        // The records are static and outlive each script; without clearing, a test would count the
        // messages of the one before it.
        textsShown.clear();
        messages.clear();
        updates.clear();
        auto& s = DocMigrateServices();
        s.passwordDialog = [](const QString&, const QString&, QString* text) {
            // Recorded before the answer is applied, so this is the text the caller passed in, not
            // the one typed now.
            textsShown.push_back(*text);
            // An exhausted script behaves like a cancel: a prompt that asks once too often ends,
            // where front() on an empty deque would be undefined.
            if (answers.empty())
                return fw::IDCANCEL;
            Answer a = answers.front();
            answers.pop_front();
            // A cancel leaves the caller's text as it was.
            if (a.result == fw::IDOK)
                *text = a.text;
            return a.result;
        };
        s.messageBox = [](const QString& text, const QString&, unsigned) {
            messages.push_back(text);
            return fw::IDOK;
        };
        s.screenUpdate = [](int code) { updates.push_back(code); };
    }
    ~ScriptedProgram() { DocMigrateServices() = saved; }
};

// Digest of the bytes, with the check byte stored too when a pointer is given. EXPECT is used
// because ASSERT needs a function returning void; after a failure the test goes on with the key as
// it stands.
std::array<uint8_t, 8> Digest(const QByteArray& bytes, uint8_t* check = nullptr)
{
    std::array<uint8_t, 8> key{};
    EXPECT_EQ(ComputePasswordDigest(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()), key.data(), check), 1);
    return key;
}

uint8_t CheckOf(const QByteArray& bytes)
{
    uint8_t check = 0;
    Digest(bytes, &check);
    return check;
}

} // namespace

TEST(PasswordPrompt, RightPasswordGivesItsDigest)
{
    // Hangul and Latin letters together: the prompt must turn the dialog's text into the same
    // bytes as PasswordBytes, or the digests differ.
    const QString password = QStringLiteral("열쇠abc");
    ScriptedProgram program{{fw::IDOK, QStringLiteral("wrong1")}, {fw::IDOK, password}};
    dcmg::PasswordPrompt prompt;
    std::array<uint8_t, 8> key{};
    const QByteArray bytes = dcmg::PasswordBytes(password);
    ASSERT_EQ(prompt.AskPassword(key.data(), CheckOf(bytes)), 1);
    EXPECT_EQ(key, Digest(bytes));
    // ASSERT and not EXPECT, because the next line indexes the vector.
    ASSERT_EQ(program.messages.size(), 1u); // the one wrong attempt
    EXPECT_EQ(program.messages[0], dcmg::String(dcmg::kIdsPasswordWrong));
    // The dialog keeps the previous attempt's text.
    ASSERT_EQ(program.textsShown.size(), 2u);
    EXPECT_EQ(program.textsShown[1], QStringLiteral("wrong1"));
}

TEST(PasswordPrompt, ThreeWrongPasswordsOrCancelRefuse)
{
    const uint8_t check = CheckOf("secret");
    {
        // The fourth answer is the right password. If the prompt allowed one more attempt, it
        // would return 1 and leave no answer queued.
        ScriptedProgram program{{fw::IDOK, QStringLiteral("nope1")}, {fw::IDOK, QStringLiteral("nope2")},
                                {fw::IDOK, QStringLiteral("nope3")}, {fw::IDOK, QStringLiteral("secret")}};
        dcmg::PasswordPrompt prompt;
        std::array<uint8_t, 8> key{};
        EXPECT_EQ(prompt.AskPassword(key.data(), check), 0);
        EXPECT_EQ(program.answers.size(), 1u); // no fourth attempt
        EXPECT_EQ(program.messages.size(), 3u);
    }
    {
        // A cancel refuses at once and shows no message, unlike a wrong password.
        ScriptedProgram program{{fw::IDCANCEL, QString()}};
        dcmg::PasswordPrompt prompt;
        std::array<uint8_t, 8> key{};
        EXPECT_EQ(prompt.AskPassword(key.data(), check), 0);
        EXPECT_TRUE(program.messages.empty());
    }
    ScriptedProgram program{{fw::IDOK, QStringLiteral("secret")}};
    dcmg::PasswordPrompt prompt;
    // Without a place for the key the call fails before opening the dialog, although the scripted
    // password is right.
    EXPECT_EQ(prompt.AskPassword(nullptr, check), 0);
    EXPECT_EQ(program.answers.size(), 1u); // never asked
}

TEST(PasswordPrompt, MatchingCheckByteWithAnotherKeyIsRefused)
{
    // Another password with the same one-byte check value: the check alone would accept it.
    const QByteArray right("correct horse");
    const uint8_t check = CheckOf(right);
    QByteArray impostor;
    // One byte has 256 values, so a match is expected after a few hundred candidates. The
    // candidates run from "try0" upward, which keeps them at four bytes or more; three bytes are
    // refused by the digest.
    for (int i = 0; i < 100000 && impostor.isEmpty(); ++i) {
        const QByteArray candidate = "try" + QByteArray::number(i);
        if (CheckOf(candidate) == check && Digest(candidate) != Digest(right))
            impostor = candidate;
    }
    ASSERT_FALSE(impostor.isEmpty());
    const auto rightKey = Digest(right);
    // The optional third argument sees the whole key, so it can reject a password whose check byte
    // agrees by coincidence.
    auto verify = [&rightKey](const uint8_t* key) { return std::equal(rightKey.begin(), rightKey.end(), key); };

    ScriptedProgram program{{fw::IDOK, QString::fromLatin1(impostor)}, {fw::IDOK, QString::fromLatin1(right)}};
    dcmg::PasswordPrompt prompt;
    std::array<uint8_t, 8> key{};
    ASSERT_EQ(prompt.AskPassword(key.data(), check, verify), 1);
    EXPECT_EQ(key, rightKey);
    EXPECT_EQ(program.messages.size(), 1u); // the impostor counted as a wrong password
}

TEST(PasswordPrompt, LengthsOfTheDialogText)
{
    // 256 characters is the longest accepted text and 257 the shortest one too long; "abc" is one
    // below the minimum of four.
    const QString p256(256, QLatin1Char('k'));
    const QString p257(257, QLatin1Char('k'));
    ScriptedProgram program{{fw::IDOK, QStringLiteral("abc")}, {fw::IDOK, p257}, {fw::IDOK, p256}};
    dcmg::PasswordPrompt prompt;
    std::array<uint8_t, 8> key{};
    ASSERT_EQ(prompt.AskPassword(key.data(), CheckOf(p256.toLatin1())), 1);
    EXPECT_EQ(key, Digest(p256.toLatin1()));
    // 3 and 257 characters never reached the digest: the dialog said why and opened again.
    ASSERT_EQ(program.messages.size(), 2u);
    EXPECT_EQ(program.messages[0], dcmg::String(dcmg::kIdsPasswordLength));
    EXPECT_EQ(program.messages[1], dcmg::String(dcmg::kIdsPasswordLength));
}

TEST(PasswordPrompt, DigestOfPasswordLengths)
{
    // The key is a function of the bytes: different lengths of the same letters give different
    // keys, and the check byte is the XOR of the key.
    std::vector<std::array<uint8_t, 8>> keys;
    // 4 and 256 are the limits of the accepted range; each new key is compared with the keys of
    // all earlier lengths.
    for (int n : {4, 5, 63, 256}) {
        const QByteArray bytes(n, 'q');
        uint8_t check = 0;
        const auto key = Digest(bytes, &check);
        uint8_t x = 0;
        for (uint8_t b : key)
            x ^= b;
        EXPECT_EQ(check, x) << n;
        EXPECT_EQ(dcmg::PasswordPrompt::CheckPassword(reinterpret_cast<const uint8_t*>(bytes.constData()), n, check), 1);
        for (const auto& other : keys)
            EXPECT_NE(key, other) << n;
        keys.push_back(key);
    }
    // Refused input: three bytes, a leading zero byte, and no place for the key. The length is
    // passed separately, so the zero does not shorten the input.
    uint8_t key[8];
    EXPECT_EQ(ComputePasswordDigest(reinterpret_cast<const uint8_t*>("abc"), 3, key, nullptr), 0);
    EXPECT_EQ(ComputePasswordDigest(reinterpret_cast<const uint8_t*>("\0abcd"), 5, key, nullptr), 0);
    EXPECT_EQ(ComputePasswordDigest(reinterpret_cast<const uint8_t*>("abcd"), 4, nullptr, nullptr), 0);
}

TEST(OldFormatPassword, TransformRows)
{
    struct Case {
        QByteArray password;
        QByteArray transform;
        // The sums wrap to one byte: 97+98+99+100 is 394, kept as 0x8A, and 1+127+128+254 is 510,
        // kept as 0xFE.
        uint8_t sum;
    } cases[] = {
        {"abcd", QByteArray("\x3C\x3A\x38\x36", 4), uint8_t('a' + 'b' + 'c' + 'd')},
        {QByteArray("\x01\x7F\x80\xFE", 4), QByteArray("\xFC\x00\xFE\x02", 4), uint8_t(0x01 + 0x7F + 0x80 + 0xFE)},
    };
    for (const auto& c : cases) {
        uint8_t x[16] = {};
        uint8_t sum = 0;
        ASSERT_EQ(dcmg::TransformOldFormatPassword(reinterpret_cast<const uint8_t*>(c.password.constData()),
                                                   int(c.password.size()), x, &sum),
                  1);
        // Compared by length, since the second row's transform contains a zero byte that would end
        // a C string early.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(x), c.transform.size()), c.transform);
        EXPECT_EQ(sum, c.sum);
    }
    uint8_t x[16];
    EXPECT_EQ(dcmg::TransformOldFormatPassword(reinterpret_cast<const uint8_t*>("abc"), 3, x, nullptr), 0);
    EXPECT_EQ(dcmg::TransformOldFormatPassword(reinterpret_cast<const uint8_t*>("\0abc"), 4, x, nullptr), 0);
    EXPECT_EQ(dcmg::TransformOldFormatPassword(reinterpret_cast<const uint8_t*>("abcd"), 4, nullptr, nullptr), 0);
}

TEST(OldFormatPassword, TwoAttemptsAroundSuspendedScreenUpdates)
{
    const uint8_t stored[] = {0x3C, 0x3A, 0x38, 0x36, 0}; // "abcd"
    {
        ScriptedProgram program{{fw::IDOK, QStringLiteral("abce")}, {fw::IDOK, QStringLiteral("abcd")}};
        uint8_t keyByte = 0;
        EXPECT_EQ(dcmg::AskOldFormatPassword(stored, &keyByte), 1);
        // The key byte handed out is the password's byte sum, 0x8A here, the same sum
        // TransformRows checks.
        EXPECT_EQ(keyByte, uint8_t('a' + 'b' + 'c' + 'd'));
        // Each code is sent once for the whole call, not once per attempt; the cancelled call
        // below expects the same pair.
        EXPECT_EQ(program.updates, (std::vector<int>{2, 3}));
        ASSERT_EQ(program.messages.size(), 1u);
        EXPECT_EQ(program.messages[0], dcmg::String(dcmg::kIdsPasswordRetry));
        ASSERT_EQ(program.textsShown.size(), 2u);
        EXPECT_TRUE(program.textsShown[1].isEmpty()); // emptied before the second attempt
    }
    {
        // Longer than any stored transform: wrong, twice, and nothing more.
        ScriptedProgram program{{fw::IDOK, QStringLiteral("abcdefghijk")}, {fw::IDOK, QStringLiteral("abcdefghijkl")},
                                {fw::IDOK, QStringLiteral("abcd")}};
        uint8_t keyByte = 0;
        EXPECT_EQ(dcmg::AskOldFormatPassword(stored, &keyByte), 0);
        EXPECT_EQ(program.answers.size(), 1u);
        EXPECT_EQ(program.updates, (std::vector<int>{2, 3}));
        EXPECT_EQ(program.messages.back(), dcmg::String(dcmg::kIdsPasswordWrong));
    }
    {
        ScriptedProgram program{{fw::IDCANCEL, QString()}};
        EXPECT_EQ(dcmg::AskOldFormatPassword(stored, nullptr), 0);
        EXPECT_EQ(program.updates, (std::vector<int>{2, 3}));
    }
    ScriptedProgram program{{fw::IDOK, QStringLiteral("abcd")}};
    // An empty stored transform is refused before the screen updates are touched.
    const uint8_t none[] = {0};
    EXPECT_EQ(dcmg::AskOldFormatPassword(none, nullptr), 0);
    EXPECT_TRUE(program.textsShown.empty()); // no prompt at all
    EXPECT_TRUE(program.updates.empty());
}

TEST(PasswordPrompt, NoProgramDialogRefuses)
{
    // Empties the services for this test and keeps the old ones. They are put back by hand, so the
    // check in between is an EXPECT: a failing ASSERT would return and leave later tests without
    // services.
    TCDocMigrateServices saved = std::exchange(DocMigrateServices(), TCDocMigrateServices{});
    dcmg::PasswordPrompt prompt;
    std::array<uint8_t, 8> key{};
    EXPECT_EQ(prompt.AskPassword(key.data(), 0), 0);
    DocMigrateServices() = saved;
}
