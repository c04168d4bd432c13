/*
 * Tests the property-set reader and writer and the ANSI conversion they use. Helpers build values
 * in stored form and locate them in written bytes, so tests can check exact offsets as well as
 * round trips. The usual path fills a section, serializes it with ToBytes or Write, then reads the
 * result into a second set or inspects it through a RecordView. The last test instead compares a
 * sample document's properties with what Python's olefile prints, and is skipped where that module
 * cannot be imported.
 */
#include "framework/storage/propertyset.h"

#include <gtest/gtest.h>

#include <QProcess>

#include "framework/file.h"
#include "framework/records.h"
#include "mir_testdirs.h"

namespace {

const FMTID kOtherFormat = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

// The count is not compared with the data, so a test can state a wrong one on purpose: Counted(10,
// {'a', 0}) claims ten bytes but holds two.
std::vector<uint8_t> Counted(uint32_t n, const std::vector<uint8_t>& data)
{
    fw::RecordBuffer b;
    b.U32(0, n);
    b.Bytes(4, data.data(), data.size());
    return b.bytes();
}

// The count includes the terminating zero: "x" becomes the count 2, the unit for x and a zero
// unit, 8 bytes in all.
std::vector<uint8_t> Wide(const QString& s)
{
    fw::RecordBuffer b;
    b.U32(0, uint32_t(s.size() + 1));
    b.Utf16(4, s);
    b.U16(4 + 2 * size_t(s.size()), 0);
    return b.bytes();
}

QString WideValue(const TCProperty* p)
{
    // GetValue has already dropped the length word, so half its size is the number of UTF-16
    // units. The property must exist, as p is not checked.
    auto v = p->GetValue();
    return fw::RecordView(v).Utf16z(0, v.size() / 2);
}

// Offset of a property's value from the section start, through the section's id table.
uint32_t PropertyOffset(const std::vector<uint8_t>& set, uint32_t id)
{
    fw::RecordView v(set);
    // The header takes 28 bytes and the first section's format id 16 more, so the section's offset
    // stands at byte 44. Only that first section is searched.
    uint32_t section = v.U32(28 + 16);
    for (uint32_t i = 0; i < v.U32(section + 4); ++i)
        if (v.U32(section + 8 + 8 * i) == id)
            return v.U32(section + 12 + 8 * i);
    // Zero can stand for "not found" because a section begins with its own size and count, so no
    // value starts there.
    return 0;
}

bool HaveOlefile()
{
    // waitForFinished also returns false when the interpreter cannot be started or runs past 20
    // seconds, so a missing python3 and a missing module both give false.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import olefile")});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TEST(AnsiCodePage, IsTheUnifiedHangulCodePage)
{
    // U+B620 lies outside the older Korean standard set; only the unified code page has it.
    QString text = QString::fromUtf8("가똠A");
    // Two bytes for each Hangul syllable (B0 A1, then 8C 63) and one for the Latin letter.
    EXPECT_EQ(fw::AnsiFromUtf16(text), QByteArray("\xB0\xA1\x8C\x63\x41"));
    EXPECT_EQ(fw::Utf16FromAnsi(fw::AnsiFromUtf16(text)), text);
    EXPECT_EQ(fw::AnsiFromUtf16(QString::fromUtf8("a\u00e9")), QByteArray("a?"));
    // The explicit size 5 keeps the bytes after the inner zero in the array; without it the input
    // would already end at "ab" and the cut would go untested.
    EXPECT_EQ(fw::Utf16FromAnsi(QByteArray("ab\0cd", 5)), QStringLiteral("ab"));
}

TEST(PropertySet, EveryKindOfValueRoundTrips)
{
    TCPropertySet set;
    TCPropertySection* s = set.AddSection(kOtherFormat);
    ASSERT_EQ(set.AddSection(kOtherFormat), s);
    ASSERT_TRUE(s->SetI2(1, -535));
    ASSERT_TRUE(s->SetI4(2, 123456));
    ASSERT_TRUE(s->SetFileTime(3, 0x0123456789ABCDEFull));
    ASSERT_TRUE(s->SetText(4, QString::fromUtf8("제목 title")));
    ASSERT_TRUE(s->Set(5, Counted(4, Bytes({'a', 'b', 'c', 0})), VT_LPSTR));
    // A VT_BSTR passes through code page 949 on its way out and back, so the text must use only
    // characters of that page to return unchanged.
    ASSERT_TRUE(s->Set(6, Wide(QString::fromUtf8("한글 bstr")), VT_BSTR));
    ASSERT_TRUE(s->Set(7, Counted(3, Bytes({9, 8, 7})), VT_BLOB));
    ASSERT_TRUE(s->Set(8, Counted(2, Bytes({1, 0, 0, 0, 2, 0, 0, 0})), VT_I4 | VT_VECTOR));
    // Each element of a string vector carries its own length word: "x" takes 8 bytes, so the
    // vector is 4 + 8 + 8 = 20 bytes.
    std::vector<uint8_t> two = Wide(QStringLiteral("x"));
    std::vector<uint8_t> vec = Counted(2, two);
    vec.insert(vec.end(), two.begin(), two.end());
    ASSERT_TRUE(s->Set(9, vec, VT_BSTR | VT_VECTOR));
    s->SetPropertyName(7, QStringLiteral("Blob"));
    s->SetName(QStringLiteral("Mine"));

    fw::MemFile file;
    ASSERT_TRUE(set.Write(file));
    TCPropertySet back;
    // No rewind is needed after Write, since Read starts from the beginning of the stream.
    ASSERT_TRUE(back.Read(file));
    const TCPropertySection* r = back.FindSection(kOtherFormat);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(back.GetOSVersion() >> 16, 2u);
    // GetU16 is unsigned, so -535 is compared as its 16-bit pattern, 65001.
    EXPECT_EQ(fw::GetU16(r->Get(1)->GetValue().data()), uint16_t(-535));
    EXPECT_EQ(r->Get(1)->GetType(), uint32_t(VT_I2));
    EXPECT_EQ(fw::GetU32(r->Get(2)->GetValue().data()), 123456u);
    EXPECT_EQ(fw::GetU64(r->Get(3)->GetValue().data()), 0x0123456789ABCDEFull);
    EXPECT_EQ(WideValue(r->Get(4)), QString::fromUtf8("제목 title"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->Get(5)->GetValue().data())), "abc");
    EXPECT_EQ(WideValue(r->Get(6)), QString::fromUtf8("한글 bstr"));
    EXPECT_EQ(std::vector<uint8_t>(r->Get(7)->GetStoredForm().begin(), r->Get(7)->GetStoredForm().end()),
              Counted(3, Bytes({9, 8, 7})));
    EXPECT_EQ(std::vector<uint8_t>(r->Get(8)->GetStoredForm().begin(), r->Get(8)->GetStoredForm().end()),
              Counted(2, Bytes({1, 0, 0, 0, 2, 0, 0, 0})));
    EXPECT_EQ(std::vector<uint8_t>(r->Get(9)->GetStoredForm().begin(), r->Get(9)->GetStoredForm().end()), vec);
    EXPECT_EQ(r->GetName(), QStringLiteral("Mine"));
    EXPECT_EQ(r->GetPropertyName(7), QStringLiteral("Blob"));
}

TEST(PropertySet, WrittenLayoutPadsValuesAndEndsWithTheDictionary)
{
    TCPropertySet set;
    TCPropertySection* s = set.AddSection(FMTID_SummaryInformation);
    s->SetI2(1, 949);
    s->SetI4(14, 7);
    std::vector<uint8_t> bytes = set.ToBytes();
    fw::RecordView v(bytes);
    EXPECT_EQ(v.U16(0), 0xFFFE);
    EXPECT_EQ(v.U32(24), 1u);
    // With a single section, its start follows the 28-byte header and one 20-byte entry of format
    // id and offset: 28 + 20 = 48.
    const uint32_t section = v.U32(44);
    EXPECT_EQ(section, 48u);
    // Ids 1, 14 and the dictionary (id 0) that writing adds, in that order.
    ASSERT_EQ(v.U32(section + 4), 3u);
    // The id table begins 8 bytes into the section with 8 bytes per entry, so + 16 reaches the
    // third entry.
    EXPECT_EQ(v.U32(section + 8 + 16), 0u);
    // A 2-byte value takes 4 bytes after its type.
    EXPECT_EQ(PropertyOffset(bytes, 14) - PropertyOffset(bytes, 1), 8u);
    // One dictionary entry: id 0 with the empty name (its zero only), unpadded, ending the section.
    const uint32_t dict = section + PropertyOffset(bytes, 0);
    EXPECT_EQ(v.U32(dict), 1u);
    EXPECT_EQ(v.U32(dict + 4), 0u);
    EXPECT_EQ(v.U32(dict + 8), 1u);
    EXPECT_EQ(v.U8(dict + 12), 0);
    // The dictionary's 13 bytes are its entry count, the id, the name length (4 each) and one zero
    // byte. The section size must include them without rounding up to a multiple of 4.
    EXPECT_EQ(v.U32(section), dict + 13 - section);
    EXPECT_EQ(bytes.size(), size_t(dict + 13));
}

TEST(PropertySet, ConvertedStringsAreCutToTheConversionBuffer)
{
    TCPropertySet set;
    TCPropertySection* s = set.AddSection(kOtherFormat);
    ASSERT_TRUE(s->Set(2, Wide(QString(2000, QLatin1Char('a'))), VT_BSTR));
    // Hangul takes two bytes each: the cut never splits a character.
    ASSERT_TRUE(s->Set(3, Wide(QString(600, QChar(0xAC00))), VT_BSTR));
    std::vector<uint8_t> bytes = set.ToBytes();
    fw::RecordView v(bytes);
    // The offset points at the value's type; the length word follows at + 4 and the characters at
    // + 8.
    const uint32_t latin = 48 + PropertyOffset(bytes, 2);
    EXPECT_EQ(v.U32(latin + 4), 1024u);
    EXPECT_EQ(v.U8(latin + 8 + 1022), 'a');
    EXPECT_EQ(v.U8(latin + 8 + 1023), 0);
    const uint32_t hangul = 48 + PropertyOffset(bytes, 3);
    // Of the 1024 bytes one is kept for the zero. 511 syllables fill 1022 of the other 1023, and a
    // 512th would need two more, so the length is 1022 + 1.
    EXPECT_EQ(v.U32(hangul + 4), 1023u);

    TCPropertySet back;
    ASSERT_TRUE(back.ReadBytes(bytes));
    EXPECT_EQ(WideValue(back.FindSection(kOtherFormat)->Get(2)), QString(1023, QLatin1Char('a')));
    EXPECT_EQ(WideValue(back.FindSection(kOtherFormat)->Get(3)), QString(511, QChar(0xAC00)));
}

TEST(PropertySet, ValuesOfUnsupportedTypesOrWrongSizesAreRefused)
{
    TCPropertySection s;
    struct Case {
        const char* name;
        std::vector<uint8_t> value;
        uint32_t type;
    } cases[] = {
        {"variant", Bytes({0, 0, 0, 0}), VT_VARIANT},
        {"unknown type", Bytes({0, 0, 0, 0}), 99},
        {"array flag", Bytes({0, 0, 0, 0}), VT_I4 | 0x2000},
        {"short I4", Bytes({1, 2}), VT_I4},
        {"long I2", Bytes({1, 2, 3}), VT_I2},
        {"string past its length", Counted(10, Bytes({'a', 0})), VT_LPSTR},
        {"vector count too large", Counted(0x40000000, Bytes({1, 0, 0, 0})), VT_I4 | VT_VECTOR},
    };
    // The last case guards the size arithmetic: 0x40000000 elements of 4 bytes make 2^32, which is
    // 0 in 32 bits. All cases share one section, so a refused Set must not leave an empty property
    // behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(s.Set(1, c.value, c.type));
        EXPECT_EQ(s.Get(1), nullptr);
    }
}

