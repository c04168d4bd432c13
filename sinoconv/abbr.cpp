/*
 * Finds the expansion of a typed key in the abbreviation table and runs the dialog that edits the
 * same table. The table object has one current record, so each operation first seeks its key and
 * then reads or writes the fields of the record it landed on. The dialog keeps full copies of the
 * records in its list items and changes the table before the list. A timer asks a queue of locked
 * ticket files for the dialog's place, which lets a waiting dialog take over editing once the
 * older ones are gone.
 */
#include "sinoconv/abbr.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "framework/prompt.h"
#include "pathstore.h"
#include "sinoconv/codesets.h"
#include "sinoconv/module.h"

namespace sino {

namespace {

// The visible line is padded and cut, so the full key, text and property travel with the item
// under these roles.
enum Role { kKeyRole = Qt::UserRole, kTextRole, kPropertyRole };

// Upper case and three characters long, to match the form IsAbbrFileExtension reduces a name to.
const char* const kExtensions[] = {"BMP", "JPG", "EMF", "WMF", "GIF", "ICO", "PCX", "PNG", "TIF", "TGA", "SBL"};

QString ProgramFolder()
{
    const QString folder = QCoreApplication::applicationDirPath();
    // An empty path stays empty; adding the slash would turn it into the root folder.
    return folder.isEmpty() ? folder : folder + u'/';
}

struct Macro {
    const char* name;
    // Called only once the macro's name has been found, so the folder is looked up at the time of
    // the expansion.
    QString (*folder)();
};
// The order matters when a text holds several macros: the first one in this table that occurs is
// replaced, even if another stands further left in the text.
const Macro kMacros[] = {
    {"[ZEL99ROOT]", ProgramFolder},
    {"[ZEL70ROOT]", ProgramFolder},
    {"[SHAREDSCRIPT]", [] { return TRegGetSysScriptPath(1); }},
    {"[SHAREDSCRAPBOOK]", [] { return TRegGetSysScrapbookPath(1); }},
    {"[SHAREDDIC]", [] { return TRegGetSysDicPath(1); }},
};

QString ListLine(const QString& key, const QString& text)
{
    return (key.leftJustified(20, u' ', true) + text).leftJustified(60, u' ', true);
}

int Message(unsigned id)
{
    return ShowMessage(SatString(id), SatString(15), fw::MB_OK);
}

} // namespace

bool ExpandPathMacro(QString& text)
{
    for (const Macro& macro : kMacros) {
        const QString name = QString::fromLatin1(macro.name);
        const qsizetype at = text.indexOf(name);
        if (at < 0)
            continue;
        // An empty folder still counts as a replacement: the macro is removed and the result is
        // true.
        QString folder = macro.folder();
        // One separator between the folder and what follows it.
        const QStringView rest = QStringView(text).sliced(at + name.size());
        // With the folder "/x", "[SHAREDDIC]a" becomes "/x/a"; "/x/" or a following "/a" gets no
        // second slash, and a macro at the end of the text gets none either.
        if (!folder.isEmpty() && !folder.endsWith(u'/') && !rest.isEmpty() && !rest.startsWith(u'/'))
            folder += u'/';
        // Must come after the last use of rest, which is a view into the text being changed here.
        text.replace(at, name.size(), folder);
        return true;
    }
    return false;
}

bool IsAbbrFileExtension(const QString& text)
{
    const QString name = QFileInfo(text).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // "a.tiff" is cut to "TIF" and accepted. A name without a dot is itself taken as the
    // extension, so plain "bmp" passes too.
    const QString extension = (dot < 0 ? name : name.mid(dot + 1)).left(3).toUpper();
    for (const char* e : kExtensions)
        if (extension == QLatin1String(e))
            return true;
    return false;
}

// Returns the length of a text expansion, 0 for a script or picture, and -1 when nothing was found
// or it does not fit. On -1 neither out nor kind has been written.
int GetAbbrWord(const uint16_t* key, char16_t* out, int* kind)
{
    Module& m = TheModule();
    if (!key || !out || !kind || !OpenAbbreviationTable())
        return -1;
    char16_t screen[kConversionCapacity];
    ZelStringToScrString(key, screen, true, m.language);
    const QString text = QString::fromUtf16(screen);
    AbbrTable& table = *m.abbr;
    table.SelectTag("T_ShortKey");
    // The field is compared with the whole text after the seek, so only a record with exactly this
    // key counts.
    if (text.isEmpty() || !table.Seek(text, true) || table.shortKey != text)
        return -1;
    // The stored property may carry blanks around its letter.
    const QString property = table.property.trimmed();
    QString expansion = table.expansion;
    int found = kAbbrText;
    // Only script and picture entries hold paths; a text entry that happens to contain a macro
    // name is returned as it was typed.
    if (property == u"S" || property == u"I") {
        found = property == u"S" ? kAbbrScript : kAbbrPicture;
        ExpandPathMacro(expansion);
    }
    // The output holds kAbbrOutputCapacity units; a longer expansion (a path) is not cut.
    if (expansion.size() >= kAbbrOutputCapacity)
        return -1;
    // At most 1023 units get here, which leaves room for the terminator.
    std::copy(expansion.utf16(), expansion.utf16() + expansion.size(), out);
    out[expansion.size()] = 0;
    *kind = found;
    // An empty text would give 0 as well, so callers tell the kinds apart by kind and not by the
    // result.
    return found == kAbbrText ? int(expansion.size()) : 0;
}

// The result is 0 whether or not the dialog could open, so it tells the caller nothing about
// success.
int AbbrDlg()
{
    if (!OpenAbbreviationTable())
        return 0;
    // The dialog only borrows the table, which the module owns and must keep until exec returns.
    AbbrDialog dialog(TheModule().abbr.get(), HostMainWindow());
    dialog.exec();
    return 0;
}

// ---- The editing right

AbbrEditRight::AbbrEditRight()
{
    // Each early return and each failure below leaves m_fd at -1, the state in which Place answers
    // 0 and the dialog stays without editing.
    const QString runtime = RuntimeFolder();
    if (runtime.isEmpty())
        return;
    m_folder = runtime + QStringLiteral("/abbrdlg");
    const QByteArray folder = QFile::encodeName(m_folder);
    // EEXIST is the normal case once a dialog has been opened before.
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return;
    // Numbers are handed out under the sequence file's lock, and a ticket is locked before that
    // lock is let go: a ticket older than one's own is either held or left by an ended process.
    const int sequence = ::open((folder + "/sequence").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (sequence < 0)
        return;
    ::flock(sequence, LOCK_EX);
    char buffer[32] = {};
    // One byte of the zeroed buffer is never read into, so strtoull finds a terminated string.
    const ssize_t got = ::pread(sequence, buffer, sizeof buffer - 1, 0);
    // A new, empty file starts at 1; a file holding "41" gives 42.
    m_number = got > 0 ? std::strtoull(buffer, nullptr, 10) + 1 : 1;
    const QByteArray next = QByteArray::number(quint64(m_number));
    // The number is stored before the ticket is made, so it is not handed out twice. The
    // truncation removes digits left over from a longer earlier content.
    if (::pwrite(sequence, next.constData(), size_t(next.size()), 0) == next.size()
        && ::ftruncate(sequence, next.size()) == 0) {
        // Number 42 gives "t-" and 42 padded with zeros to 20 digits, enough for any 64-bit value.
        m_ticket = m_folder + QStringLiteral("/t-%1").arg(m_number, 20, 10, QLatin1Char('0'));
        m_fd = ::open(QFile::encodeName(m_ticket).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Does not wait, because the sequence lock is still held and other opening dialogs would
        // wait with it.
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ::flock(sequence, LOCK_UN);
    ::close(sequence);
}

// The name is removed while the lock is still held; closing the descriptor then releases the lock.
AbbrEditRight::~AbbrEditRight()
{
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_ticket).constData());
    ::close(m_fd);
}

// Counts the older tickets that are still held by trying to lock each one. A flock lock belongs to
// the open file, so this also works between two dialogs of one process. With the own number 7 and
// tickets 3 (abandoned), 5 (held), 7 and 9, ticket 3 is deleted, 5 counts, and the place is 2.
int AbbrEditRight::Place()
{
    if (m_fd < 0)
        return 0;
    int older = 0;
    const QStringList tickets = QDir(m_folder).entryList({QStringLiteral("t-*")}, QDir::Files);
    for (const QString& name : tickets) {
        // Skips "t-"; a name without a valid number after it reads as 0 and is ignored.
        const uint64_t number = name.mid(2).toULongLong();
        // The own ticket must be skipped as well: a second open of it would find it locked and
        // count it as older.
        if (number == 0 || number >= m_number)
            continue;
        const QByteArray path = QFile::encodeName(m_folder + u'/' + name);
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        // The holder may have closed its dialog since the folder was listed.
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());  // its dialog's process has ended
        else
            ++older;
        ::close(fd);
    }
    return older + 1;
}

// ---- The dialog

AbbrDialog::AbbrDialog(AbbrTable* table, QWidget* parent) : QDialog(parent), m_table(table)
{
    // Object names are the decimal control IDs. EnableEditing finds the widgets by them, so a
    // control without its name would not be switched.
    setObjectName(QString::number(kTemplate));
    setWindowTitle(SatString(kTemplate));
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    m_key = static_cast<QLineEdit*>(named(new QLineEdit(this), kKeyEdit));
    m_text = static_cast<QLineEdit*>(named(new QLineEdit(this), kTextEdit));
    m_list = static_cast<QListWidget*>(named(new QListWidget(this), kList));
    // The columns that ListLine makes with spaces line up only in a fixed-width font.
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_list->setMinimumWidth(460);
    m_script = static_cast<QCheckBox*>(named(new QCheckBox(SatString(kScript), this), kScript));
    m_picture = static_cast<QCheckBox*>(named(new QCheckBox(SatString(kPicture), this), kPicture));
    auto* add = static_cast<QPushButton*>(named(new QPushButton(SatString(kAdd), this), kAdd));
    auto* remove = static_cast<QPushButton*>(named(new QPushButton(SatString(kDelete), this), kDelete));
    auto* change = static_cast<QPushButton*>(named(new QPushButton(SatString(kChange), this), kChange));
    auto* chooseScript = static_cast<QPushButton*>(named(new QPushButton(SatString(kChooseScript), this), kChooseScript));
    auto* choosePicture = static_cast<QPushButton*>(named(new QPushButton(SatString(kChoosePicture), this), kChoosePicture));
    auto* ok = static_cast<QPushButton*>(named(new QPushButton(SatString(kCloseLabel), this), fw::IDOK));

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(SatString(kKeyLabel), this), 0, 0);
    fields->addWidget(m_key, 0, 1);
    fields->addWidget(new QLabel(SatString(kTextLabel), this), 1, 0);
    fields->addWidget(m_text, 1, 1);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(m_script);
    kinds->addWidget(chooseScript);
    kinds->addWidget(m_picture);
    kinds->addWidget(choosePicture);
    kinds->addStretch();
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {add, change, remove})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(kinds);
    left->addWidget(m_list);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(change, &QPushButton::clicked, this, [this] { OnChange(); });
    connect(chooseScript, &QPushButton::clicked, this, [this] { ChooseFile(true); });
    connect(choosePicture, &QPushButton::clicked, this, [this] { ChooseFile(false); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { ShowSelection(); });
    // The two boxes exclude each other, but both may be off, which means a text entry. The clicked
    // signal is not sent by setChecked, so the two handlers do not set each other off.
    connect(m_script, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            m_picture->setChecked(false);
    });
    connect(m_picture, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            m_script->setChecked(false);
    });

    // The ticket is taken here and held as long as the dialog exists, so its place follows the
    // order of opening.
    m_right = std::make_unique<AbbrEditRight>();
    if (m_table && m_table->IsOpen() && !m_table->IsEmpty()) {
        // GoBof and Skip both tell whether there is a record to read, so the loop ends at a failed
        // move as well as at the end of the table.
        for (bool more = m_table->GoBof(); more && !m_table->IsEof(); more = m_table->Skip()) {
            m_table->ReadRecord(false);
            AddLine(m_table->shortKey, m_table->expansion, m_table->property, false);
        }
    }
    if (m_list->count() > 0) {
        // The first line is selected; the edits stay empty until the selection changes.
        const QSignalBlocker quiet(m_list);
        m_list->setCurrentRow(0);
    }
    // Editing stays off until the first timer tick has found out this dialog's place.
    EnableEditing(false);
    // The place is polled because a dialog closing in another process sends no signal to this one.
    m_timer = startTimer(200);
    m_key->setFocus();
}

