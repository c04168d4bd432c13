// Version detection through the library's exports, over files made here byte by byte.
#include <dlfcn.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "docmigrate.h"
#include "framework/archive.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "outside/docstore/docstore.h"
#include "version.h"
#include "mir_testdirs.h"

namespace {

// The 37-byte signature as the file format writes it.
std::string Sig(const char* number)
{
    // 17 characters before the number, 4 for the number, 14 after it and two closing bytes make
    // the 37. A number of another length would shift the rest and give a signature of the wrong
    // size.
    return std::string("ORVANTA Zelmirth ") + number + " Document File\x07\x1A";
}

int16_t HeaderCode(std::string bytes)
{
    // Short headers are filled up with zeros, so the function under test can read all 37 bytes
    // within the buffer.
    bytes.resize(37, '\0');
    return GetHeaderVersion(reinterpret_cast<const uint8_t*>(bytes.data()));
}

std::u16string U16(const QString& s) { return s.toStdU16String(); }

int16_t FileCode(const QString& path) { return GetZelFileVersion(U16(path).c_str()); }

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT leaves just this helper, not the test that called it; the test goes on and fails at
    // its own checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct StreamSpec {
    QString name;
    QByteArray bytes;
};

void WriteCompound(const QString& path, const std::vector<StreamSpec>& streams, const QStringList& storages = {})
{
    auto file = fw::CompoundFile::Create(path);
    auto root = file->Root();
    for (const auto& s : streams) {
        // Each stream is released at the end of its turn, before the commit below writes the whole
        // file to disk.
        auto stream = root->CreateStream(s.name);
        stream->Write(s.bytes.constData(), size_t(s.bytes.size()));
    }
    for (const auto& name : storages)
        root->CreateStorage(name);
    file->Commit();
}

// Takes the length from the string, so zero bytes inside a header survive.
QByteArray B(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

} // namespace

TEST(VersionDetection, HeaderSignaturesAndTheirNearMisses)
{
    // Strings with a zero byte are given their length, since a plain literal would end there. The
    // near misses change one thing at a time: the fourth byte, the last byte, a zero in place of
    // the final digit at position 20, the case, or a leading byte. 9.00 and 9.01 share a code,
    // whereas 8.00 has none.
    struct Case {
        std::string header;
        int16_t code;
    } cases[] = {
        {std::string("XQZ\0", 4), 2},
        {"XQZA", -3}, // a non-zero fourth byte
        {std::string("XQ\0", 3), -3},
        {Sig("2.00"), 3},
        {Sig("3.00"), 4},
        {Sig("4.00"), 5},
        {Sig("4.50"), 6},
        {Sig("5.00"), 7},
        {Sig("6.00"), 8},
        {Sig("7.00"), 9},
        {Sig("9.00"), 10},
        {Sig("9.01"), 10},
        {Sig("9.01").substr(0, 36) + "\x1B", -3}, // a wrong 37th byte
        {Sig("9.01").substr(0, 20) + std::string("\0", 1) + Sig("9.01").substr(21), -3},
        {Sig("8.00"), -3},
        {"orvanta zelmirth 9.01 document file\x07\x1A", -3},
        {std::string("\0XQZ", 4), -3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeaderCode(c.header), c.code) << c.header;
    EXPECT_EQ(GetHeaderVersion(nullptr), -3);
}

TEST(VersionDetection, FlatFilesByTheirFirstBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // UTF-16 text with its byte-order mark, and a Hangul text in the Korean code page.
    QByteArray utf16("\xFF\xFE", 2);
    // Low byte first, as the mark announces: U+D55C is written as 5C D5.
    for (char16_t c : std::u16string(u"Plain text 한글 here and more"))
        utf16.append(char(c & 0xFF)).append(char(c >> 8));
    // The codes also show an order of precedence: a signature decides even when unreadable bytes
    // follow it, and text is what remains for a file that matches no known form. The twelve-byte
    // case is shorter than a signature and must still be judged by what is there.
    struct Case {
        const char* name;
        QByteArray bytes;
        int16_t code;
    } cases[] = {
        {"oldest", QByteArray("XQZ\0rest of the file", 20), 2},
        {"v450", B(Sig("4.50")) + QByteArray(2000, '\x01'), 6},
        {"v500flat", B(Sig("5.00")), 7}, // a flat file with an XP signature still names it
        {"current", B(Sig("9.01")), 10},
        {"hwp", QByteArray("HWP Document File V3.00 \x1A\x01\x02\x03\x04\x05", 30), -7},
        {"incops", QByteArray("<!-- INCOPS wrapped document -->"), -11},
        {"fasoo", QByteArray("<!-- FasooSecure wrapped document -->"), -11},
        {"ascii12", QByteArray("hello world!"), -12},
        {"utf16", utf16, -12},
        {"hangul", QByteArray("\xC7\xD1\xB1\xDB \xB9\xAE\xBC\xAD text"), -12},
        {"binary", QByteArray("\x89\xFF\x01\x02\xFE\x80\x81\x00", 8), -3},
        {"empty", QByteArray(), -12}, // nothing read: zeros, which count as text
    };
    for (const auto& c : cases) {
        // The names have no extension, so the answer can come from the content alone.
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        WriteFile(path, c.bytes);
        EXPECT_EQ(FileCode(path), c.code) << c.name;
    }
    EXPECT_EQ(FileCode(dir.filePath(QStringLiteral("missing"))), -4);
    EXPECT_EQ(GetZelFileVersion(nullptr), -4);
}

TEST(VersionDetection, CompoundFilesByTheirStreams)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray data("data");
    // The pairs differ in one respect each. A missing Contents gives -3 but a storage of that name
    // -5, and a foreign format's stream has to hold data: an empty WordDocument or DocInfo does
    // not count.
    struct Case {
        const char* name;
        std::vector<StreamSpec> streams;
        QStringList storages;
        int16_t code;
    } cases[] = {
        {"current", {{"Contents", B(Sig("9.01")) + QByteArray(19, '\0')}}, {}, 10},
        {"xp80", {{"Contents", B(Sig("6.00"))}}, {}, 8},
        {"unknown", {{"Contents", QByteArray("not a signature at all, no no no no no")}}, {}, -3},
        {"noContents", {{"Other", data}}, {}, -3},
        {"contentsIsStorage", {}, {"Contents"}, -5},
        {"workbook", {{"Workbook", data}}, {}, -9},
        {"powerpoint", {{"PowerPoint Document", data}}, {}, -10},
        {"emptyWord", {{"WordDocument", QByteArray()}}, {}, -3},
        {"hwp", {{"FileHeader", data}, {"DocInfo", data}}, {}, -7},
        {"hwpEmptyDocInfo", {{"FileHeader", data}, {"DocInfo", QByteArray()}}, {}, -3},
        {"emptyContentsNoPages", {{"Contents", QByteArray()}, {"Attribute", data}}, {}, -3},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        WriteCompound(path, c.streams, c.storages);
        EXPECT_EQ(FileCode(path), c.code) << c.name;
    }
    // A damaged compound file cannot be opened as a storage.
    QByteArray damaged = ReadAll(dir.filePath(QStringLiteral("current")));
    damaged.truncate(600);
    WriteFile(dir.filePath(QStringLiteral("damaged")), damaged);
    EXPECT_EQ(FileCode(dir.filePath(QStringLiteral("damaged"))), -6);
}

