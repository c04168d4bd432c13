/*
 * Shows a tabbed grid of symbol buttons and reports each click through the caller's function. A
 * page table drives the build: one tab per entry, one button per code point of its range. A
 * guarded pointer holds the open window; a new call deletes that one and builds another, so the
 * latest command and target apply.
 */
#include "sympick.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The pages of the window: a name and the ranges of characters it offers.
struct SymbolPage {
    const char* name;
    char16_t first;
    char16_t last;
};
constexpr SymbolPage kPages[] = {
    {"Punctuation", 0x2010, 0x205E},  {"Arrows", 0x2190, 0x21FF},   {"Mathematics", 0x2200, 0x22FF},
    {"Shapes", 0x25A0, 0x25FF},       {"Symbols", 0x2600, 0x266F}, {"CJK symbols", 0x3001, 0x303F},
    {"Enclosed", 0x3260, 0x327F},     {"Units", 0x3380, 0x33DD},
};
constexpr int kColumns = 16;

// Turns null by itself when the window is destroyed, so the next call's delete never meets a dead
// pointer.
QPointer<QDialog> g_window;

} // namespace

extern "C" int CreateSymPickWindow(QWidget* owner, unsigned command, SymPickPost post, void* target)
{
    if (!owner || !post || !target)
        return 0;
    // One window: a second call brings it to the front for the new owner.
    delete g_window;
    auto* window = new QDialog(owner->window(), Qt::Tool);
    window->setObjectName(QStringLiteral("SymPickWindow"));
    window->setWindowTitle(QStringLiteral("Symbols"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* tabs = new QTabWidget(window);
    for (const SymbolPage& page : kPages) {
        auto* grid = new QWidget(tabs);
        auto* layout = new QGridLayout(grid);
        layout->setSpacing(1);
        int n = 0;
        // The range includes its last character. With 16 columns, U+2010 (n = 0) starts row 0 and
        // U+2020 (n = 16) starts row 1.
        for (char16_t c = page.first; c <= page.last; ++c, ++n) {
            auto* button = new QToolButton(grid);
            button->setText(QString(QChar(c)));
            button->setObjectName(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
            button->setAutoRaise(true);
            // Captures by value, since clicks come after this function has returned; target must
            // stay valid as long as the window.
            QObject::connect(button, &QToolButton::clicked, button, [=] { post(target, command, intptr_t(c)); });
            layout->addWidget(button, n / kColumns, n % kColumns);
        }
        tabs->addTab(grid, QString::fromLatin1(page.name));
    }
    auto* outer = new QGridLayout(window);
    outer->addWidget(tabs, 0, 0);
    g_window = window;
    window->show();
    window->raise();
    return 1;
}