AbbrDialog::~AbbrDialog()
{
    if (m_timer)
        killTimer(m_timer);
}

void AbbrDialog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer)
        UpdateEditingRight();
    else
        QDialog::timerEvent(event);
}

void AbbrDialog::UpdateEditingRight()
{
    m_instance = m_right ? m_right->Place() : 0;
    // A table that can only be read is never edited.
    const bool writable = m_table && m_table->IsOpen() && !m_table->IsReadOnly();
    // Place 0 changes nothing: a ticket is taken only at construction, so the controls stay
    // disabled as they were left there.
    if (m_instance == 1)
        EnableEditing(writable);
    else if (m_instance >= 2)
        EnableEditing(false);
}

void AbbrDialog::EnableEditing(bool on)
{
    // The list, both edits and the close button are left out, so a dialog without the right can
    // still be used for browsing.
    for (int id : {kAdd, kDelete, kChange, kChooseScript, kChoosePicture, kScript, kPicture})
        if (auto* w = findChild<QWidget*>(QString::number(id)))
            w->setEnabled(on);
}

void AbbrDialog::AddLine(const QString& key, const QString& text, const QString& property, bool select)
{
    // Creating the item with the list as parent appends it at the end and makes the list its
    // owner.
    auto* item = new QListWidgetItem(ListLine(key, text), m_list);
    item->setData(kKeyRole, key);
    item->setData(kTextRole, text);
    item->setData(kPropertyRole, property);
    if (select)
        m_list->setCurrentItem(item);
}

