// The built satellites: their strings by number, and the table compiler's checks.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/accel.h"
#include "satloader.h"
#include "mir_testdirs.h"

namespace {

const QString kBin = QStringLiteral(MIR_BINARY_DIR "/bin");

// Makes one language's satellite the framework's resource module for the lifetime of the object,
// so the enclosing block is the span in which its strings and tables can be read. A failed load
// leaves module null, which is why the tests assert on it before reading anything.
struct Loaded {
    explicit Loaded(unsigned short language) : module(LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", language, "mirview"))
    {
        fw::SetResourceModule(module);
    }
    ~Loaded()
    {
        // The framework lets go of the module before dlclose unmaps it; in the other order it
        // would hold a dead handle for a moment.
        fw::SetResourceModule(nullptr);
        if (module)
            dlclose(module);
    }
    void* module;
};

} // namespace

TEST(Satellite, StringsByNumberFromBothLanguages)
{
    fw::ScriptedResponder script;
    // Declared after the script, so it is destroyed first and never points at a responder that is
    // gone.
    fw::ScopedPromptResponder scope(&script);
    {
        Loaded english(0x0409);
        ASSERT_NE(english.module, nullptr);
        EXPECT_EQ(fw::LoadResourceString(128), "Mireth Viewer");
        EXPECT_FALSE(fw::HasResourceString(9999));   // no text has this number
        EXPECT_TRUE(fw::LoadResourceString(9999).isEmpty());
        ShowErrorCode(7006);
    }
    {
        Loaded korean(0x0412);
        ASSERT_NE(korean.module, nullptr);
        // LoadSatelliteDLL falls back to English when the requested library does not load, so a
        // non-null module alone does not prove that this is the Korean one. The Korean text does.
        EXPECT_EQ(fw::LoadResourceString(130), QString::fromUtf8("내부 오류가 발생했습니다 (코드 %d)."));
        ShowErrorCode(1000);
    }
    // Both prompts were recorded while their satellites were loaded and are read here after both
    // were closed. Each has its code in place of the %d of the text.
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].text, "An internal error occurred (code 7006).");
    EXPECT_EQ(script.Shown()[0].caption, "Mireth Viewer");
    EXPECT_EQ(script.Shown()[0].type, fw::MB_OK);
    EXPECT_EQ(script.Shown()[1].text, QString::fromUtf8("내부 오류가 발생했습니다 (코드 1000)."));
}

TEST(Satellite, TheDocumentFilesMessagesExistInBothLanguages)
{
    // Shown by the open and save of documents; the ones with a number take it through %d.
    const unsigned ids[] = {9048, 9641, 170, 171, 172, 173, 9698, 22195, 21558, 21557, 21563, 21564, 21791};
    for (unsigned language : {0x0409u, 0x0412u}) {
        Loaded satellite(language);
        ASSERT_NE(satellite.module, nullptr) << language;
        for (unsigned id : ids) {
            EXPECT_TRUE(fw::HasResourceString(id)) << language << " " << id;
            EXPECT_FALSE(fw::LoadResourceString(id).isEmpty()) << language << " " << id;
        }
        for (unsigned id : {170u, 9698u})
            EXPECT_TRUE(fw::LoadResourceString(id).contains(QLatin1String("%d"))) << language << " " << id;
    }
}

TEST(Satellite, TableCompilerRejectsMalformedTables)
{
    // The accepted table covers a comment, an empty line, all three escapes, a final CR and the
    // highest id. The others break one rule each: in C:\path the backslash is followed by p, which
    // is no escape, and the bytes ED 95 begin a three-byte character whose last byte is missing.
    struct Case {
        const char* name;
        const char* table;
        bool ok;
    } cases[] = {
        {"escapes and comments", "# c\n\n1\tline\\none\\ttab\\\\\r\n65535\tlast\n", true},
        {"no tab", "128 text\n", false},
        {"id not a number", "12a\ttext\n", false},
        {"id above 65535", "65536\ttext\n", false},
        {"duplicate id", "1\ta\n1\tb\n", false},
        {"unknown escape", "1\tC:\\path\n", false},
        {"invalid UTF-8", "1\t\xff\xfe\n", false},
        {"truncated UTF-8", "1\t\xed\x95\n", false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = dir.path() + "/t.strings";
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.table);
        // Closing flushes the table to disk before the compiler, a separate process, opens it.
        f.close();
        const QString command = QString("'%1/mir_satgen' '%2' 0409 '%3/t.cpp' 2>/dev/null").arg(kBin, in, dir.path());
        // Only the exit status is compared, so a compiler that could not be started would also
        // count as a rejection. The case that must succeed rules that out.
        EXPECT_EQ(std::system(command.toLocal8Bit().constData()) == 0, c.ok);
    }
}

