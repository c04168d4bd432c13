/*
 * Holds a tips file as one string and walks it by a character position that is kept in the
 * profile. The constructor picks the file, takes up the stored position or drops it when the
 * file's time differs, and reads the text; the destructor writes the position back. NextTip does
 * the walking for both the first tip and the button. DoModal fills in the texts before the runner
 * is called, and ShowTipDialog builds its widgets from the record's fields and sends changes back
 * to them.
 */
#include "app/tipdialog.h"

#include <ctime>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "app/startup.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "widgetry/menuresource.h"

namespace {

const QString kSection = QStringLiteral("Tip");
constexpr unsigned kHeadingString = 108;
constexpr unsigned kNoFileString = 109;
constexpr unsigned kNoTipString = 110;

unsigned short SystemLanguage()
{
    const QLocale system = QLocale::system();
    switch (system.language()) {
    case QLocale::Japanese:
        return 1041;
    case QLocale::Korean:
        return 1042;
    case QLocale::Chinese:
        // 1028 has no file of its own: TipsFilePath turns it into 1033.
        return system.script() == QLocale::TraditionalChineseScript ? 1028 : 2052;
    default:
        return 1033;
    }
}

// The file's modification time as the C library's ctime text, trailing blanks and line feed cut.
QString CtimeText(const QFileInfo& info)
{
    const std::time_t t = info.lastModified().toSecsSinceEpoch();
    char buffer[64] = {};
    if (!ctime_r(&t, buffer))
        return {};
    return QString::fromLatin1(buffer).trimmed();
}

} // namespace

QString TipDialog::TipsFilePath(unsigned short language)
{
    unsigned short chosen = language;
    // Language 1031 gives tips0412.txt on a Korean system, but tips0409.txt on a German one, where
    // SystemLanguage has already fallen back to 1033.
    if (chosen != 1042 && chosen != 1041 && chosen != 1033 && chosen != 2052) {
        const unsigned short system = SystemLanguage();
        chosen = (system == 1041 || system == 1042 || system == 2052) ? system : 1033;
    }
    return ProgramFolder() + QStringLiteral("tips%1.txt").arg(chosen == 2052 ? QStringLiteral("0804")
                                                              : chosen == 1041 ? QStringLiteral("0411")
                                                              : chosen == 1042 ? QStringLiteral("0412")
                                                                               : QStringLiteral("0409"));
}