void AbbrDialog::ShowSelection()
{
    const QListWidgetItem* item = m_list->currentItem();
    // No current item, as after the last entry was deleted, empties the edits and both boxes.
    if (!item) {
        m_key->clear();
        m_text->clear();
        m_script->setChecked(false);
        m_picture->setChecked(false);
        return;
    }
    m_key->setText(item->data(kKeyRole).toString());
    m_text->setText(item->data(kTextRole).toString());
    const QString property = item->data(kPropertyRole).toString().trimmed();
    m_script->setChecked(property == u"S");
    m_picture->setChecked(property == u"I");
}

QString AbbrDialog::CheckedProperty() const
{
    return m_picture->isChecked() ? QStringLiteral("I") : m_script->isChecked() ? QStringLiteral("S") : QString();
}

bool AbbrDialog::KeyAndTextFit(const QString& key, const QString& text)
{
    // Keys are always text of the interface's code page; a file path only needs a known kind.
    const unsigned short language = TheModule().language;
    // The key is tested first and gets the focus; the text is tested in the same pass, so both can
    // be emptied at once.
    if (TextFitsUiCodePage(key, language) != 1) {
        m_key->clear();
        m_key->setFocus();
        if (TextFitsUiCodePage(text, language) != 1)
            m_text->clear();
        return false;
    }
    if (!m_script->isChecked() && !m_picture->isChecked() && TextFitsUiCodePage(text, language) != 1) {
        m_text->clear();
        m_text->setFocus();
        return false;
    }
    return true;
}

