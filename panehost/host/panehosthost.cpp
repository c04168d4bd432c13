// A host that docks the template in a main window, as the program would: the pane modules are
// the *.dlv files beside this program. "setup" also opens the set-up dialog.
#include <cstring>

#include <QApplication>
#include <QMainWindow>
#include <QTextEdit>
#include <QTimer>

#include "panehost.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow frame;
    frame.setCentralWidget(new QTextEdit);
    frame.resize(900, 600);
    auto* pane = new CZelTemp2;
    if (!pane->Create(&frame))
        return 1;
    pane->ShowTemplate(1);
    frame.show();
    if (argc > 1 && std::strcmp(argv[1], "setup") == 0)
        QTimer::singleShot(0, pane, [pane] { pane->OnSetupTemplate(); });
    return app.exec();
}