TEST(VersionDetection, WordFileWrittenByLibreOffice)
{
    EXPECT_EQ(FileCode(QStringLiteral(MIR_SOURCE_DIR "/testdata/docmigrate/word.doc")), -8);
}

TEST(VersionDetection, RepairableEmptyContentsAnswersSevenAndIsNeverWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lost.mxp"));
    const QByteArray data("page");
    // An empty Contents together with pages, a master page, attributes and anchored frames is
    // taken as an XP document that lost one stream.
    WriteCompound(path, {{"Contents", QByteArray()},
                         {"PAGE0", data},
                         {"PAGE1", data},
                         {"MasterPAGE0", data},
                         {"Attribute", data},
                         {"Anchored Frame", data}});
    const QByteArray before = ReadAll(path);
    EXPECT_EQ(FileCode(path), 7);
    // Asked again because a first call that had repaired the file would leave the second one a
    // different file to look at.
    EXPECT_EQ(FileCode(path), 7);
    EXPECT_EQ(ReadAll(path), before);
}

TEST(VersionDetection, RebuiltContentsHasTheHeaderAndFourRecords)
{
    auto file = fw::CompoundFile::CreateInMemory();
    auto root = file->Root();
    // PAGE3 is left out on purpose. Pages are counted as an unbroken run from PAGE0, so PAGE4 does
    // not count and the last record expected below holds 3.
    for (const char* name : {"PAGE0", "PAGE1", "PAGE2", "PAGE4"})
        root->CreateStream(QString::fromLatin1(name))->Write("x", 1);
    ASSERT_TRUE(dcmg::RebuildXpContents(*root));
    auto stream = root->OpenStream(QStringLiteral("Contents"));
    std::vector<uint8_t> got(size_t(stream->GetLength()));
    ASSERT_EQ(stream->Read(got.data(), got.size()), got.size());

    // Written from the layout: 56-byte header, then four elements (tag, fixed size, tail size,
    // fixed part).
    fw::RecordBuffer want;
    const std::string sig = Sig("5.00");
    for (size_t i = 0; i < sig.size(); ++i)
        want.U8(i, uint8_t(sig[i]));
    want.U16(42, 7);
    want.U16(44, 7);
    // Writing the last byte of a part stretches the buffer to its full size; the same is done for
    // byte 303 of the first record. The whole stream is 56 + 316 + 3 × 16 = 420 bytes.
    want.U8(55, 0);
    size_t at = 56;
    want.U32(at, 0x10000000), want.U32(at + 4, 304), want.U32(at + 8, 0);
    // The 12 bytes of tag and sizes come first, so at + 12 + 4 is offset 4 of the fixed part.
    want.U32(at + 12 + 4, 32767), want.U32(at + 12 + 12, 0xFFFFFFFF), want.U8(at + 12 + 303, 0);
    at += 12 + 304;
    want.U32(at, 0x11011100), want.U32(at + 4, 4), want.U32(at + 8, 0), want.U32(at + 12, 0);
    at += 16;
    want.U32(at, 0x12000000), want.U32(at + 4, 4), want.U32(at + 8, 0), want.U32(at + 12, 1);
    at += 16;
    want.U32(at, 0x12000000), want.U32(at + 4, 4), want.U32(at + 8, 0), want.U32(at + 12, 3);
    EXPECT_EQ(got, want.bytes());

    auto none = fw::CompoundFile::CreateInMemory();
    // Without a single page there is nothing to rebuild from, and the answer is false.
    EXPECT_FALSE(dcmg::RebuildXpContents(*none->Root()));
}

