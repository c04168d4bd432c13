/*
 * Compares the converter with readings from a Python script and checks how it treats failures and
 * changed files. ReadWithPython runs the script and turns its output into expected values, which
 * the first test looks up one by one through ConvertTxtFile. The other two tests write their own
 * files into a temporary folder. The converter keeps its last source in static storage, so the
 * fixture clears it before and after each test.
 */
#include "outside/cnvttxt/cnvttxt.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "mir_testdirs.h"

namespace {

const QString kData = QStringLiteral(MIR_SOURCE_DIR "/testdata/mergedata/");

struct Expected {
    uint32_t record;
    QString column;
    bool number;
    QString text;
};

// Every value of the source as an outside reader gives it (dbfread, Python's csv).
std::vector<Expected> ReadWithPython(const QString& path, const QString& encoding)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {kData + QStringLiteral("dump_source.py"), path, encoding});
    // These checks do not stop the helper; if Python fails, the list comes back short or empty and
    // the caller's size check ends the test.
    EXPECT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    std::vector<Expected> out;
    for (const QByteArray& line : py.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        // Each output line is a JSON array of record number, column name, kind and text; the kind
        // "num" marks values to be compared as numbers.
        const QJsonArray a = QJsonDocument::fromJson(line).array();
        out.push_back({uint32_t(a[0].toInt()), a[1].toString(), a[2].toString() == u"num", a[3].toString()});
    }
    return out;
}

class ConvertTxtFileTest : public ::testing::Test {
protected:
    void SetUp() override { cnvttxt::ForgetSource(); }
    void TearDown() override { cnvttxt::ForgetSource(); }
};

TEST_F(ConvertTxtFileTest, EveryValueOfEverySourceMatchesAnOutsideReader)
{
    const struct {
        const char* file;
        const char* encoding;
    } sources[] = {
        {"people_cp949.dbf", "cp949"}, {"people_utf8.dbf", "utf-8"},   {"people_utf8.csv", "utf-8"},
        {"people_utf16.tsv", "utf-16"}, {"people_cp949.csv", "cp949"},
    };
    for (const auto& s : sources) {
        SCOPED_TRACE(s.file);
        const QString path = kData + QString::fromLatin1(s.file);
        const std::vector<Expected> expected = ReadWithPython(path, QString::fromLatin1(s.encoding));
        // Also keeps the loop below from passing without a single comparison when the list is
        // empty.
        ASSERT_EQ(expected.size(), 5u * 6u); // five live records of six columns
        for (const Expected& e : expected) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(e.record).arg(e.column).toStdString());
            QString value = QStringLiteral("unset");
            ASSERT_EQ(cnvttxt::ConvertTxtFile(e.record, path, e.column, value), cnvttxt::kResultConverted);
            // The two readers may write one number differently, such as 12.50 and 12.5, so numbers
            // are compared by value.
            if (e.number)
                EXPECT_EQ(value.toDouble(), e.text.toDouble()) << value.toStdString();
            else
                EXPECT_EQ(value, e.text);
        }
        // Past the last record and unknown columns change nothing.
        QString value = QStringLiteral("kept");
        EXPECT_EQ(cnvttxt::ConvertTxtFile(6, path, QStringLiteral("NAME"), value), cnvttxt::kResultUnchanged);
        EXPECT_EQ(cnvttxt::ConvertTxtFile(0, path, QStringLiteral("NAME"), value), cnvttxt::kResultUnchanged);
        EXPECT_EQ(cnvttxt::ConvertTxtFile(1, path, QStringLiteral("NOSUCH"), value), cnvttxt::kResultUnchanged);
        // One check covers the three calls above, since a write by any of them would have replaced
        // the text.
        EXPECT_EQ(value, u"kept");
        // Column names are found without regard to case.
        ASSERT_EQ(cnvttxt::ConvertTxtFile(2, path, QStringLiteral("name"), value), cnvttxt::kResultConverted);
        EXPECT_EQ(value, u"홍길동");
    }
}

TEST_F(ConvertTxtFileTest, FilesThatAreNoSourceFailWithTheirResult)
{
    QTemporaryDir dir;
    const QByteArray table = [] {
        QFile f(kData + QStringLiteral("people_cp949.dbf"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Makes sure the fixture was read and is long enough for the cuts at 100 bytes from the end
    // and at byte 70 to leave part of a table.
    ASSERT_GT(table.size(), 300);
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    const struct {
        const char* what;
        QString path;
        uint8_t result;
    } cases[] = {
        {"missing", dir.filePath(QStringLiteral("none.dbf")), cnvttxt::kResultCannotOpen},
        {"a folder", dir.path(), cnvttxt::kResultCannotOpen},
        {"empty path", QString(), cnvttxt::kResultCannotOpen},
        {"table cut inside its records", write("cut.dbf", table.left(table.size() - 100)), cnvttxt::kResultNotASource},
        {"table cut inside its descriptors", write("head.dbf", table.left(70)), cnvttxt::kResultNotASource},
        {"record count beyond the bytes", write("count.dbf", [&] {
             QByteArray b = table;
             // The record count is a little-endian number at bytes 4 to 7; filling its two low
             // bytes makes it at least 65535, far more than the file holds.
             b[4] = char(0xFF);
             b[5] = char(0xFF);
             return b;
         }()), cnvttxt::kResultNotASource},
        {"empty text", write("empty.csv", {}), cnvttxt::kResultNotASource},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString value = QStringLiteral("kept");
        EXPECT_EQ(cnvttxt::ConvertTxtFile(1, c.path, QStringLiteral("NAME"), value), c.result);
        // The caller's text must survive the two failure results as well as kResultUnchanged.
        EXPECT_EQ(value, u"kept");
    }
}

TEST_F(ConvertTxtFileTest, AChangedFileIsReadAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    write("NAME\r\nfirst\r\n");
    QString value;
    ASSERT_EQ(cnvttxt::ConvertTxtFile(1, path, QStringLiteral("NAME"), value), cnvttxt::kResultConverted);
    EXPECT_EQ(value, u"first");
    // No ForgetSource comes between, so the change itself has to be noticed. The text grows from
    // 13 to 20 bytes, which shows even if both writes get the same time stamp.
    write("NAME\nsecond, longer\n");
    ASSERT_EQ(cnvttxt::ConvertTxtFile(1, path, QStringLiteral("NAME"), value), cnvttxt::kResultConverted);
    // The comma splits the row, and the second cell has no header, so NAME holds only the part
    // before it.
    EXPECT_EQ(value, u"second");
}

} // namespace