TipDialog::TipDialog(unsigned short language)
{
    // The profile holds the opposite of the box: 0 or no entry means show at start, 1 means do
    // not.
    m_bStartUp = fw::GetProfileInt(kSection, QStringLiteral("StartUp"), 0) == 0;
    m_position = fw::GetProfileInt(kSection, QStringLiteral("FilePos"), 0);
    QFile file(TipsFilePath(language ? language : UiLanguage()));
    if (!file.open(QIODevice::ReadOnly)) {
        m_tipText = fw::LoadResourceString(kNoFileString);
        // m_text stays empty, which marks a record without tips: OnInitDialog then keeps this
        // message and the destructor leaves the stored place alone.
        return;
    }
    const QString stamp = CtimeText(QFileInfo(file));
    if (stamp != fw::GetProfileString(kSection, QStringLiteral("TimeStamp"))) {
        // Another file: its tips start at the first line.
        m_position = 0;
        fw::WriteProfileString(kSection, QStringLiteral("TimeStamp"), stamp);
    }
    const QByteArray bytes = file.readAll();
    // A file without the mark leaves m_text empty, as does one that holds nothing after it. An odd
    // last byte is dropped by the division.
    if (bytes.size() > 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE)
        m_text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

TipDialog::~TipDialog()
{
    if (!m_text.isEmpty())
        fw::WriteProfileInt(kSection, QStringLiteral("FilePos"), m_position);
}

void TipDialog::NextTip(QString& out)
{
    const int n = int(m_text.size());
    // The stored place may lie beyond a text, or be negative; both start over.
    if (m_position >= n || m_position < 0)
        m_position = 0;
    QString line;
    // Every line is looked at once at most: a file of blank lines cannot loop.
    const int lines = n ? int(m_text.count(QLatin1Char('\n'))) + 1 : 0;
    for (int tried = 0; tried < lines && line.isEmpty(); ++tried) {
        // The line begins after the last line feed at or before the place, so a place inside a
        // line still gives the whole line. In "One\nTwo\n" the place 4 finds the feed at 3 and the
        // next at 7, gives "Two" and moves to 8; the next call finds 8 past the end and returns to
        // "One".
        const int lf = m_position < n ? int(m_text.lastIndexOf(QLatin1Char('\n'), m_position)) : -1;
        const int next = int(m_text.indexOf(QLatin1Char('\n'), lf + 1));
        // A length of -1 takes the rest of the text, for a last line without a feed. Trimming also
        // removes the CR of a CR LF pair, so such a blank line counts as empty.
        line = m_text.mid(lf + 1, next < 0 ? -1 : next - lf - 1).trimmed();
        m_position = next < 0 ? 0 : next + 1;
    }
    if (line.isEmpty())
        line = fw::LoadResourceString(kNoTipString);
    out = QStringLiteral("\r\n ") + line;
}

void TipDialog::OnInitDialog()
{
    m_heading = fw::LoadResourceString(kHeadingString);
    // Without tips, a message set by the constructor is kept; an empty one means the file opened
    // but gave no text.
    if (!m_text.isEmpty())
        NextTip(m_tipText);
    else if (m_tipText.isEmpty())
        m_tipText = fw::LoadResourceString(kNoTipString);
}

void TipDialog::OnNextTip()
{
    if (!m_text.isEmpty())
        NextTip(m_tipText);
}

int TipDialog::OnOK()
{
    fw::WriteProfileInt(kSection, QStringLiteral("StartUp"), m_bStartUp ? 0 : 1);
    return fw::IDOK;
}

int TipDialog::DoModal()
{
    OnInitDialog();
    return fw::ui::RunDialog(kTemplateId, *this);
}

namespace {

// The menu entry's text, the start-up box and the next-tip button.
constexpr unsigned kMenuText = 41033;
constexpr unsigned kStartUpBoxText = 22263;
constexpr unsigned kNextTipText = 22264;

int ShowTipDialog(TipDialog& tips)
{
    // Leaves before any widget is made, since widgets need a display.
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QDialog dialog;
    dialog.setObjectName(QString::number(TipDialog::kTemplateId));
    // The window is named after its menu entry ("Tip of the Day").
    dialog.setWindowTitle(PlainText(fw::LoadResourceString(kMenuText)));
    QPalette white = dialog.palette();
    white.setColor(QPalette::Window, Qt::white);
    auto* layout = new QVBoxLayout(&dialog);
    auto* heading = new QLabel(tips.m_heading, &dialog);
    heading->setObjectName(QString::number(TipDialog::kHeading));
    QFont headingFont = heading->font();
    headingFont.setPointSize(14);
    headingFont.setWeight(QFont::Medium);
    heading->setFont(headingFont);
    auto* text = new QLabel(tips.m_tipText.trimmed(), &dialog);
    text->setObjectName(QString::number(TipDialog::kTipText));
    text->setWordWrap(true);
    text->setMinimumSize(360, 90);
    QFont tipFont = text->font();
    tipFont.setPointSize(11);
    text->setFont(tipFont);
    for (QLabel* label : {heading, text}) {
        // A label does not paint its own background by default, so the white palette alone would
        // not show.
        label->setAutoFillBackground(true);
        label->setPalette(white);
    }
    auto* box = new QCheckBox(fw::LoadResourceString(kStartUpBoxText), &dialog);
    box->setObjectName(QString::number(TipDialog::kStartUpBox));
    box->setChecked(tips.m_bStartUp);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    // The action role keeps the dialog open on a click; only the handler below runs.
    QPushButton* next = buttons->addButton(fw::LoadResourceString(kNextTipText), QDialogButtonBox::ActionRole);
    next->setObjectName(QString::number(TipDialog::kNextButton));
    next->setEnabled(!tips.m_text.isEmpty());
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(box);
    layout->addWidget(buttons);
    // The lambdas hold references to the record and to locals, which is sound because exec()
    // returns before either goes away.
    QObject::connect(box, &QCheckBox::toggled, &dialog, [&](bool on) { tips.m_bStartUp = on; });
    QObject::connect(next, &QPushButton::clicked, &dialog, [&] {
        tips.OnNextTip();
        text->setText(tips.m_tipText.trimmed());
    });
    // The start-up choice reaches the profile only here; closing the window in another way changes
    // just the record.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        tips.OnOK();
        dialog.accept();
    });
    return dialog.exec() == QDialog::Accepted ? fw::IDOK : fw::IDCANCEL;
}

} // namespace

void RegisterTipDialog()
{
    fw::ui::RegisterDialog<TipDialog>(TipDialog::kTemplateId, ShowTipDialog);
}