// On success the table stands on the record found, which OnDelete and OnChange rely on. An empty
// key never matches.
bool AbbrDialog::FindKey(const QString& key)
{
    m_table->SelectTag("T_ShortKey");
    return !key.isEmpty() && m_table->Seek(key, true) && m_table->shortKey == key;
}

void AbbrDialog::OnAdd()
{
    if (!m_table)
        return;
    const QString key = m_key->text(), text = m_text->text();
    if (!KeyAndTextFit(key, text))
        return;
    // A file entry must have a known extension, since its path is not tested against the code
    // page.
    if ((m_script->isChecked() || m_picture->isChecked()) && !IsAbbrFileExtension(text)) {
        Message(20);
        m_text->clear();
        m_text->setFocus();
        return;
    }
    if (FindKey(key)) {
        Message(1);
        return;
    }
    // Empty fields end the add silently, while OnChange reports them with a message.
    if (key.isEmpty() || text.isEmpty())
        return;
    const QString property = CheckedProperty();
    // The record first: a line is shown only for what was stored.
    if (!m_table->AppendBlank())
        return;
    m_table->shortKey = key;
    m_table->expansion = text;
    m_table->property = property;
    if (!m_table->WriteRecord())
        return;
    AddLine(key, text, property, true);
    ShowSelection();
}