TEST(Satellite, TheDefaultAcceleratorTableInBothLanguages)
{
    using namespace fw::ui;
    struct Row {
        uint8_t modifiers;
        uint16_t key;
        uint16_t command;
    } rows[] = {
        {0, 0x1B, 32768},                   // Esc cancels
        {FCONTROL, 'Z', 57643},             // undo
        {FCONTROL, 'Y', 57644},             // redo
        {FCONTROL | FSHIFT, 0x25, 4489},    // block extension, first and last
        {FCONTROL | FSHIFT, 0x22, 4496},
        {FALT, 0x21, 7109},                 // caret commands, first and last
        {FCONTROL, 0x23, 7119},
        {FSHIFT, 0x24, 5100},               // Shift with Home, End, PgUp, PgDn, Left, Right, Up, Down
        {FSHIFT, 0x23, 5101},
        {FSHIFT, 0x21, 5102},
        {FSHIFT, 0x22, 5103},
        {FSHIFT, 0x25, 5104},
        {FSHIFT, 0x27, 5105},
        {FSHIFT, 0x26, 5106},
        {FSHIFT, 0x28, 5107},
        {0, 0x72, 7127},                    // F3: block mode
    };
    for (unsigned language : {0x0409u, 0x0412u}) {
        SCOPED_TRACE(language);
        Loaded satellite(language);
        ASSERT_NE(satellite.module, nullptr);
        const AccelTable table = LoadAcceleratorTable(128);
        for (const Row& r : rows)
            EXPECT_EQ(table.Find(r.modifiers, r.key), r.command) << r.command;
        // Every command the caret and the block extension leave to the table has a key.
        std::vector<int> commands;
        // Find answers for a known key only, so coverage is checked from the other side: the
        // commands of all entries are collected and each id of the two ranges must occur at least
        // once, whatever its key.
        for (const AccelEntry& e : table.Entries())
            commands.push_back(e.command);
        for (int id = 4489; id <= 4496; ++id)
            EXPECT_NE(std::count(commands.begin(), commands.end(), id), 0) << id;
        for (int id = 7109; id <= 7119; ++id)
            EXPECT_NE(std::count(commands.begin(), commands.end(), id), 0) << id;
        EXPECT_TRUE(LoadAcceleratorTable(129).IsEmpty());
    }
    EXPECT_TRUE(LoadAcceleratorTable(128).IsEmpty());  // no satellite loaded
}

TEST(Satellite, TableCompilerRejectsMalformedAcceleratorTables)
{
    // The accepted table has a key name that itself ends in a plus, and gives Esc to tables 128
    // and 129, since a key must be unique only within its table.
    struct Case {
        const char* name;
        const char* table;
        bool ok;
    } cases[] = {
        {"keys with modifiers", "# c\n128\tCtrl+Shift+Num+\t4489\n128\tEsc\t32768\n129\tEsc\t1\n", true},
        {"unknown key", "128\tCtrl+Banana\t1\n", false},
        {"a key twice in one table", "128\tCtrl+Z\t1\n128\tCtrl+Z\t2\n", false},
        {"command above 65535", "128\tEsc\t65536\n", false},
        {"missing command", "128\tEsc\n", false},
    };
    QTemporaryDir dir;
    const QString strings = dir.path() + "/t.strings";
    QFile s(strings);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // The compiler reads the strings first and stops at an error there, so this table has to be
    // valid for the result to depend on the accelerators alone.
    s.write("1\ttext\n");
    s.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = dir.path() + "/t.accel";
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.table);
        f.close();
        const QString command =
            QString("'%1/mir_satgen' '%2' 0409 '%3/t.cpp' '%4' 2>/dev/null").arg(kBin, strings, dir.path(), in);
        EXPECT_EQ(std::system(command.toLocal8Bit().constData()) == 0, c.ok);
    }
}