TEST(VersionDetection, PageCounts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A 4.50 file: signature, then the document header with first page 1 at 270, last 12 at 272.
    QByteArray flat = B(Sig("4.50")) + QByteArray(962 + 100, '\0');
    fw::PutU16(reinterpret_cast<uint8_t*>(flat.data()) + 37 + 270, 1);
    fw::PutU16(reinterpret_cast<uint8_t*>(flat.data()) + 37 + 272, 12);
    WriteFile(dir.filePath(QStringLiteral("v45")), flat);
    EXPECT_EQ(GetZelFilePageNum(U16(dir.filePath(QStringLiteral("v45"))).c_str()), 12);
    // 100 bytes after the signature do not reach the page numbers at 270, so the count is 0 and
    // nothing is read past the end.
    WriteFile(dir.filePath(QStringLiteral("short45")), B(Sig("4.50")) + QByteArray(100, '\0'));
    EXPECT_EQ(GetZelFilePageNum(U16(dir.filePath(QStringLiteral("short45"))).c_str()), 0);

    const QByteArray page("p");
    // Five pages without a gap, then PAGE6, which is not counted because PAGE5 is absent.
    WriteCompound(dir.filePath(QStringLiteral("v70")), {{"Contents", B(Sig("5.00"))},
                                                         {"PAGE0", page}, {"PAGE1", page}, {"PAGE2", page},
                                                         {"PAGE3", page}, {"PAGE4", page}, {"PAGE6", page}});
    EXPECT_EQ(GetZelFilePageNum(U16(dir.filePath(QStringLiteral("v70"))).c_str()), 5);
    WriteCompound(dir.filePath(QStringLiteral("v80")), {{"Contents", B(Sig("6.00"))}, {"PAGE0", page}});
    // A 6.00 document gives 0 even though it has a page: pages are not counted for this version.
    EXPECT_EQ(GetZelFilePageNum(U16(dir.filePath(QStringLiteral("v80"))).c_str()), 0);
    EXPECT_EQ(GetZelFilePageNum(U16(dir.filePath(QStringLiteral("missing"))).c_str()), 0);
}

