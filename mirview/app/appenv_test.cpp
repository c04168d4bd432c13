/*
 * Exercises the settings object from outside, chiefly by saving it to a temporary folder, reading
 * or patching the bytes, and loading them into a second object. The saved bytes serve as the
 * measure of equality: two objects count as equal when their files match, which also covers
 * members that have no accessor. Patches address the file by the same offsets as the option
 * accessors, so a change of file layout breaks these numbers as well. Tests that touch
 * process-wide state, such as the save fault, the resource lookup, the environment variable, the
 * installed instance or the document services, put it back before they end, because later tests
 * run in the same process.
 */
#include "app/appenv.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dialogs/bullet.h"
#include "docfile/zeldoc.h"
#include "framework/records.h"
#include "framework/strings.h"
#include "model/page.h"
#include "model/pagenumbering.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"

namespace {

// An unopenable file and an empty one both give an empty array, so a caller that needs the
// difference must check that the file exists.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because a failed ASSERT leaves the function with a plain return; it ends this
// helper only, and the calling test runs on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// What a settings object saves: the canonical form two objects are compared by.
QByteArray Saved(TCAppEnv& env, const QTemporaryDir& dir)
{
    // The name is fixed, so each call in the same folder overwrites the previous result; the bytes
    // are read back at once and stay valid afterwards.
    const QString path = dir.filePath(QStringLiteral("compare.dat"));
    EXPECT_TRUE(env.SaveToFile(path));
    return ReadAll(path);
}

// The offset must lie inside the array. Writing detaches a shared QByteArray, so patching a copy
// leaves the array it was copied from unchanged.
void PutU8(QByteArray& b, size_t off, uint8_t v) { b[qsizetype(off)] = char(v); }
void PutU16(QByteArray& b, size_t off, uint16_t v) { fw::PutU16(reinterpret_cast<uint8_t*>(b.data()) + off, v); }

} // namespace

TEST(AppEnv, SettingsFileRoundTrips)
{
    QTemporaryDir dir;
    TCAppEnv env;
    env.SetOptionU16(82, 25);
    env.SetOptionU16(602, 150);
    env.SetOptionU8(1320, 3);
    env.SetOptionU8(1321, 5);
    env.SetOptionU32(1264, 0x123456);
    env.SetOptionString(1380, QStringLiteral("/home/u/template.mrt"), 258);
    env.SetOptionU16(1898, 1041);
    env.TableDefaults()[262] = 2;
    // Print settings offset 540 is kPrinterAreaOffset, the first byte of the printer area; in the
    // file it lies at 2196 + 540 = 2736.
    env.PrintSettings()[540] = 0x60;
    env.m_face1 = QStringLiteral("Nanum Myeongjo");
    TCPageLayout layout;
    layout.m_left = 1234;
    env.SetDefaultPageLayout2(layout);

    const QString path = dir.filePath(QStringLiteral("env.dat"));
    ASSERT_TRUE(env.SaveToFile(path));
    const QByteArray file = ReadAll(path);
    // Anything past the fixed 4072 bytes is the serialised sub-objects, so a larger file shows
    // that they were written too.
    ASSERT_GT(file.size(), qsizetype(TCAppEnv::kFixedFileSize));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(file.constData()), 20),
              QStringLiteral("Zel Environment File"));

    TCAppEnv back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.GetOptionU16(602), 150);
    EXPECT_EQ(back.GetOptionString(1380, 258), QStringLiteral("/home/u/template.mrt"));
    EXPECT_EQ(back.GetUiLanguageIndex(), 2);
    EXPECT_EQ(back.m_face1, QStringLiteral("Nanum Myeongjo"));
    EXPECT_EQ(back.GetPageLayout2().m_left, 1234);
    EXPECT_EQ(back.GetBulletArray()->GetSize(), 20);
    // The spot checks above name the field that failed; this comparison covers everything else the
    // file holds.
    EXPECT_EQ(Saved(back, dir), file);
}

