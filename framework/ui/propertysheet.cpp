/*
 * Runs a tabbed modal dialog and, for certain pairs of system and program language, changes its
 * font and rescales its controls to match. Pages are added first; DoModal then derives the font
 * from the first page, selects the start page, applies the font to the sheet and to each page, and
 * blocks until the dialog closes. The language provider and the system language override are
 * process-wide and shared by all sheets.
 */
#include "framework/ui/propertysheet.h"

#include <QComboBox>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLocale>
#include <QTabWidget>
#include <QVBoxLayout>

#include "framework/prompt.h"
#include "framework/strings.h"

namespace fw::ui {

namespace {

std::function<uint16_t()>& ProgramLanguage()
{
    static std::function<uint16_t()> provider;
    return provider;
}

uint16_t& SystemLanguageOverride()
{
    static uint16_t language = 0;
    return language;
}

// The provider is asked on each call, so a language switch is seen at once; without one the
// program counts as English (1033).
uint16_t CurrentProgramLanguage() { return ProgramLanguage() ? ProgramLanguage()() : 1033; }

} // namespace

uint16_t SystemUiLanguage()
{
    // Zero means no override, so setting 0 brings the real system locale back.
    if (SystemLanguageOverride())
        return SystemLanguageOverride();
    const QLocale locale = QLocale::system();
    switch (locale.language()) {
    case QLocale::Korean: return 1042;
    case QLocale::Japanese: return 1041;
    case QLocale::Chinese:
        // Either sign is enough for Traditional Chinese (1028): the script covers regions other
        // than Taiwan. Other Chinese locales give 2052.
        return locale.script() == QLocale::TraditionalChineseScript || locale.territory() == QLocale::Taiwan ? 1028
                                                                                                            : 2052;
    default: return 1033;
    }
}

ProgramLanguageProvider SetProgramLanguageProvider(ProgramLanguageProvider provider)
{
    ProgramLanguageProvider previous = std::move(ProgramLanguage());
    ProgramLanguage() = std::move(provider);
    return previous;
}

void SetSystemLanguageForTesting(uint16_t language) { SystemLanguageOverride() = language; }

// Scales by the ratio of new to old font metrics. Mode 0 resizes the window about its centre, mode
// 2 leaves its geometry alone, and other modes keep the top left corner. With average widths 6 and
// 7, a window 300 wide becomes 350 and in mode 0 moves 25 to the left.
void ApplyDialogFont(QWidget* window, const QFont& font, int mode)
{
    if (!window)
        return;
    // The old metrics must be read before setFont below replaces the window's font.
    const QFontMetrics oldMetrics(window->font()), newMetrics(font);
    // At least 1, because the old sizes are divisors.
    const int oldH = std::max(1, oldMetrics.height() + oldMetrics.leading());
    const int newH = std::max(1, newMetrics.height() + newMetrics.leading());
    const int oldW = std::max(1, oldMetrics.averageCharWidth());
    const int newW = std::max(1, newMetrics.averageCharWidth());
    if (mode != 2) {
        const QRect client = window->geometry();
        const int w = client.width() * newW / oldW, h = client.height() * newH / oldH;
        QPoint topLeft = client.topLeft();
        if (mode == 0)
            topLeft -= QPoint((w - client.width()) / 2, (h - client.height()) / 2);
        window->setGeometry(QRect(topLeft, QSize(w, h)));
    }
    window->setFont(font);
    // Direct children only, since a deeper widget's geometry is relative to its own parent; the
    // sheet's pages therefore get calls of their own.
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->setFont(font);
        QRect r = child->geometry();
        // A combo box grows with the height of its dropped-down list, not of its closed box.
        if (auto* combo = qobject_cast<QComboBox*>(child))
            r.setBottom(r.top() + r.height() + combo->maxVisibleItems() * combo->fontMetrics().height());
        // Edges are scaled, not sizes, and each product is formed before the integer division. At
        // 7/6, left 10 and right 69 become 11 and 80.
        const QRect scaled(QPoint(r.left() * newW / oldW, r.top() * newH / oldH),
                           QPoint(r.right() * newW / oldW, r.bottom() * newH / oldH));
        if (qobject_cast<QComboBox*>(child))
            child->setGeometry(scaled.left(), scaled.top(), scaled.width(), child->height() * newH / oldH);
        else
            child->setGeometry(scaled);
    }
}

CFPropertySheet::CFPropertySheet(unsigned captionId, QWidget* parent, int startPage) : QDialog(parent)
{
    Init(LoadResourceString(captionId), startPage);
}

CFPropertySheet::CFPropertySheet(const QString& caption, QWidget* parent, int startPage) : QDialog(parent)
{
    Init(caption, startPage);
}

CFPropertySheet::~CFPropertySheet() = default;

void CFPropertySheet::Init(const QString& caption, int startPage)
{
    setWindowTitle(caption);
    m_startPage = startPage;
    // Fixed when the sheet is built, whereas the program language is read anew at each check.
    m_systemLanguage = SystemUiLanguage();
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
}

// The tab widget becomes the page's parent and deletes it with the sheet.
void CFPropertySheet::AddPage(QWidget* page, const QString& title) { m_tabs->addTab(page, title); }
int CFPropertySheet::GetPageCount() const { return m_tabs->count(); }
QWidget* CFPropertySheet::GetPage(int index) const { return m_tabs->widget(index); }
int CFPropertySheet::GetActiveIndex() const { return m_tabs->currentIndex(); }
void CFPropertySheet::SetActivePage(int index) { m_tabs->setCurrentIndex(index); }

bool CFPropertySheet::IsFontAdjusted() const
{
    const uint16_t program = CurrentProgramLanguage();
    // Only a Simplified Chinese system running the program in Korean or English qualifies.
    return m_systemLanguage == 2052 && (program == 1042 || program == 1033);
}

void CFPropertySheet::BuildPropPageArray()
{
    if (!IsFontAdjusted() || GetPageCount() == 0)
        return;
    const QFont first = GetPage(0)->font();
    // Only the family is carried over, so bold or italic of the page's font is not.
    m_font = QFont(first.family());
    // A font sized in pixels reports -1 points, hence the fallback to 9. English adds a tenth, so
    // 9 becomes 9.9; Korean keeps the size.
    const qreal points = first.pointSizeF() > 0 ? first.pointSizeF() : 9;
    m_font.setPointSizeF(CurrentProgramLanguage() == 1033 ? points * 11 / 10 : points);
    m_fontMade = true;
}

bool CFPropertySheet::OnInitDialog()
{
    // The clamp needs at least one page, as its upper bound would otherwise be -1. Start page 5 of
    // 3 pages selects index 2.
    if (GetPageCount() > 0)
        SetActivePage(std::clamp(m_startPage, 0, GetPageCount() - 1));
    if (!IsFontAdjusted() || !m_fontMade)
        return true;
    // Remembered because the loop below makes each page current in turn.
    const int active = GetActiveIndex();
    ApplyDialogFont(this, m_font, 0);
    for (int i = 0; i < GetPageCount(); ++i) {
        SetActivePage(i);
        ApplyDialogFont(GetPage(i), m_font, 0);
    }
    SetActivePage(active);
    return true;
}

int CFPropertySheet::DoModal()
{
    // Must come before OnInitDialog, which applies the font only once it has been made.
    BuildPropPageArray();
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

} // namespace fw::ui