TEST(PropertySet, DamagedSetsFailCleanly)
{
    TCPropertySet good;
    TCPropertySection* s = good.AddSection(FMTID_SummaryInformation);
    s->SetI2(1, 949);
    s->SetText(2, QStringLiteral("Title"));
    s->Set(3, Counted(2, Bytes({1, 0, 0, 0, 2, 0, 0, 0})), VT_I4 | VT_VECTOR);
    s->SetPropertyName(2, QStringLiteral("name"));
    const std::vector<uint8_t> bytes = good.ToBytes();

    // Every cut-short copy of the set fails (the dictionary runs to the end).
    for (size_t n = 0; n < bytes.size(); ++n) {
        TCPropertySet set;
        EXPECT_FALSE(set.ReadBytes(std::span(bytes.data(), n))) << n;
        EXPECT_EQ(set.GetSectionCount(), 0u);
    }

    const uint32_t section = 48;
    // Works on a fresh copy, so each case carries exactly one damaged 32-bit field.
    auto patched = [&](size_t off, uint32_t value) {
        std::vector<uint8_t> b = bytes;
        fw::PutU32(&b[off], value);
        return b;
    };
    const uint32_t dict = section + PropertyOffset(bytes, 0);
    // Several values are picked to wrap in 32 bits: 0x20000000 table entries of 8 bytes come to 0.
    // The last case skips the entry count, the whole entry for id 0 (id, length, one zero byte)
    // and the next id to hit the length of "name".
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"section count", patched(24, 0x10000000)},
        {"section offset", patched(44, 0xFFFFFFF0)},
        {"property count", patched(section + 4, 0x20000000)},
        {"property offset", patched(section + 12, 0xFFFFFFFF)},
        {"unsupported type", patched(section + PropertyOffset(bytes, 1), 12)},
        {"string length", patched(section + PropertyOffset(bytes, 2) + 4, 0x7FFFFFFF)},
        {"vector count", patched(section + PropertyOffset(bytes, 3) + 4, 0xFFFFFFFF)},
        {"dictionary entries", patched(dict, 0x01000000)},
        {"dictionary name over 256 bytes", patched(dict + 4 + 4 + 4 + 1 + 4, 257)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCPropertySet set;
        EXPECT_FALSE(set.ReadBytes(c.bytes));
        EXPECT_EQ(set.GetSectionCount(), 0u);
    }
    // The unpatched bytes must still read, which shows that the failures above come from the
    // patches.
    TCPropertySet again;
    EXPECT_TRUE(again.ReadBytes(bytes));
}

