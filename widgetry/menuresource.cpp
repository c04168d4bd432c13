/*
 * Calls functions exported by a satellite library and turns their flat number tables into menu
 * trees and command lists. Both LoadMenuResource overloads share ReadMenu and differ only in the
 * module and the source of the texts. FillMenu and MenuCommands then walk the finished tree
 * recursively. Nothing is cached here, so each load reads the table again.
 */
#include "widgetry/menuresource.h"

#include <dlfcn.h>

#include <QMenu>

#include <functional>

#include "framework/strings.h"

namespace {

using SatelliteTable = const unsigned* (*)(unsigned int id, unsigned int* count);

const unsigned* Table(void* module, const char* symbol, unsigned id, unsigned& count)
{
    count = 0;
    // A null handle must not reach dlsym: glibc takes it as RTLD_DEFAULT and would search the
    // whole process.
    if (!module)
        return nullptr;
    const auto lookup = reinterpret_cast<SatelliteTable>(dlsym(module, symbol));
    return lookup ? lookup(id, &count) : nullptr;
}

constexpr unsigned kPopup = 0xFFFFFFFFu;

} // namespace

namespace {

// The table is a run of triples: depth, command, string id. Parents come before their children, so
// (0, kPopup, 5), (1, 100, 6), (0, 0, 0) gives a pop-up holding command 100, then a separator.
std::vector<TCMenuItem> ReadMenu(void* module, unsigned id, const std::function<QString(unsigned)>& text)
{
    unsigned count = 0;
    const unsigned* values = Table(module, "MirSatelliteMenu", id, count);
    std::vector<TCMenuItem> top;
    if (!values)
        return top;
    // The path of open pop-ups by depth.
    std::vector<std::vector<TCMenuItem>*> levels{&top};
    // An incomplete triple at the end is ignored: with a count of 7, only the entries at 0 and 3
    // are read.
    for (unsigned i = 0; i + 2 < count; i += 3) {
        const unsigned depth = values[i];
        if (depth >= levels.size())
            continue; // the generator rejects this; a damaged table just skips it
        // Closes the deeper pop-ups before the push below, which may reallocate this list and
        // leave pointers to its items' children dangling.
        levels.resize(depth + 1);
        TCMenuItem item;
        item.stringId = values[i + 2];
        item.text = item.stringId ? text(item.stringId) : QString();
        if (values[i + 1] == kPopup)
            item.kind = TCMenuItem::Kind::Popup;
        else if (values[i + 1] == 0)
            item.kind = TCMenuItem::Kind::Separator;
        else
            item.command = int(values[i + 1]);
        std::vector<TCMenuItem>& list = *levels[depth];
        list.push_back(std::move(item));
        // Taken from the stored element, not from the moved-from local, so later children land in
        // the tree.
        if (list.back().kind == TCMenuItem::Kind::Popup)
            levels.push_back(&list.back().children);
    }
    return top;
}

} // namespace

std::vector<TCMenuItem> LoadMenuResource(unsigned id)
{
    return ReadMenu(fw::ResourceModule(), id, [](unsigned s) { return fw::LoadResourceString(s); });
}

std::vector<TCMenuItem> LoadMenuResource(void* satellite, unsigned id)
{
    // Without a lookup function the menu keeps its structure and commands, but its texts are
    // empty.
    const auto lookup = satellite ? reinterpret_cast<fw::SatelliteLookup>(dlsym(satellite, fw::kSatelliteLookupSymbol)) : nullptr;
    return ReadMenu(satellite, id, [lookup](unsigned s) {
        const char* text = lookup ? lookup(s) : nullptr;
        return text ? QString::fromUtf8(text) : QString();
    });
}

std::vector<unsigned> LoadToolbarResource(unsigned id)
{
    unsigned count = 0;
    const unsigned* values = Table(fw::ResourceModule(), "MirSatelliteToolbar", id, count);
    return values ? std::vector<unsigned>(values, values + count) : std::vector<unsigned>();
}

void FillMenu(QMenu* menu, const std::vector<TCMenuItem>& items)
{
    for (const TCMenuItem& item : items) {
        switch (item.kind) {
        case TCMenuItem::Kind::Separator:
            menu->addSeparator();
            break;
        case TCMenuItem::Kind::Popup:
            // The submenu belongs to the menu that creates it, so the recursion has nothing to
            // free.
            FillMenu(menu->addMenu(item.text), item.children);
            break;
        case TCMenuItem::Kind::Command:
            menu->addAction(item.text)->setData(item.command);
            break;
        }
    }
}

std::vector<int> MenuCommands(const std::vector<TCMenuItem>& items)
{
    std::vector<int> out;
    for (const TCMenuItem& item : items) {
        if (item.kind == TCMenuItem::Kind::Command)
            out.push_back(item.command);
        for (int c : MenuCommands(item.children))
            out.push_back(c);
    }
    return out;
}

QString PlainText(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0);
    // Doubled marks are parked as \x01 while single ones are removed: "Save && E&xit" becomes
    // "Save & Exit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

QString CommandPrompt(int command)
{
    // The test keeps separators (0) and negative ids from being cast and looked up as strings.
    return command > 0 ? fw::LoadResourceString(unsigned(command)).section(QLatin1Char('\n'), 0, 0) : QString();
}

QString CommandTip(int command)
{
    return command > 0 ? fw::LoadResourceString(unsigned(command)).section(QLatin1Char('\n'), -1) : QString();
}
