/*
 * Registers the viewer with the desktop inside the user's own data folder and asks the
 * default-program question. Both registration files go through one compare-then-replace helper, so
 * a repeated start with nothing changed rewrites nothing. The question first rebuilds the program
 * list in the profile. The dialog record then reads that list back, and a Yes travels through one
 * file-level flag to the command handler. The handler writes both files before it names this
 * program as the default handler.
 */
#include "app/shellregistration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include "app/procstate.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"

namespace {

constexpr unsigned kNotWritableMessage = 21522;
const QString kProgramsKey = QStringLiteral("Mireth Viewer");
// This key is only read here, for a second dialog entry; the list rebuilding touches kProgramsKey
// alone.
const QString kFullProgramKey = QStringLiteral("Mireth");

// Set by a Yes in CheckDefaultProgram and cleared by TakeAccepted, so one answer is acted on once.
bool g_accepted = false;

// Quotes an Exec argument by the desktop entry rules when it needs it.
QString ExecArgument(const QString& arg)
{
    static const QString special = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is not plain: without quotes it would vanish from the command line.
    bool plain = !arg.isEmpty();
    for (QChar c : arg)
        if (special.contains(c))
            plain = false;
    if (plain)
        return arg;
    QString out = QStringLiteral("\"");
    for (QChar c : arg) {
        // These four keep a special meaning inside double quotes, so /opt/a$b becomes "/opt/a\$b".
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

// A desktop entry's string values escape these.
QString EntryValue(QString text)
{
    // For Exec values this runs after ExecArgument, because a reader undoes the string escapes
    // first and the quoting second: "/opt/a\$b" is stored as "/opt/a\\$b".
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return text;
}

// Writes the file only when its text differs; true when it holds the text afterwards.
bool WriteIfDifferent(const QString& path, const QByteArray& text, bool* changed)
{
    *changed = false;
    QFile current(path);
    // A missing or unreadable file falls through to the write.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return true;
    current.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // The text goes to a temporary file that replaces the target at commit, so a failed write
    // leaves the earlier file whole.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return false;
    *changed = true;
    return true;
}

QString ProgramTitle() { return fw::ProgramCaption(); }

// Blocks the caller until the tool ends. The result is its exit code, or -1 when it is not
// installed, crashes or runs past 20 seconds.
int RunTool(const QString& tool, const QStringList& args, QByteArray* output = nullptr)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return -1;
    QProcess p;
    p.start(path, args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        // Waits for the killed process to end before the QProcess object is destroyed.
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The open command the desktop now uses for the document type: the Exec line of the default
// handler's entry (its name when the entry is not found).
QString CurrentOpenCommand()
{
    QByteArray out;
    if (RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QString::fromLatin1(kDocumentMimeType)}, &out) != 0)
        return {};
    const QString id = QString::fromUtf8(out).trimmed();
    // With no default handler the command stays empty, and the dialog then finds no current
    // default.
    if (id.isEmpty())
        return {};
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    QFile f(entry);
    if (f.open(QIODevice::ReadOnly)) {
        // The first Exec line wins. The main group comes before the action groups, so an action's
        // own Exec is not picked up.
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("Exec="))
                return QString::fromUtf8(line.mid(5));
    }
    return id;
}

} // namespace