TEST(PropertySet, ReadsTheSummaryStreamsOfAnotherProgramAsOlefileDoes)
{
    const QString path = QStringLiteral(MIR_SOURCE_DIR "/testdata/cfb/sample.doc");
    if (!HaveOlefile())
        GTEST_SKIP() << "python3 olefile not available";
    // olefile's reading of the first section: one "id type-kind value" line per property, sorted by id.
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import olefile,sys\n"
                             "o=olefile.OleFileIO(sys.argv[1])\n"
                             "for s in ['\\x05SummaryInformation','\\x05DocumentSummaryInformation']:\n"
                             "  for k,v in sorted(o.getproperties(s).items()):\n"
                             "    print(s[1:], k, (v.decode('latin-1') if isinstance(v,bytes) else v))\n"),
              path});
    ASSERT_TRUE(py.waitForFinished(30000));
    const QString expected = QString::fromUtf8(py.readAllStandardOutput());
    // A script that fails before printing leaves this empty; without the check, the comparison
    // below would report a misleading difference.
    ASSERT_FALSE(expected.isEmpty());

    auto cf = fw::CompoundFile::Open(path);
    QString ours;
    for (const char* name : {"SummaryInformation", "DocumentSummaryInformation"}) {
        auto stream = cf->Root()->OpenStream(QChar(5) + QLatin1String(name));
        TCPropertySet set;
        ASSERT_TRUE(set.Read(*stream)) << name;
        // olefile reads the first section only.
        const TCPropertySection* s = set.GetSection(0);
        ASSERT_NE(s, nullptr) << name;
        // Sorted in a copy, because the section keeps its properties in stored order while the
        // script prints them by id.
        std::vector<TCProperty> props = s->Properties();
        std::sort(props.begin(), props.end(), [](const TCProperty& a, const TCProperty& b) { return a.GetId() < b.GetId(); });
        for (const TCProperty& p : props) {
            if (p.GetId() == 0)
                continue;
            auto v = p.GetValue();
            QString text;
            switch (p.GetType()) {
            case VT_I2:
                // Read as signed to match olefile: the stored bytes E9 FD print as -535, not
                // 65001.
                text = QString::number(int16_t(fw::GetU16(v.data())));
                break;
            case VT_I4:
                text = QString::number(int32_t(fw::GetU32(v.data())));
                break;
            case VT_FILETIME:
                text = QString::number(fw::GetU64(v.data()));
                break;
            case VT_LPSTR:
                // Latin-1 mirrors the script's decode, so the raw bytes are compared without
                // involving the ANSI code page.
                text = QString::fromLatin1(reinterpret_cast<const char*>(v.data()));
                break;
            default:
                text = QStringLiteral("type %1").arg(p.GetType());
            }
            // The property text goes in last, because a later arg() call would also replace any
            // %1-style marker inside it.
            ours += QStringLiteral("%1 %2 %3\n").arg(QLatin1String(name)).arg(p.GetId()).arg(text);
        }
    }
    EXPECT_EQ(ours, expected);
}