// Anything but our own whole file gives the defaults; nothing is half taken over.
TEST(AppEnv, ForeignOrDamagedFileLoadsDefaults)
{
    QTemporaryDir dir;
    TCAppEnv defaults;
    const QByteArray expected = Saved(defaults, dir);

    // The file to be damaged must differ from the defaults, or a partial load would go unnoticed.
    // Option 602 sits early in the file and the second face at 4008, at the end of the fixed part,
    // so a cut at 3000 still contains the 300 but not the face.
    TCAppEnv changed;
    changed.SetOptionU16(602, 300);
    changed.m_face2 = QStringLiteral("Other");
    const QByteArray good = Saved(changed, dir);
    ASSERT_NE(good, expected);

    QByteArray badSignature = good;
    badSignature[0] = 'X';
    QByteArray noControlCodes = good;
    // Byte 40 is unit 20, the first one after the twenty visible characters. The readable text
    // stays right and only the control code U+0007 is gone, which must be enough to reject the
    // file.
    PutU16(noControlCodes, 40, 0);
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"bad signature", badSignature},
        {"signature without its control codes", noControlCodes},
        {"only the signature", good.left(80)},
        {"cut in the fixed part", good.left(3000)},
        {"cut in the sub-objects", good.left(qsizetype(TCAppEnv::kFixedFileSize) + 30)},
        {"cut before the last byte", good.left(good.size() - 1)},
        {"far too large", QByteArray(TCAppEnv::kMaxFileSize + 1, 'Z')},
    };
    const QString path = dir.filePath(QStringLiteral("env.dat"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(path, c.bytes);
        TCAppEnv env;
        env.SetOptionU16(602, 77); // must not survive a failed load either
        env.LoadFromFile(path);
        EXPECT_EQ(Saved(env, dir), expected);
    }
    TCAppEnv missing;
    missing.LoadFromFile(dir.filePath(QStringLiteral("none.dat")));
    EXPECT_EQ(Saved(missing, dir), expected);
}

TEST(AppEnv, OutOfRangeValuesAreClamped)
{
    QTemporaryDir dir;
    TCAppEnv env;
    // Starts from a valid file of defaults, so the patched values are the only ones out of range
    // and the load gets as far as clamping them.
    QByteArray bytes = Saved(env, dir);
    PutU8(bytes, 1320, 13);
    PutU8(bytes, 1321, 13);
    PutU8(bytes, 1322, 3);
    PutU16(bytes, 82, 0);
    PutU16(bytes, 602, 5000);
    PutU8(bytes, 604, 9);
    PutU8(bytes, 1329, 0);
    PutU8(bytes, 1896, 200);
    PutU16(bytes, 1898, 1234);
    // First line-break list without a terminator: 16 units stored, 15 kept.
    for (size_t i = 0; i < 16; ++i)
        PutU16(bytes, 712 + 2 * i, 'a');
    // The face holds 32 units from 4008 to 4071. Unit 31, at 4008 + 62, should be the terminator;
    // with 'b' there the load must cut the name to the 31 'f' units before it.
    PutU16(bytes, 4008 + 62, 'b'); // second face filled to its last unit
    for (size_t i = 0; i < 31; ++i)
        PutU16(bytes, 4008 + 2 * i, 'f');
    const QString path = dir.filePath(QStringLiteral("env.dat"));
    WriteAll(path, bytes);

    TCAppEnv back;
    back.LoadFromFile(path);
    // The same stored 13 ends differently in two neighbouring options: 1320 falls back to 0, while
    // 1321 is cut to its upper limit 12.
    EXPECT_EQ(back.GetOptionU8(1320), 0);
    EXPECT_EQ(back.GetOptionU8(1321), 12);
    EXPECT_EQ(back.GetOptionU8(1322), 6);
    // The bullet table's current numbering must agree with the clamped option 1322: the stored 3
    // is raised to 6 in both.
    EXPECT_EQ(back.GetBulletArray()->currentNumbering, 6);
    EXPECT_EQ(back.GetOptionU16(82), 1);
    EXPECT_EQ(back.GetOptionU16(602), 400);
    EXPECT_EQ(back.GetOptionU8(604), 2);
    EXPECT_EQ(back.GetOptionU8(1329), 1);
    EXPECT_EQ(back.GetOptionU8(1896), 16);
    // A language outside the known set becomes 0x0800, for which GetUiLanguageIndex() gives -1.
    EXPECT_EQ(back.GetOptionU16(1898), 0x0800);
    EXPECT_EQ(back.GetOptionString(712, 16), QString(15, QLatin1Char('a')));
    EXPECT_EQ(back.m_face2, QString(31, QLatin1Char('f')));
}

