// Another program for the clipboard and drag tests: a plain Qt program that speaks to the X
// clipboard and to XDND as any other desktop program does.
//   mir_peerhelper clip <html file> text <text file>    offers HTML beside plain text
//   mir_peerhelper clip <html file> png <png file>      offers HTML beside a PNG picture
//   mir_peerhelper drag <file> <x> <y>                  a small window at (x, y); a press in it
//                                                      drags the file's address (text/uri-list)
// "clip" prints "offered" once the clipboard is its own and serves it until another program takes
// the clipboard or the helper is ended. "drag" prints "shown" once its window is up and, when the
// drag is over, "dropped copy", "dropped move" or "dropped none"; it serves the dropped data
// until it is ended.
#include <cstdio>

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

void Say(const char* what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DragSource : public QWidget {
public:
    explicit DragSource(const QString& file) : m_file(QFileInfo(file).absoluteFilePath())
    {
        setWindowTitle(QStringLiteral("Peer drag source"));
        setFixedSize(160, 120);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || m_dragging)
            return;
        m_dragging = true;
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_file)});
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // As a file manager offers its files: copy or move, the target chooses.
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        Say(result == Qt::CopyAction ? "dropped copy" : result == Qt::MoveAction ? "dropped move" : "dropped none");
        // The target may still be reading the dropped data: the helper stays until it is ended.
    }

private:
    QString m_file;
    bool m_dragging = false;
};

int Usage()
{
    std::fprintf(stderr, "usage: mir_peerhelper clip <html> text|png <file> | drag <file> <x> <y>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QLatin1String("clip") && (args[2] == QLatin1String("text") || args[2] == QLatin1String("png"))) {
        const QByteArray html = ReadAll(args[1]), other = ReadAll(args[3]);
        if (html.isEmpty() || other.isEmpty()) {
            std::fprintf(stderr, "mir_peerhelper: cannot read %s or %s\n", qPrintable(args[1]), qPrintable(args[3]));
            return 1;
        }
        auto* data = new QMimeData;
        data->setHtml(QString::fromUtf8(html));
        if (args[2] == QLatin1String("text"))
            data->setText(QString::fromUtf8(other));
        else
            data->setData(QStringLiteral("image/png"), other);
        QClipboard* clipboard = QApplication::clipboard();
        clipboard->setMimeData(data, QClipboard::Clipboard);
        // Once another program owns the clipboard there is nothing left to serve.
        QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
            if (!clipboard->ownsClipboard())
                QApplication::quit();
        });
        QTimer::singleShot(0, [clipboard] {
            if (clipboard->ownsClipboard())
                Say("offered");
        });
        return app.exec();
    }
    if (args.size() == 4 && args[0] == QLatin1String("drag")) {
        if (!QFileInfo(args[1]).isFile()) {
            std::fprintf(stderr, "mir_peerhelper: no file %s\n", qPrintable(args[1]));
            return 1;
        }
        DragSource source(args[1]);
        source.move(args[2].toInt(), args[3].toInt());
        source.show();
        QTimer::singleShot(300, [] { Say("shown"); });
        return app.exec();
    }
    return Usage();
}