QString UserDataFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool RegistryIsWritable()
{
    const QString folder = UserDataFolder();
    if (!QDir().mkpath(folder))
        return false;
    // The random name together with NewOnly means the probe cannot overwrite a file that is
    // already there.
    QFile probe(folder + QStringLiteral(".mirview-probe-") + QUuid::createUuid().toString(QUuid::Id128));
    if (!probe.open(QIODevice::NewOnly | QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

QString DesktopEntryText(const QString& program)
{
    // Exec is a command line and needs argument quoting, while TryExec is a bare path and gets
    // only the string escapes.
    const QString exec = ExecArgument(program);
    // The values are filled in by a single arg call, so a "%1" inside a path is not expanded
    // again. %f survives because no digit follows its percent sign.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Comment=%2\n"
                          "Exec=%3 /o %f\n"
                          "TryExec=%4\n"
                          "Terminal=false\n"
                          "MimeType=%5;\n"
                          "Categories=Office;WordProcessor;\n"
                          "Actions=Print;\n"
                          "\n"
                          "[Desktop Action Print]\n"
                          "Name=Print\n"
                          "Exec=%3 /p %f\n")
        .arg(EntryValue(ProgramTitle()), EntryValue(ProgramTitle()), EntryValue(exec), EntryValue(program),
             QString::fromLatin1(kDocumentMimeType));
}

QString MimePackageText()
{
    // Naming OLE storage as the parent lets the glob's narrower type agree with a typer that
    // recognises the container by its content.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"%1\">\n"
                          "    <comment>Mireth document</comment>\n"
                          "    <sub-class-of type=\"application/x-ole-storage\"/>\n"
                          "    <glob pattern=\"*.mrt\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n")
        .arg(QString::fromLatin1(kDocumentMimeType));
}

bool RegisterDocumentShellTypes()
{
    const QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty())
        return false;
    bool changed = false;
    const QString path = UserDataFolder() + QStringLiteral("applications/") + QString::fromLatin1(kDesktopFileName);
    if (!WriteIfDifferent(path, DesktopEntryText(program).toUtf8(), &changed))
        return false;
    // The tool's result is ignored: the return value speaks for the entry file, not for the
    // desktop's cache.
    if (changed)
        RunTool(QStringLiteral("update-desktop-database"), {UserDataFolder() + QStringLiteral("applications")});
    return true;
}

void RegisterCopyExtensions() {}

bool RegisterContentType()
{
    RegisterCopyExtensions();
    bool changed = false;
    const QString mime = UserDataFolder() + QStringLiteral("mime");
    if (!WriteIfDifferent(mime + QStringLiteral("/packages/mirview.xml"), MimePackageText().toUtf8(), &changed))
        return false;
    // The cache check covers a package that is already in place but whose database was never
    // built.
    if (changed || !QFileInfo::exists(mime + QStringLiteral("/mime.cache")))
        RunTool(QStringLiteral("update-mime-database"), {mime});
    return true;
}

void RegisterShellTypesAtStart()
{
    // A folder that takes no files ends the start-up registration silently; the menu command shows
    // a message instead.
    if (!RegistryIsWritable())
        return;
    RegisterContentType();
    RegisterDocumentShellTypes();
}

void CheckDefaultProgram(bool quiet)
{
    const QString program = QCoreApplication::applicationFilePath();
    const QString own = program + QLatin1Char(',') + ProgramTitle();
    QStringList kept;
    // Reads up to the first empty entry and blanks each one on the way, so a list that gets
    // shorter leaves no stale tail. Example: B, this program, and a deleted program become this
    // program, B, and a blank RegApp3.
    for (int i = 1;; ++i) {
        const QString name = QStringLiteral("RegApp%1").arg(i);
        const QString entry = ReadProfileStringKey(kProgramsKey, name);
        if (entry.isEmpty())
            break;
        WriteProfileStringKey(kProgramsKey, name, QString());
        const QString path = entry.section(QLatin1Char(','), 0, 0);
        // Programs that are gone, and this one (it goes first again), leave the list.
        if (!QFileInfo(path).isFile() || path == program)
            continue;
        kept << entry;
    }
    kept.prepend(own);
    // Numbering restarts at 1 without gaps, because the loop above stops at the first gap.
    for (int i = 0; i < kept.size(); ++i)
        WriteProfileStringKey(kProgramsKey, QStringLiteral("RegApp%1").arg(i + 1), kept[i]);
    // A quiet call still refreshes the list; it only skips the question.
    if (quiet)
        return;
    CDefaultProgramDlg dlg;
    dlg.m_title = ProgramTitle();
    // Upper case here matches the upper-cased file name that OnInitDialog searches for.
    dlg.m_openCommand = CurrentOpenCommand().toUpper();
    // With 0 the dialog leaves the stored check-box setting alone.
    dlg.m_ask = 0;
    if (dlg.DoModal() == fw::IDOK)
        g_accepted = true;
}