TEST(VersionDetection, PasswordFlagOfXpDocuments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A Contents stream with one record: the 56-byte header, 12 bytes of tag and sizes, then the
    // fixed part from byte 68, whose first word is the flags. With a size of 304 the stream has
    // 372 bytes. The bytes are copied out because the buffer ends with the call.
    auto contents = [](const std::string& sig, uint32_t flags, uint32_t recordSize) {
        fw::RecordBuffer b;
        for (size_t i = 0; i < sig.size(); ++i)
            b.U8(i, uint8_t(sig[i]));
        b.U8(55, 0);
        b.U32(56, 0x10000000);
        b.U32(60, recordSize);
        b.U32(64, 0);
        b.U32(68, flags);
        b.U8(68 + recordSize - 1, 0);
        const auto& v = b.bytes();
        return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
    };
    // Bit 0x400 is the password flag: 0x401 answers 20 and 0x001 answers 0. In a 9.01 document the
    // same bit gives -5, as does a header with no record after it.
    struct Case {
        const char* name;
        std::vector<StreamSpec> streams;
        int16_t code;
    } cases[] = {
        {"locked", {{"Contents", contents(Sig("5.00"), 0x401, 304)}}, 20},
        {"open", {{"Contents", contents(Sig("6.00"), 0x001, 304)}}, 0},
        {"current", {{"Contents", contents(Sig("9.01"), 0x400, 304)}}, -5},
        {"noRecord", {{"Contents", B(Sig("5.00")) + QByteArray(19, '\0')}}, -5},
        {"noContents", {{"Other", QByteArray("x")}}, -3},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        WriteCompound(path, c.streams);
        EXPECT_EQ(isPassWordFile(U16(path).c_str()), c.code) << c.name;
    }
    WriteFile(dir.filePath(QStringLiteral("flat")), B(Sig("5.00")));
    EXPECT_EQ(isPassWordFile(U16(dir.filePath(QStringLiteral("flat"))).c_str()), -5);
    EXPECT_EQ(isPassWordFile(U16(dir.filePath(QStringLiteral("missing"))).c_str()), -1);
}

TEST(VersionDetection, VersionNames)
{
    // One unit more than the 260 passed in, because the size given does not include the
    // terminator.
    char16_t a[261], b[261], c[261];
    ASSERT_EQ(GetZelVersion(9, a, 260), 1);
    ASSERT_EQ(GetZelVersion(1, b, 260), 1);
    ASSERT_EQ(GetZelVersion(11, c, 260), 1);
    // Codes 1, 9 and 11 all give the same name, while 7 and 8 below must have names of their own.
    EXPECT_EQ(std::u16string(a), std::u16string(b));
    EXPECT_EQ(std::u16string(a), std::u16string(c));
    char16_t v7[261], v8[261];
    GetZelVersion(7, v7, 260);
    GetZelVersion(8, v8, 260);
    EXPECT_FALSE(std::u16string(v7).empty());
    EXPECT_NE(std::u16string(v7), std::u16string(v8));
    EXPECT_EQ(GetZelVersion(7, nullptr, 260), 0);
    // A name longer than the buffer is cut and stays terminated inside it.
    char16_t small[5];
    // Filled with a visible mark, so a terminator that was not written cannot go unnoticed. Four
    // units of the name and the zero fill the five exactly.
    std::fill(std::begin(small), std::end(small), u'#');
    ASSERT_EQ(GetZelVersion(7, small, 4), 1);
    EXPECT_EQ(std::u16string(small), std::u16string(v7).substr(0, 4));
}

TEST(VersionDetection, ConversionsRefuseWhatTheyCannotConvert)
{
    auto file = fw::CompoundFile::CreateInMemory();
    auto root = file->Root();
    root->CreateStream(QStringLiteral("Contents"))->Write(Sig("9.01").data(), 37);
    // The storage holds a document that is already in the current layout, which is refused with
    // -14; the empty one below has no Contents and gives -4.
    EXPECT_EQ(ConvertZelXpStorageToZel2005(root.get(), u"/tmp/never-written"), -14);
    auto empty = fw::CompoundFile::CreateInMemory();
    EXPECT_EQ(ConvertZelXpStorageToZel2005(empty->Root().get(), u"/tmp/never-written"), -4);
    // The source does not exist either, so -13 shows that the empty destination is noticed first.
    EXPECT_EQ(ConvertMrtToZel2005(u"/nowhere", u""), -13);
}

TEST(VersionDetection, LibraryExportsItsTwelveNames)
{
    Dl_info info{};
    // Asks the loader which file the function came from, so the symbols listed are those of the
    // library this test really runs against.
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&GetZelFileVersion), &info), 0);
    QProcess nm;
    // Lists the dynamic symbols the library defines, leaving out those it merely imports.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QString::fromLocal8Bit(info.dli_fname)});
    ASSERT_TRUE(nm.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(nm.readAllStandardOutput());
    for (const char* name : {"SetVerboseMode", "GetZelFileVersion", "GetHeaderVersion", "GetZelVersion", "GetZelFilePageNum",
                             "isPassWordFile", "ColqzbfLcaWnBai0117", "ConvertZelXpStorageToZel2005",
                             "ConvertZel2005ToZelXp", "ConvertZel97toZel95", "IsExtendedHanja", "GetExtendedHanjaCode"})
        EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral(" T %1$").arg(QLatin1String(name)),
                                                    QRegularExpression::MultilineOption)))
            << name;
    // The framework stays the library's own.
    EXPECT_FALSE(out.contains(QStringLiteral("_ZN2fw7Archive")));
}
