// A client builds and fills a table of the real program over the session bus (`mirview
// /Automation` started by the first call, called by gdbus); the saved file is read with olefile.
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include "automation/automatedstart_testing.h"

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
void PrintTo(const QStringList& s, std::ostream* os) { *os << '[' << s.join(QStringLiteral("|")).toStdString() << ']'; }

namespace {

using automationtest::AutomatedStart;
using automationtest::ChildResult;
using automationtest::RunChild;

QString Quoted(const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }

// The values of a gdbus reply such as "(1, int16 4, int16 4)" or "(1, 'T\r\nX')", strings
// unquoted with their escapes read.
QStringList Values(const QString& reply)
{
    static const QRegularExpression type(QStringLiteral("^(int16|int32|uint32) "));
    QStringList out;
    QString cur;
    bool inString = false, quoted = false;
    const auto push = [&] {
        out << (quoted ? cur : cur.trimmed().remove(type));
        cur.clear();
        quoted = false;
    };
    for (qsizetype i = 1; i + 1 < reply.size(); ++i) {
        const QChar c = reply[i];
        if (inString) {
            if (c == QLatin1Char('\\') && i + 2 < reply.size()) {
                const QChar n = reply[++i];
                cur += n == QLatin1Char('n') ? QChar('\n') : n == QLatin1Char('r') ? QChar('\r') : n;
            } else if (c == QLatin1Char('\'')) {
                inString = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('\'')) {
            cur.clear();
            inString = quoted = true;
        } else if (c == QLatin1Char(',')) {
            push();
        } else if (!quoted) {
            cur += c;
        }
    }
    if (quoted || !cur.trimmed().isEmpty())
        push();
    return out;
}

// Little-endian i32 values as a gdbus byte array.
QString Bytes(std::initializer_list<int32_t> values)
{
    QStringList b;
    for (const int32_t v : values)
        for (int k = 0; k < 4; ++k)
            b << QString::number((uint32_t(v) >> (8 * k)) & 0xFF);
    return QStringLiteral("[") + b.join(QStringLiteral(", ")) + QStringLiteral("]");
}

class TablesOverTheBus : public AutomatedStart {
protected:
    void SetUp() override
    {
        AutomatedStart::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable("gdbus").isEmpty())
            GTEST_SKIP() << "gdbus is not installed";
    }
    QStringList Call(const QString& method, QStringList args) { return Values(Gdbus(method, args)); }
    QString Text(const QString& doc, int row, int column)
    {
        const QStringList r = Call("GetCellText", {doc, QString::number(row), QString::number(column), "''"});
        return r.value(0) == "1" ? r.value(1) : QStringLiteral("(failed)");
    }
    // Every stream of a compound file with a digest of its bytes, one a line, sorted.
    QString Streams(const QString& path)
    {
        const ChildResult r = RunChild("/usr/bin/python3",
                                       {"-c",
                                        "import hashlib,olefile,sys\n"
                                        "o=olefile.OleFileIO(sys.argv[1])\n"
                                        "for e in sorted(o.listdir()):\n"
                                        "  print('/'.join(e), hashlib.sha1(o.openstream(e).read()).hexdigest())\n",
                                        path},
                                       QProcessEnvironment::systemEnvironment());
        return r.exitCode == 0 ? r.out : QStringLiteral("(olefile failed: %1)").arg(r.err);
    }
};

TEST_F(TablesOverTheBus, ATableIsMadeFilledSavedAndReadBack)
{
    const QString doc = Call("NewDoc", {}).value(0);
    ASSERT_GT(doc.toInt(), 0);
    const QString table = Call("Table", {doc, "1", "3", "3", "0", "0", "7200", "2160"}).value(0);
    ASSERT_GE(table.toInt(), 0) << qPrintable(table);
    EXPECT_EQ(Call("GetTableSize", {doc, "0", "0"}), (QStringList{"1", "4", "4"}));

    // In front of the text, or instead of it.
    ASSERT_EQ(Call("SetCellText", {doc, "0", "0", "'X'"}).value(0), "1");
    ASSERT_EQ(Call("SetCellText", {doc, "0", "0", "'T'"}).value(0), "1");
    EXPECT_EQ(Text(doc, 0, 0), "TX");
    ASSERT_EQ(Call("SetCellText", {doc, "0", "1", "'X'"}).value(0), "1");
    ASSERT_EQ(Call("SetCellTextEx", {doc, "0", "1", "'T'"}).value(0), "1");
    EXPECT_EQ(Text(doc, 0, 1), "T");
    // The caret stands after the text put in: a paragraph typed there, then a picture.
    ASSERT_EQ(Call("SetCellText", {doc, "1", "1", "'one'"}).value(0), "1");
    ASSERT_EQ(Call("InsertString", {doc, "'\\ntwo'"}).value(0), "1");
    EXPECT_EQ(Text(doc, 1, 1), "one\r\ntwo");
    const QString picture = m_files.filePath("red.bmp");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(200, 0, 0));
    ASSERT_TRUE(image.save(picture, "BMP"));
    ASSERT_GT(Call("Image", {doc, "1", Quoted(picture), "0", "0", "0", "0", "0"}).value(0).toInt(), 0);
    EXPECT_EQ(Text(doc, 1, 1), "one\r\ntwo\r\n");

