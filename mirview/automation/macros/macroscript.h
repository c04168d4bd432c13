// The macro script generator: turns the macro recording log into a BASIC script of one
// subroutine Main that creates the automation object, keeps it in Zel90 and calls one method per
// recorded action. The file is in the system's code page with CR LF line ends and no byte-order
// mark. Texts go between quotes in a form that always parses: a quote is doubled, and control
// characters and characters the code page lacks are joined in with ChrW$. User-interface thread
// only; the log must not be recording.
#pragma once

#include <memory>

#include <QFile>
#include <QString>

class CMacroLog;

class CMacroScriptWriter {
public:
    explicit CMacroScriptWriter(QString targetPath = {}) : m_targetPath(std::move(targetPath)) {}
    CMacroScriptWriter(const CMacroScriptWriter&) = delete;
    CMacroScriptWriter& operator=(const CMacroScriptWriter&) = delete;

    // Creates (or truncates) the target and writes up to the Set line; false with the target
    // emptied when it cannot be created.
    bool WriteScriptHeader(const CMacroLog& log);
    // One statement per recorded action; always true.
    bool WriteScriptBody(const CMacroLog& log);
    // "End Sub" and closes the file; false with no open file.
    bool WriteScriptTrailer();
    // One line in the code page and a line end; false with no open file.
    bool WriteScriptText(const QString& line);

    // Header, body and trailer; false when the file could not be created.
    bool WriteScript(const CMacroLog& log);

    const QString& TargetPath() const { return m_targetPath; }
    void SetTargetPath(const QString& path) { m_targetPath = path; }

    // A text as a BASIC string expression that reads back as the same text.
    static QString QuotedText(const QString& text);

private:
    QString m_targetPath;
    std::unique_ptr<QFile> m_file;
};
