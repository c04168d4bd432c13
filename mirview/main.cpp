// mirview's entry point.
#include <cstdio>
#include <cstring>

#include <QCoreApplication>

#include "app/version.h"

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("mirview %s\n", MirviewVersion());
            return 0;
        }
    }
    QCoreApplication app(argc, argv);
    return 0;
}