// The save goes through a temporary file: a failure at any point leaves the old file whole.
TEST(AppEnv, FailedSaveKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("env.dat"));
    TCAppEnv env;
    env.SetOptionU16(602, 222);
    ASSERT_TRUE(env.SaveToFile(path));
    const QByteArray before = ReadAll(path);

    // Memory now holds 333 and the file 222, so the value loaded at the end tells whether a failed
    // save got through.
    env.SetOptionU16(602, 333);
    // The three points fall before the first byte, inside the fixed part, and at 4072 + 10 = 4082,
    // among the sub-objects.
    for (qint64 failAt : {qint64(0), qint64(1000), qint64(TCAppEnv::kFixedFileSize + 10)}) {
        SCOPED_TRACE(failAt);
        TCAppEnv::SetSaveFaultForTesting(failAt);
        EXPECT_FALSE(env.SaveToFile(path));
        // The fault is set through a static function and is not tied to this object, so it has to
        // be switched off before anything else saves.
        TCAppEnv::SetSaveFaultForTesting(-1);
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("env.dat")});
    }
    TCAppEnv back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.GetOptionU16(602), 222);

    // A folder that is not there is a failed save, not a crash or a stray file.
    EXPECT_FALSE(env.SaveToFile(dir.filePath(QStringLiteral("missing/env.dat"))));
}

TEST(AppEnv, TableWithNineteenBulletsGainsTheTwentieth)
{
    QTemporaryDir dir;
    TCAppEnv env;
    TCBulletArray* bullets = env.GetBulletArray();
    bullets->RemoveAll();
    // Type 23 is the one left out between 22 and 24. The load must insert it at index 18 and move
    // 24 to 19; appending it would break the order.
    for (int type : {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24}) {
        TCBullet b;
        b.BuildBuiltIn(type, 1042);
        bullets->FindOrAdd(b);
    }
    // FindOrAdd may return an existing entry, so this makes sure that no two of the built bullets
    // were merged.
    ASSERT_EQ(bullets->GetSize(), 19);
    const QString path = dir.filePath(QStringLiteral("env.dat"));
    ASSERT_TRUE(env.SaveToFile(path));
    TCAppEnv back;
    back.LoadFromFile(path);
    ASSERT_EQ(back.GetBulletArray()->GetSize(), 20);
    EXPECT_EQ(back.GetBulletArray()->GetAt(18)->type, 23);
    EXPECT_EQ(back.GetBulletArray()->GetAt(19)->type, 24);
}

