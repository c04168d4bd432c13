// The user information store in a process of its own:
//   mir_profilebook_host dump            every value, one a line: index, TAB, kind, TAB, value
//   mir_profilebook_host texts           the four date texts of the birthday and the anniversary
//   mir_profilebook_host show [0409|0412] a date control with its drop-down open over the list
// Values print as text (t:), date (d:, the double's bits in hex) or number (n:); missing: "-".
#include <dlfcn.h>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QTextStream>

#include <cstdio>
#include <cstring>

#include "datebook/dayctrl.h"
#include "datebook/module.h"
#include "profilebook/milist.h"
#include "profilebook/module.h"
#include "profilebook/userreginfo.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.value(1) == u"show") {
        // The satellites beside the program, in the language asked for.
        const QString language = args.value(2, QStringLiteral("0412"));
        const QString dir = QCoreApplication::applicationDirPath();
        for (auto [satellite, name] : {std::pair{&datebook::Module(), "datebook"}, std::pair{&profilebook::Module(), "profilebook"}}) {
            void* handle = dlopen(QFile::encodeName(dir + QStringLiteral("/%1_%2.so").arg(QLatin1String(name), language)).constData(),
                                  RTLD_NOW | RTLD_LOCAL);
            satellite->AttachHandle(handle, language.toUShort(nullptr, 16));
        }
        QWidget window;
        window.setWindowTitle(QStringLiteral("profilebook"));
        window.resize(420, 520);
        auto* date = new CDayCtrl(&window, 1);
        date->setGeometry(10, 10, 220, 24);
        auto* list = new CMIList;
        list->Create(QRect(10, 60, 400, 450), &window, 10046, nullptr);
        window.show();
        date->setFocus();
        QTimer::singleShot(300, date, [date] { date->OnDropCalendar(); });
        return app.exec();
    }
    CUserRegInfo info;
    if (!info.OpenRead()) {
        out << "no store\n";
        return 1;
    }
    if (args.value(1) == u"dump") {
        for (int i = 0; i < CUserRegInfo::kValueCount; ++i) {
            QString text;
            double date = 0;
            int number = 0;
            out << i << '\t';
            if (info.GetValue(i, text)) {
                out << "t:" << text;
            } else if (info.GetValue(i, date)) {
                unsigned long long bits = 0;
                std::memcpy(&bits, &date, 8);
                out << "d:" << QString::number(bits, 16);
            } else if (info.GetValue(i, number)) {
                out << "n:" << number;
            } else {
                out << '-';
            }
            out << '\n';
        }
        return 0;
    }
    if (args.value(1) == u"texts") {
        for (int selector : {1, 0}) {
            QString a, b, c, d;
            const int r = info.GetYearMonthDay(selector, a) + info.GetYearMonthDayEx(selector, b) * 10 +
                          info.GetMonthDay(selector, c) * 100 + info.GetMonthDayEx(selector, d) * 1000;
            out << r << '|' << a << '|' << b << '|' << c << '|' << d << '\n';
        }
        return 0;
    }
    std::fprintf(stderr, "usage: mir_profilebook_host dump|texts\n");
    return 2;
}