bool TakeAccepted() { return std::exchange(g_accepted, false); }

void OnRegisterDefaultProgram()
{
    if (!RegistryIsWritable()) {
        fw::Prompt(fw::LoadResourceString(kNotWritableMessage), fw::ProgramCaption(), fw::MB_OK);
        return;
    }
    CheckDefaultProgram(false);
    if (!TakeAccepted())
        return;
    // The entry has to be in place before xdg-mime is told to use it by name.
    RegisterContentType();
    RegisterDocumentShellTypes();
    RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QString::fromLatin1(kDesktopFileName),
                                         QString::fromLatin1(kDocumentMimeType)});
}

void CDefaultProgramDlg::OnInitDialog()
{
    m_names.clear();
    m_paths.clear();
    m_currentDefault.clear();
    m_selected = -1;
    const QString keys[] = {kProgramsKey, kFullProgramKey};
    for (int i = 0; i < 2; ++i) {
        const QString entry = ReadProfileStringKey(keys[i], QStringLiteral("RegApp1"));
        if (entry.isEmpty())
            continue;
        // An entry reads "path,name": the path is the part before the first comma, the name the
        // part after the last.
        const QString path = entry.section(QLatin1Char(','), 0, 0);
        const QString name = entry.section(QLatin1Char(','), -1);
        m_names << name;
        m_paths << path;
        // Only the viewer's own entry is recognised as the current default.
        if (i == 0 && !path.isEmpty() && m_openCommand.contains(QFileInfo(path).fileName().toUpper())) {
            // The match is by file name within the open command, ignoring case: /opt/m/mirview is
            // found in "/USR/BIN/MIRVIEW /O %F" too, whatever its folder.
            m_currentDefault = name;
            m_selected = int(m_names.size()) - 1;
        }
    }
    m_stateText = m_currentDefault.isEmpty() ? m_title + fw::LoadResourceString(21468)
                                             : m_currentDefault + fw::LoadResourceString(21469);
    // Yes stays off until OnSelChange sees a name other than the current default.
    m_yesEnabled = false;
}

void CDefaultProgramDlg::OnSelChange(int index)
{
    // An index outside the list, such as -1 for no selection, leaves the state as it was.
    if (index < 0 || index >= m_names.size())
        return;
    const QString text = m_names[index];
    if (text != m_currentDefault) {
        m_chosen = text;
        m_stateText = text + fw::LoadResourceString(21470);
        m_yesEnabled = true;
    } else {
        m_stateText = m_currentDefault + fw::LoadResourceString(21469);
        m_yesEnabled = false;
    }
}

int CDefaultProgramDlg::OnYes()
{
    const QString keys[] = {kProgramsKey, kFullProgramKey};
    // Looks the chosen name up again to recover its path. If both keys carry the same name, the
    // second one's path is kept.
    for (const QString& key : keys) {
        const QString entry = ReadProfileStringKey(key, QStringLiteral("RegApp1"));
        const QString path = entry.section(QLatin1Char(','), 0, 0);
        if (!entry.isEmpty() && entry.section(QLatin1Char(','), -1) == m_chosen && !path.isEmpty()) {
            m_chosenPath = path;
            m_chosenName = m_chosen;
        }
    }
    // The check box is stored on Yes and No alike, but only when the dialog was opened with m_ask
    // at 1.
    if (m_ask == 1)
        fw::WriteProfileInt(QStringLiteral("DefaultProg Setup Check"), QStringLiteral("bIsChecked"), m_checked ? 1 : 0);
    return fw::IDOK;
}

int CDefaultProgramDlg::OnNo()
{
    if (m_ask == 1)
        fw::WriteProfileInt(QStringLiteral("DefaultProg Setup Check"), QStringLiteral("bIsChecked"), m_checked ? 1 : 0);
    return fw::IDCANCEL;
}

int CDefaultProgramDlg::DoModal()
{
    // The record must be filled before the runner presents it, and the caller must have set
    // m_openCommand by then.
    OnInitDialog();
    return fw::ui::RunDialog(kTemplateId, *this);
}