void AbbrDialog::OnDelete()
{
    QListWidgetItem* item = m_list->currentItem();
    // Uses the key stored with the line and not the edit field, which the user may have typed
    // over.
    if (!item || !m_table || !FindKey(item->data(kKeyRole).toString()))
        return;
    if (!m_table->DeleteRecord())
        return;
    m_table->Pack();
    const int row = m_list->row(item);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete m_list->takeItem(row);
    if (m_list->count() == 0) {
        ShowSelection();
        return;
    }
    // The next line moves up into the selection. Deleting row 2 of three rows leaves two, and
    // min(2, 1) selects the new last row.
    m_list->setCurrentRow(std::min(row, m_list->count() - 1));
    // Refreshes the edits whatever signals the list sent while the row was being removed.
    ShowSelection();
}

void AbbrDialog::OnChange()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !m_table)
        return;
    // A copy, because the item is deleted further down.
    const QString oldKey = item->data(kKeyRole).toString();
    const QString key = m_key->text(), text = m_text->text();
    if (key.isEmpty() || text.isEmpty()) {
        Message(2);
        return;
    }
    if (!KeyAndTextFit(key, text))
        return;
    // Keeping the key is no duplicate; only a new key that already exists is refused.
    if (key != oldKey && FindKey(key)) {
        Message(1);
        return;
    }
    // The duplicate check may have moved the table, so the old record is sought again before it is
    // overwritten.
    if (!FindKey(oldKey))
        return;
    const QString property = CheckedProperty();
    m_table->ReadRecord(true);
    m_table->shortKey = key;
    m_table->expansion = text;
    m_table->property = property;
    if (!m_table->WriteRecord())
        return;
    const int row = m_list->row(item);
    delete m_list->takeItem(row);
    // The changed entry moves to the end of the list, because AddLine only appends.
    AddLine(key, text, property, true);
    ShowSelection();
}

void AbbrDialog::ChooseFile(bool script)
{
    const QString filter = script ? QStringLiteral("Script Files (*.sbl);;All Files (*.*)")
                                  : QStringLiteral("Bitmap Files (*.bmp);;Meta Files (*.wmf);;All Files (*.*)");
    const QString path = QFileDialog::getOpenFileName(this, SatString(script ? 3 : 4), QString(), filter, nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return;
    // Only fills in the fields; nothing is stored until the user presses add or change.
    m_text->setText(path);
    // Both boxes are set here, because setting one in code does not run the handler that clears
    // the other.
    m_script->setChecked(script);
    m_picture->setChecked(!script);
}

} // namespace sino
