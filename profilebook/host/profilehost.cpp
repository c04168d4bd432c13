// The user information store in a process of its own:
//   mir_profilebook_host dump            every value, one a line: index, TAB, kind, TAB, value
//   mir_profilebook_host texts           the four date texts of the birthday and the anniversary
// Values print as text (t:), date (d:, the double's bits in hex) or number (n:); missing: "-".
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>

#include "profilebook/userreginfo.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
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
