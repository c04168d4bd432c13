// mir_sinoconv_host: a program that loads the Hanja library by path and fetches its functions by
// name, as a word processor does, so that tests and people can run its dialogs in a process of
// their own. It shows a main window, runs one command and reports on standard output:
//   probe <syllable>   the answers of a few functions for the syllable
//   hold               opens the dictionaries and keeps them ("held"), until "quit"
//   abbr               the short-key dialog; "edit=1" or "edit=0" when its editing right changes
//   words <word>       the word dialog for a Hangul word; "buttons=ADR" (1 enabled, 0 not) for
//                      Add, Delete and Re-spell when they change
//   grid <syllable>    the character dialog ("shown" once it is up)
// A line "quit" on standard input closes the dialog and ends the program; message boxes are
// answered OK and echoed as "prompt: <text>".
#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>

#include "sinoconv.h"

namespace {

void* g_library = nullptr;

template <class F>
F Bind(const char* name)
{
    auto f = reinterpret_cast<F>(dlsym(g_library, name));
    if (!f) {
        std::printf("missing %s\n", name);
        std::fflush(stdout);
        std::exit(3);
    }
    return f;
}

int Echo(const char16_t* text, const char16_t*, unsigned)
{
    std::printf("prompt: %s\n", QString::fromUtf16(text).toUtf8().constData());
    std::fflush(stdout);
    return 1;
}

void Say(const QByteArray& line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

bool Enabled(QWidget* dialog, int id)
{
    QWidget* w = dialog ? dialog->findChild<QWidget*>(QString::number(id)) : nullptr;
    return w && w->isEnabled();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mir_sinoconv_host <libsinoconv.so> probe|hold|abbr|words|grid [argument]\n");
        return 2;
    }
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("sinoconv host"));
    window.resize(640, 480);
    window.show();
    g_library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!g_library) {
        std::printf("cannot load: %s\n", dlerror());
        return 3;
    }
    Bind<SinoconvPrompt (*)(SinoconvPrompt)>("SinoconvSetPrompt")(Echo);
    const std::string command = argv[2];
    const QString argument = argc > 3 ? QString::fromUtf8(argv[3]) : QString();
    const char16_t first = argument.isEmpty() ? u'\0' : argument[0].unicode();

    if (command == "probe") {
        char16_t list[300];
        Say("IsHanguel=" + QByteArray::number(Bind<int (*)(char16_t)>("IsHanguel")(first)));
        Say("HangeulToHanja=" + QByteArray::number(Bind<int (*)(char16_t, char16_t*, int)>("HangeulToHanja")(first, list, 300)));
        const int sorted = Bind<int (*)(char16_t, char16_t*, int)>("HangeulToSortedHanja")(first, list, 300);
        Say("HangeulToSortedHanja=" + QByteArray::number(sorted));
        const char16_t syllable[2] = {first, 0}, chosen[2] = {sorted > 1 ? list[1] : u'\0', 0};
        Say("SetHanjaPriority=" + QByteArray::number(Bind<int (*)(const char16_t*, const char16_t*)>("SetHanjaPriority")(syllable, chosen)));
        return 0;
    }

    // Commands that wait: "quit" on standard input ends them.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[256];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0 || std::string(line, size_t(n)).find("quit") != std::string::npos) {
            input.setEnabled(false);
            if (QWidget* modal = QApplication::activeModalWidget())
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            QTimer::singleShot(0, &app, [] { QApplication::exit(0); });
        }
    });
    QByteArray last;
    QTimer poll;
    poll.setInterval(40);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        QByteArray state;
        if (command == "abbr" && modal)
            state = "edit=" + QByteArray::number(Enabled(modal, 29964));
        else if (command == "words" && modal)
            state = "buttons=" + QByteArray::number(Enabled(modal, 29914)) + QByteArray::number(Enabled(modal, 29915))
                    + QByteArray::number(Enabled(modal, 29916));
        else if (command == "grid" && modal)
            state = "shown";
        if (!state.isEmpty() && state != last)
            Say(last = state);
    });
    poll.start();
    QTimer::singleShot(0, [&] {
        if (command == "hold") {
            char16_t list[8];
            Bind<int (*)(char16_t, char16_t*, int)>("HangeulToSortedHanja")(u'가', list, 8);
            Say("held");
            return;
        }
        if (command == "abbr") {
            Bind<int (*)()>("AbbrDlg")();
        } else if (command == "words") {
            uint16_t word[SINOCONV_CONVERSION_UNITS], out[SINOCONV_WORD_UNITS];
            Bind<int (*)(const char16_t*, uint16_t*, int, int)>("ScrStringToZelString")(
                reinterpret_cast<const char16_t*>(argument.utf16()), word, 0, 0);
            int option = 0;
            const int result = Bind<int (*)(const uint16_t*, uint16_t*, int*, const uint16_t*, int, int, int, int*)>(
                "HJWSelDlg")(word, out, &option, nullptr, 0, 0, 0, nullptr);
            Say("result=" + QByteArray::number(result));
        } else if (command == "grid") {
            char16_t out = 0;
            const int result = Bind<int (*)(char16_t, char16_t*, int)>("HJCSelDlg")(first, &out, 0);
            Say("result=" + QByteArray::number(result));
        } else {
            Say("unknown command");
        }
        QApplication::exit(0);
    });
    return app.exec();
}
