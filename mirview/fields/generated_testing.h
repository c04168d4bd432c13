// Test support of the generated-text tests: the program's own satellite strings for the length
// of a test (the style names must agree across them), a laid-out document of many paragraphs,
// dumps of generated lines, and the page on which pdftotext of the PDF export finds a word.
#pragma once

#include <dlfcn.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "editing/format_testdoc.h"
#include "fields/fieldarray.h"
#include "framework/strings.h"
#include "mir_testdirs.h"
#include "pictures/pageimages.h"

namespace gentest {

// The program's satellite of a language as the source of strings, given back on exit.
class ScopedProgramStrings {
public:
    explicit ScopedProgramStrings(const char* language = "0409")
        : m_savedModule(fw::ResourceModule()), m_savedLookup(fw::ResourceLookup())
    {
        const std::string file = std::string(MIR_BINARY_DIR "/bin/mirview_") + language + ".so";
        m_handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m_handle, nullptr) << file;
        if (m_handle)
            fw::SetResourceModule(m_handle);
    }
    ~ScopedProgramStrings()
    {
        if (m_savedModule)
            fw::SetResourceModule(m_savedModule);
        else
            fw::SetResourceLookup(m_savedLookup);
        if (m_handle)
            dlclose(m_handle);
    }
    ScopedProgramStrings(const ScopedProgramStrings&) = delete;
    ScopedProgramStrings& operator=(const ScopedProgramStrings&) = delete;

private:
    void* m_savedModule;
    fw::SatelliteLookup m_savedLookup;
    void* m_handle = nullptr;
};

inline bool IsResult(const TCCharNode& n) { return n.kind == 4 && (n.flags & 0x27) == 0x04; }

// A line as text: characters of plain and result nodes, "{" and "}" for field marks, "<" and
// ">" for bookmark marks, "@" for anchored objects, \t for tabs; paragraph ends left out.
inline QString Dump(const TCLine* l)
{
    QString out;
    for (int i = 0; i < l->GetCharCount(); ++i) {
        const TCCharNode& n = *l->GetCharNode(uint16_t(i));
        const char16_t c = char16_t(n.value & 0xFFFF);
        if ((n.kind == 0 || IsResult(n)) && c == 10)
            continue;
        if (n.kind == 4 && (n.flags & 0x01) && !(n.flags & 0x20))
            out += QLatin1Char('{');
        else if (n.kind == 4 && (n.flags & 0x02) && !(n.flags & 0x20))
            out += QLatin1Char('}');
        else if (n.kind == 1)
            out += (n.flags & 0x01) ? QLatin1Char('<') : QLatin1Char('>');
        else if (n.kind == 3 || (n.kind == 4 && (n.flags & 0x20)))
            out += QLatin1Char('@');
        else if (c == 9)
            out += QStringLiteral("\\t");
        else if (n.kind == 0 || IsResult(n) || n.kind == 4)
            out += QChar(c);
    }
    return out;
}

inline QString RunTool(const QString& program, const QStringList& args)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return QString();
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages of the document's PDF export as pdftotext reads them (form feeds apart); empty when
// the tools are missing.
inline QStringList PdfPages(CZelDoc& doc, const QString& path)
{
    if (!ExportPdf(doc, path, 150))
        return {};
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (text.isNull())
        return {};
    return text.split(QChar(12));
}

// The 1-based page on which the word stands alone as a word; 0 when no page has it.
inline int PageOfWord(const QStringList& pages, const QString& word)
{
    const QRegularExpression re(QStringLiteral("(^|\\s)") + QRegularExpression::escape(word) + QStringLiteral("(\\s|$)"));
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].contains(re))
            return i + 1;
    return 0;
}

// The 1-based pages of every occurrence of the word, in page order.
inline std::vector<int> PagesOfWord(const QStringList& pages, const QString& word)
{
    const QRegularExpression re(QStringLiteral("(^|\\s)") + QRegularExpression::escape(word) + QStringLiteral("(?=\\s|$)"));
    std::vector<int> out;
    for (int i = 0; i < pages.size(); ++i)
        for (auto it = re.globalMatch(pages[i]); it.hasNext(); it.next())
            out.push_back(i + 1);
    return out;
}

} // namespace gentest