TEST(AppEnv, DefaultsAndSmallOperations)
{
    TCAppEnv env;
    EXPECT_EQ(env.GetSignature(), QStringLiteral("Zel Environment File\u0007\u001A"));
    EXPECT_EQ(env.GetOptionU16(82), 10);
    EXPECT_EQ(env.GetOptionString(712, 16), QString::fromUtf16(u".,!?、。"));
    EXPECT_EQ(env.GetOptionU32(1324), 0xFFFFFFFFu);
    EXPECT_EQ(env.GetPaperSize()->m_further[0], 1);
    EXPECT_EQ(env.GetPageLayout1().m_right, env.GetPageLayout2().m_left);
    EXPECT_EQ(env.GetBulletArray()->GetSize(), 20);
    EXPECT_EQ(fw::GetU16(env.m_textAtt.data() + 6), 200);
    EXPECT_EQ(fw::GetU16(env.PrintSettings() + 2), 100);
    EXPECT_EQ(fw::GetU32(env.TableDefaults() + 24), 63u);

    const std::pair<uint16_t, int> languages[] = {{1042, 0}, {1033, 1}, {1041, 2}, {2052, 3}, {0x0800, -1}};
    for (auto [lang, index] : languages) {
        // The last pass leaves 0x0800 in option 1898, and the working copy further down is checked
        // against that value.
        env.SetOptionU16(1898, lang);
        EXPECT_EQ(env.GetUiLanguageIndex(), index);
    }

    // The old face name becomes the fixed-pitch one once; a later choice of it is kept.
    const QString old = QString::fromUtf16(u"바탕");
    env.m_face1 = old;
    env.m_face2 = QStringLiteral("Gulim");
    env.ConvertDefaultFaces();
    EXPECT_EQ(env.m_face1, QString::fromUtf16(u"바탕체"));
    EXPECT_EQ(env.m_face2, QStringLiteral("Gulim"));
    // The second call sees the same old name but must leave it, so the object has to remember
    // between calls that the conversion was done.
    env.m_face1 = old;
    env.ConvertDefaultFaces();
    EXPECT_EQ(env.m_face1, old);

    // A working copy takes the options but not the print settings.
    TCAppEnv copy;
    env.PrintSettings()[100] = 9;
    copy.CopyFrom(env);
    EXPECT_EQ(copy.GetOptionU16(1898), 0x0800);
    EXPECT_EQ(copy.m_face1, old);
    EXPECT_EQ(copy.PrintSettings()[100], 0);
}