    // Formulas: none on a new cell; an empty one is one; 256 characters leave it.
    EXPECT_EQ(Call("GetCellFormula", {doc, "2", "2", "''"}).value(0), "0");
    ASSERT_EQ(Call("SetCellFormula", {doc, "2", "2", "''"}).value(0), "1");
    EXPECT_EQ(Call("GetCellFormula", {doc, "2", "2", "''"}), (QStringList{"1", ""}));
    ASSERT_EQ(Call("SetCellFormula", {doc, "2", "1", "'=A1+B1'"}).value(0), "1");
    ASSERT_EQ(Call("SetCellFormula", {doc, "2", "1", Quoted(QString(256, QChar('x')))}).value(0), "1");
    EXPECT_EQ(Call("GetCellFormula", {doc, "2", "1", "''"}), (QStringList{"1", "=A1+B1"}));

    // Saved and opened again: the texts and formulas are there, and a second save is the same.
    const QString first = m_files.filePath("table.mrt"), second = m_files.filePath("again.mrt");
    ASSERT_EQ(Call("SaveAsDoc", {doc, Quoted(first)}).value(0), "1");
    ASSERT_EQ(Call("CloseDoc", {doc}).value(0), "1");
    const QString again = Call("OpenDoc", {Quoted(first)}).value(0);
    ASSERT_GT(again.toInt(), 0);
    // The new window puts its caret at the start (outside the table) once it is shown.
    ASSERT_EQ(Call("GetPageCount", {again}).value(0), "1");
    EXPECT_EQ(Call("GetCellText2", {again, "-1", "0", "0"}).value(0), "TX");
    EXPECT_EQ(Text(again, 0, 1), "T");
    EXPECT_EQ(Text(again, 1, 1), "one\r\ntwo\r\n");
    EXPECT_EQ(Call("GetCellFormula", {again, "2", "2", "''"}), (QStringList{"1", ""}));
    EXPECT_EQ(Call("GetCellFormula", {again, "2", "1", "''"}), (QStringList{"1", "=A1+B1"}));
    EXPECT_EQ(Call("GetCellFormula", {again, "0", "0", "''"}).value(0), "0");
    ASSERT_EQ(Call("SaveAsDoc", {again, Quoted(second)}).value(0), "1");
    // Every stream but the attribute table, whose one field the program writes apart on a new
    // document's first save whatever it holds (an empty document shows it too).
    const auto tableStreams = [this](const QString& path) {
        QStringList lines = Streams(path).split(QLatin1Char('\n'));
        lines.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("Attribute ")); });
        return lines.join(QLatin1Char('\n')).toStdString();
    };
    const std::string streams = tableStreams(first);
    EXPECT_NE(streams.find("PAGE0 "), std::string::npos) << streams;
    EXPECT_EQ(tableStreams(second), streams);

    // The data block of a layout: a short block moves nothing; the grid is not rebuilt by it.
    EXPECT_EQ(Call("CellResize", {again, Bytes({720, 1440, 2880}), "2", "2"}).value(0), "0");
    EXPECT_EQ(Call("GetTableSize", {again, "0", "0"}), (QStringList{"1", "4", "4"}));
    EXPECT_EQ(Call("CellResize", {again, Bytes({720, 1440, 2880, 1440}), "2", "2"}).value(0), "1");
    EXPECT_EQ(Call("ForceArrangeTable", {again}).value(0), "1");

    // Methods whose operations are not in the program yet answer their failure values.
    EXPECT_EQ(Call("SelectCellRange", {again, "0", "0", "1", "1"}).value(0), "0");
    EXPECT_EQ(Call("CellBorder", {again, "15", "6", "1", "2", "255", "0", "0"}).value(0), "0");
    EXPECT_EQ(Call("MergeCellsQuick", {again, Bytes({0, 0, 1, 1}), "0"}).value(0), "0");
    EXPECT_EQ(Call("GetCellTextForInsert", {again, "0"}).value(0), "");
}

// Benchmark (MIR_BENCH=1): a client fills every cell of a 50 × 20 table and reads them back.
TEST_F(TablesOverTheBus, BenchFillingAndReadingAThousandCells)
{
    if (qEnvironmentVariable("MIR_BENCH") != "1")
        GTEST_SKIP() << "benchmark: MIR_BENCH=1";
    const QString script = QStringLiteral(
        "import dbus,sys,time\n"
        "bus=dbus.SessionBus()\n"
        "p=dbus.Interface(bus.get_object('ZEL90.IF','/ZEL90/IF',introspect=False),'ZEL90.IF')\n"
        "d=p.NewDoc(timeout=300)\n"
        "t=p.Table(dbus.Int32(d),dbus.Int16(1),dbus.Int16(50),dbus.Int16(20),0,0,dbus.Int32(14400),dbus.Int32(36000),timeout=300)\n"
        "s=time.time()\n"
        "for r in range(50):\n"
        "  for c in range(20):\n"
        "    assert p.SetCellText(dbus.Int32(d),dbus.Int16(r),dbus.Int16(c),'r%dc%d'%(r,c),timeout=300)==1\n"
        "w=time.time()-s\n"
        "s=time.time()\n"
        "for r in range(50):\n"
        "  for c in range(20):\n"
        "    assert p.GetCellText2(dbus.Int32(d),dbus.Int32(t),dbus.Int32(r),dbus.Int32(c),timeout=300)=='r%dc%d'%(r,c)\n"
        "g=time.time()-s\n"
        "print('SetCellText %.3f ms per call, GetCellText2 %.3f ms per call'%(w,g))\n");
    // The first call starts the program; its process id is noted for the clean-up.
    ASSERT_EQ(Gdbus("GetDocumentCount", {}).isEmpty(), false);
    const ChildResult r = RunChild("/usr/bin/python3", {"-c", script}, Environment(), 600000);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    std::fprintf(stderr, "%s", qPrintable(r.out));
}

} // namespace