TEST(AppEnv, UserDataPathLivesInTheConfigFolder)
{
    QTemporaryDir dir;
    // Redirects the user data folder into the temporary one, so that SaveAppEnv() below does not
    // write over the real settings of whoever runs the test.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    // Only the settings file gets a name. Every other id gives null, which is why type 0 must
    // return 0, while type 7 needs no name and still gives the folder.
    fw::SetResourceLookup([](unsigned id) -> const char* { return id == 21918 ? "AppEnv.dat" : nullptr; });
    QString path;
    EXPECT_GT(GetUserDataPath(path, 1), 0);
    EXPECT_EQ(path, dir.path() + QStringLiteral("/mirview/AppEnv.dat"));
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/mirview")).exists());
    const int length = GetUserDataPath(path, 7);
    EXPECT_EQ(length, int(path.size()));
    EXPECT_EQ(path, dir.path() + QStringLiteral("/mirview/"));
    EXPECT_EQ(GetUserDataPath(path, 0), 0); // no name for the style-sheet file here

    TCAppEnv env;
    env.SetOptionU8(1896, 9);
    ASSERT_TRUE(env.SaveAppEnv());
    TCAppEnv back;
    back.LoadAppEnv();
    EXPECT_EQ(back.GetOptionU8(1896), 9);
    fw::SetResourceLookup(nullptr);
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(AppEnv, PageNumberingAndDefaultAttributesTravelWithTheSettings)
{
    QTemporaryDir dir;
    TCAppEnv env;
    // New documents start from the attribute tables' own defaults, with both sizes at 10 pt.
    const TCParaAtt para;
    // The first two bytes of the paragraph image are left out of the comparison; the rest must
    // match a freshly constructed TCParaAtt.
    EXPECT_TRUE(std::equal(env.m_paraAtt.begin() + 2, env.m_paraAtt.end(), para.data() + 2));
    EXPECT_EQ(fw::GetU16(env.m_textAtt.data() + 6), 200);
    EXPECT_EQ(fw::GetU32(env.TableDefaults() + TCAppEnv::kTableFillOffset + 16), 0xFFFFFFu); // fill background

    // Works on a copy of the format; the owned numbering changes only when SetFormat() hands it
    // back.
    TCPageNumberFormat format = *env.GetPagination()->GetFormat(0);
    format.SetNumberStyle(3);
    format.SetAlignment(2);
    env.GetPagination()->SetFormat(format, true);
    const QString path = dir.filePath(QStringLiteral("env.dat"));
    ASSERT_TRUE(env.SaveToFile(path));
    TCAppEnv back;
    back.LoadFromFile(path);
    EXPECT_TRUE(back.GetPagination()->IsEqual(env.GetPagination()));
    EXPECT_EQ(back.GetPagination()->GetFormat(0)->GetNumberStyle(), 3);

    // A working copy takes the page numbering too.
    TCAppEnv copy;
    // Copies from the loaded object but compares with the first one, so the numbering has to
    // survive both the file and the copy.
    copy.CopyFrom(back);
    EXPECT_TRUE(copy.GetPagination()->IsEqual(env.GetPagination()));
}

TEST(AppEnv, MissingStyleSheetIsWrittenFromAFreshTable)
{
    QTemporaryDir dir;
    TCAppEnv env;
    env.SetOptionString(86, QStringLiteral("Mine.STY"), 258);
    // Ends in a slash because the file name is joined directly onto it in the checks below.
    const QString folder = dir.path() + QLatin1Char('/');
    ASSERT_FALSE(QFile::exists(folder + QStringLiteral("Mine.STY")));
    env.LoadStyleSheet(folder);
    ASSERT_NE(env.GetStyleAttArray(), nullptr);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Mine.STY")));

    // The next start reads the sheet that was written.
    TCAppEnv next;
    // This is a new object that has loaded no settings, so it must be given the sheet's name again
    // to find the same file.
    next.SetOptionString(86, QStringLiteral("Mine.STY"), 258);
    next.LoadStyleSheet(folder);
    EXPECT_EQ(next.GetStyleAttArray()->GetSize(), env.GetStyleAttArray()->GetSize());
    EXPECT_EQ(ReadAll(folder + QStringLiteral("Mine.STY")).isEmpty(), false);
}

TEST(AppEnv, NewDocumentsStartFromTheOptions)
{
    TCAppEnv env;
    TCPageNumberFormat format = *env.GetPagination()->GetFormat(0);
    format.SetNumberStyle(5);
    env.GetPagination()->SetFormat(format, true);
    env.SetOptionU32(1236, 1); // lone-line rule on
    env.SetOptionU32(708, 0);  // line-break rules off
    // 240 differs from the default of 200, so finding it in the document proves that it came from
    // these options.
    fw::PutU16(env.m_textAtt.data() + 6, 240);
    // Keeps a copy of the shared document services, which is put back at the end so that later
    // tests do not run with what is installed here.
    CZelDoc::Services saved = CZelDoc::GetServices();
    SetAppEnv(&env);
    InstallApplicationDefaults();
    {
        CZelDoc doc;
        EXPECT_TRUE(doc.m_flags & CZelDoc::kLoneLineRule);
        EXPECT_FALSE(doc.m_flags & CZelDoc::kLineBreakRules);
        EXPECT_TRUE(doc.GetPagination()->IsEqual(env.GetPagination()));
        EXPECT_EQ(fw::GetU16(doc.GetDefaultTextAtt()->data() + 6), 240);
    }
    // The instance is a local that SetAppEnv() does not own, so the pointer must be cleared before
    // it goes out of scope. The installed defaults stay in place, which lets the next block check
    // that they cope with a null instance.
    SetAppEnv(nullptr);
    {
        CZelDoc doc; // before start-up made the options: the built-in defaults
        EXPECT_FALSE(doc.m_flags & CZelDoc::kLoneLineRule);
    }
    CZelDoc::GetServices() = saved;
}
