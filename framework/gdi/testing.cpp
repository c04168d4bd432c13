// Test support: the logging context and pixel helpers.
#include "framework/gdi/testing.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>

namespace fw::gditest {

// Lets tests run drawing code and check what it did, either by the calls it made or by the pixels
// and text it left. RecordingDC writes a log line for a call and then hands the same arguments to
// DC, so recording does not replace the drawing. Render runs a callback on an image, whose pixels
// the helpers at the end compare and count. The PdfPage functions run the callback on a PDF page
// and read it back with an outside tool, giving nullopt when that tool is missing. Painting needs
// a Qt application, so both routes call EnsureGuiApp first.
void EnsureGuiApp()
{
    // Qt allows one application object per process, so one that a test program has already made is
    // kept.
    if (QCoreApplication::instance())
        return;
    // A platform chosen in the environment wins. This has to be set before QGuiApplication is
    // constructed, since the constructor loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and uses argv for its whole life, so these must
    // not be locals of the call.
    static int argc = 1;
    static char name[] = "mir";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);   // lives as long as the process
    (void)app;
}

namespace {

// Six digits is a minimum, not a cut: 0xFF gives 0x0000ff, while a value of eight digits keeps all
// eight.
QString Hex(uint32_t v) { return QStringLiteral("0x%1").arg(v, 6, 16, QLatin1Char('0')); }

QString Points(std::span<const QPoint> pts)
{
    QStringList s;
    for (const QPoint& p : pts)
        s << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    return s.join(QLatin1Char(' '));
}

// Joins four numbers in the order given and does not care what they mean: callers pass corners, an
// origin with a size, or two points.
QString Box(int l, int t, int r, int b) { return QStringLiteral("%1 %2 %3 %4").arg(l).arg(t).arg(r).arg(b); }

} // namespace

LogPen RecordingDC::SelectPen(const LogPen& p)
{
    Log(QStringLiteral("SelectPen style=%1 width=%2 color=%3").arg(Hex(p.style)).arg(p.width).arg(Hex(p.color)));
    return DC::SelectPen(p);
}
LogBrush RecordingDC::SelectBrush(const LogBrush& b)
{
    Log(QStringLiteral("SelectBrush style=%1 color=%2 hatch=%3").arg(b.style).arg(Hex(b.color)).arg(b.hatch));
    return DC::SelectBrush(b);
}
// Logs five of the font's values; fonts that differ in another field read alike in the log.
LogFont RecordingDC::SelectFont(const LogFont& f)
{
    Log(QStringLiteral("SelectFont \"%1\" height=%2 weight=%3 italic=%4 escapement=%5")
            .arg(f.faceName).arg(f.height).arg(f.weight).arg(f.italic).arg(f.escapement));
    return DC::SelectFont(f);
}
int RecordingDC::SetROP2(int v) { Log(QStringLiteral("SetROP2 %1").arg(v)); return DC::SetROP2(v); }
int RecordingDC::SetBkMode(int v) { Log(QStringLiteral("SetBkMode %1").arg(v)); return DC::SetBkMode(v); }
COLORREF RecordingDC::SetBkColor(COLORREF c) { Log(QStringLiteral("SetBkColor %1").arg(Hex(c))); return DC::SetBkColor(c); }
COLORREF RecordingDC::SetTextColor(COLORREF c) { Log(QStringLiteral("SetTextColor %1").arg(Hex(c))); return DC::SetTextColor(c); }
uint32_t RecordingDC::SetTextAlign(uint32_t a) { Log(QStringLiteral("SetTextAlign %1").arg(a)); return DC::SetTextAlign(a); }
int RecordingDC::SetMapMode(int m) { Log(QStringLiteral("SetMapMode %1").arg(m)); return DC::SetMapMode(m); }
QPoint RecordingDC::SetWindowOrg(int x, int y) { Log(QStringLiteral("SetWindowOrg %1 %2").arg(x).arg(y)); return DC::SetWindowOrg(x, y); }
QSize RecordingDC::SetWindowExt(int x, int y) { Log(QStringLiteral("SetWindowExt %1 %2").arg(x).arg(y)); return DC::SetWindowExt(x, y); }
QPoint RecordingDC::SetViewportOrg(int x, int y) { Log(QStringLiteral("SetViewportOrg %1 %2").arg(x).arg(y)); return DC::SetViewportOrg(x, y); }
QSize RecordingDC::SetViewportExt(int x, int y) { Log(QStringLiteral("SetViewportExt %1 %2").arg(x).arg(y)); return DC::SetViewportExt(x, y); }
QPoint RecordingDC::MoveTo(int x, int y) { Log(QStringLiteral("MoveTo %1 %2").arg(x).arg(y)); return DC::MoveTo(x, y); }
bool RecordingDC::LineTo(int x, int y) { Log(QStringLiteral("LineTo %1 %2").arg(x).arg(y)); return DC::LineTo(x, y); }
bool RecordingDC::Polyline(std::span<const QPoint> p) { Log("Polyline " + Points(p)); return DC::Polyline(p); }
bool RecordingDC::Polygon(std::span<const QPoint> p) { Log("Polygon " + Points(p)); return DC::Polygon(p); }
// The counts go in brackets before one flat list of points, as in "PolyPolygon [3,4] 0,0 ...", so
// a reader of the log can split the list again.
bool RecordingDC::PolyPolygon(std::span<const QPoint> p, std::span<const int> c)
{
    QStringList n;
    for (int v : c)
        n << QString::number(v);
    Log("PolyPolygon [" + n.join(QLatin1Char(',')) + "] " + Points(p));
    return DC::PolyPolygon(p, c);
}
bool RecordingDC::PolyBezier(std::span<const QPoint> p) { Log("PolyBezier " + Points(p)); return DC::PolyBezier(p); }
bool RecordingDC::Rectangle(int l, int t, int r, int b) { Log("Rectangle " + Box(l, t, r, b)); return DC::Rectangle(l, t, r, b); }
bool RecordingDC::RoundRect(int l, int t, int r, int b, int ew, int eh)
{
    Log("RoundRect " + Box(l, t, r, b) + QStringLiteral(" %1 %2").arg(ew).arg(eh));
    return DC::RoundRect(l, t, r, b, ew, eh);
}
bool RecordingDC::Ellipse(int l, int t, int r, int b) { Log("Ellipse " + Box(l, t, r, b)); return DC::Ellipse(l, t, r, b); }
// The second group of four is the start point and then the end point, not a box.
bool RecordingDC::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Log("Arc " + Box(l, t, r, b) + " " + Box(xs, ys, xe, ye));
    return DC::Arc(l, t, r, b, xs, ys, xe, ye);
}
bool RecordingDC::Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Log("Chord " + Box(l, t, r, b) + " " + Box(xs, ys, xe, ye));
    return DC::Chord(l, t, r, b, xs, ys, xe, ye);
}
bool RecordingDC::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Log("Pie " + Box(l, t, r, b) + " " + Box(xs, ys, xe, ye));
    return DC::Pie(l, t, r, b, xs, ys, xe, ye);
}
bool RecordingDC::FillRect(const QRect& r, const LogBrush& b)
{
    // QRect::right() is left + width - 1, so the edges are worked out here to log the exclusive
    // corner: QRect(10, 5, 20, 50) reads "10 5 30 55". Of the brush only the colour is logged.
    Log("FillRect " + Box(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()) + " " + Hex(b.color));
    return DC::FillRect(r, b);
}
bool RecordingDC::PatBlt(int x, int y, int w, int h, uint32_t rop)
{
    // Logs origin and size, unlike FillRect, which logs two corners.
    Log("PatBlt " + Box(x, y, w, h) + " " + Hex(rop));
    return DC::PatBlt(x, y, w, h, rop);
}
bool RecordingDC::BeginPath() { Log("BeginPath"); return DC::BeginPath(); }
bool RecordingDC::EndPath() { Log("EndPath"); return DC::EndPath(); }
bool RecordingDC::FillPath() { Log("FillPath"); return DC::FillPath(); }
bool RecordingDC::StrokePath() { Log("StrokePath"); return DC::StrokePath(); }
bool RecordingDC::StrokeAndFillPath() { Log("StrokeAndFillPath"); return DC::StrokeAndFillPath(); }
int RecordingDC::SelectClipRgn(const Region* r)
{
    // A null region is a valid argument and logs as "none". Otherwise only the rectangle from
    // Box() is logged, so different shapes with the same rectangle give the same line.
    if (r) {
        const QRect b = r->Box();
        Log("SelectClipRgn " + Box(b.left(), b.top(), b.left() + b.width(), b.top() + b.height()));
    } else {
        Log("SelectClipRgn none");
    }
    return DC::SelectClipRgn(r);
}
int RecordingDC::IntersectClipRect(int l, int t, int r, int b) { Log("IntersectClipRect " + Box(l, t, r, b)); return DC::IntersectClipRect(l, t, r, b); }
int RecordingDC::ExcludeClipRect(int l, int t, int r, int b) { Log("ExcludeClipRect " + Box(l, t, r, b)); return DC::ExcludeClipRect(l, t, r, b); }
int RecordingDC::SaveDC() { Log("SaveDC"); return DC::SaveDC(); }
bool RecordingDC::RestoreDC(int level) { Log(QStringLiteral("RestoreDC %1").arg(level)); return DC::RestoreDC(level); }
bool RecordingDC::ExtTextOut(int x, int y, uint32_t options, const QRect* rect, const QString& text, std::span<const int> dx)
{
    QStringList d;
    for (int v : dx)
        d << QString::number(v);
    // The text is substituted last because a later arg() would also replace a "%1" inside it. The
    // dx part appears only when advances were passed; rect is not logged.
    Log(QStringLiteral("ExtTextOut %1 %2 %3 \"%4\"").arg(x).arg(y).arg(Hex(options)).arg(text) +
        (dx.empty() ? QString() : " dx=" + d.join(QLatin1Char(','))));
    return DC::ExtTextOut(x, y, options, rect, text, dx);
}
bool RecordingDC::StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh, uint32_t rop)
{
    // The source image is identified by its size alone, so a change in its pixels does not show in
    // the log.
    Log("StretchBlt " + Box(x, y, w, h) + QStringLiteral(" from %1x%2 ").arg(src.width()).arg(src.height()) +
        Box(sx, sy, sw, sh) + " " + Hex(rop));
    return DC::StretchBlt(x, y, w, h, src, sx, sy, sw, sh, rop);
}
bool RecordingDC::GdiComment(std::span<const uint8_t> data)
{
    Log(QStringLiteral("GdiComment %1 bytes").arg(data.size()));
    return DC::GdiComment(data);
}
int RecordingDC::Escape(int escape, std::span<const uint8_t> in)
{
    Log(QStringLiteral("Escape %1 %2 bytes").arg(escape).arg(in.size()));
    return DC::Escape(escape, in);
}
void RecordingDC::GpDrawPath(const QPainterPath& p, const GpPen& pen)
{
    // The bounds are those of the path itself, without the pen's width.
    const QRectF b = p.boundingRect();
    Log(QStringLiteral("GpDrawPath %1 %2 %3 %4 width=%5 color=%6")
            .arg(b.left()).arg(b.top()).arg(b.right()).arg(b.bottom()).arg(pen.width).arg(pen.color.name(QColor::HexArgb)));
    DC::GpDrawPath(p, pen);
}
void RecordingDC::GpFillPath(const QPainterPath& p, const QBrush& brush)
{
    const QRectF b = p.boundingRect();
    Log(QStringLiteral("GpFillPath %1 %2 %3 %4 color=%5")
            .arg(b.left()).arg(b.top()).arg(b.right()).arg(b.bottom()).arg(brush.color().name(QColor::HexArgb)));
    DC::GpFillPath(p, brush);
}

LogFont FontEntry(const QString& face, int32_t height, int32_t weight)
{
    LogFont lf;
    lf.faceName = face;
    lf.height = height;
    lf.weight = weight;
    return lf;
}

// Runs fn on a fresh image context and returns the picture after the context is gone.
QImage Render(int w, int h, const std::function<void(DC&)>& fn, double dpi, COLORREF background)
{
    EnsureGuiApp();
    QImage img;
    {
        ImageDC dc(w, h, background, dpi);
        fn(dc);
        // A deep copy, so the returned image shares no pixel memory with the context that ends
        // with this block.
        img = dc.image().copy();
    }
    return img;
}

namespace {

// One A4 page at dpi drawn by fn through a painter context on a PDF writer in dir; its path.
QString WritePdfPage(const QTemporaryDir& dir, const std::function<void(DC&)>& fn, int dpi)
{
    EnsureGuiApp();
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    QPdfWriter writer(pdf);
    // The page is set up before QPainter opens the writer, so the settings hold for the first
    // page. With no margins the origin is the corner of the sheet, and at 300 dpi 300 device units
    // make an inch.
    writer.setResolution(dpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    // Declared last so that it is destroyed first, while its painter and writer still exist; the
    // painter then ends and completes the file before the caller gets the path.
    PainterDC dc(&painter, &writer);
    dc.SetDeviceResolution(dpi, dpi);
    fn(dc);
    return pdf;
}

} // namespace

// Draws and renders at the same dpi, so one device unit becomes one pixel: A4 at 300 dpi is about
// 2480 by 3508.
std::optional<QImage> PdfPageImage(const std::function<void(DC&)>& fn, int dpi)
{
    const QString tool = QStringLiteral("/usr/bin/pdftoppm");
    // Checked before any drawing, so fn does not run at all when the tool is absent.
    if (!QFile::exists(tool))
        return std::nullopt;
    // Holds both the PDF and the PNG and deletes them on return, so the image has to be loaded
    // before then.
    QTemporaryDir dir;
    const QString pdf = WritePdfPage(dir, fn, dpi);
    QProcess p;
    // The tool adds ".png" to the output name, and -singlefile keeps it from adding a page number;
    // the result is the page.png read below.
    p.start(tool, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                   pdf, dir.filePath(QStringLiteral("page"))});
    // waitForFinished is also false when the program could not start or is still running after 30
    // seconds.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    QImage img(dir.filePath(QStringLiteral("page.png")));
    if (img.isNull())
        return std::nullopt;
    return img.convertToFormat(QImage::Format_RGB32);
}

std::optional<QString> PdfPageText(const std::function<void(DC&)>& fn, int dpi, bool layout)
{
    const QString tool = QStringLiteral("/usr/bin/pdftotext");
    if (!QFile::exists(tool))
        return std::nullopt;
    QTemporaryDir dir;
    const QString pdf = WritePdfPage(dir, fn, dpi);
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    // The "-" sends the text to standard output, where it is read back without trimming, line
    // breaks and page break included.
    args << pdf << QStringLiteral("-");
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The boxes come in points, 72 to the inch, whatever dpi the page was drawn at: a word starting
// 300 units from the left at 300 dpi has an xMin near 72.
std::optional<std::vector<PdfWord>> PdfPageWords(const std::function<void(DC&)>& fn, int dpi)
{
    const QString tool = QStringLiteral("/usr/bin/pdftotext");
    if (!QFile::exists(tool))
        return std::nullopt;
    QTemporaryDir dir;
    const QString pdf = WritePdfPage(dir, fn, dpi);
    QProcess p;
    p.start(tool, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    // One <word xMin=".." yMin=".." xMax=".." yMax="..">text</word> per line of the output.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> out;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(5);
        // &amp; is replaced last. Done first, it would turn "&amp;lt;" into "&lt;" and the next
        // step would make that "<", though the page shows "&lt;".
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        out.push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                       m.captured(4).toDouble()});
    }
    return out;
}

// COLORREF keeps red in the low byte and QRgb keeps it in the third, so the channels are repacked:
// pure red comes back as 0x0000FF.
COLORREF PixelAt(const QImage& img, int x, int y)
{
    if (!img.rect().contains(x, y))
        return CLR_INVALID;
    const QRgb p = img.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

int CountColor(const QImage& img, const QRect& area, COLORREF c)
{
    int n = 0;
    // An area wholly outside the image becomes an empty rectangle whose bottom lies above its top,
    // so the loops do not run and the count is 0.
    const QRect a = area.intersected(img.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += PixelAt(img, x, y) == c;
    return n;
}

// Sums partial coverage, so antialiased edges count by their strength: for black, a grey pixel of
// 191 adds (255 - 191) / 255, about 0.25. White paper adds nothing.
double InkOf(const QImage& img, const QRect& area, COLORREF c)
{
    const int cc[3] = {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
    double ink = 0;
    const QRect a = area.intersected(img.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x) {
            const COLORREF p = PixelAt(img, x, y);
            const int pc[3] = {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
            // The share of c over white, read from the channel where they differ most; a pixel
            // off the line between white and c (another colour) counts nothing.
            int k = 0;
            // Picks the channel where c is darkest, the first one on a tie; for red (255, 0, 0)
            // that is green.
            for (int i = 1; i < 3; ++i)
                if (cc[i] < cc[k])
                    k = i;
            // If even the darkest channel is 255, c is white and the division below would be by
            // zero, so the ink stays 0.
            if (cc[k] == 255)
                continue;
            // Clamped because a pixel darker than c in this channel would count as more than one.
            const double share = std::clamp((255.0 - pc[k]) / (255.0 - cc[k]), 0.0, 1.0);
            bool onLine = true;
            // Rebuilds the colour that this share of c over white would give and allows 12 levels
            // of difference per channel. For red, (255, 128, 128) fits with a share of about 0.5;
            // grey (128, 128, 128) gives the same share but should have red at 255, so it is left
            // out.
            for (int i = 0; i < 3; ++i)
                onLine = onLine && std::abs(255.0 - share * (255 - cc[i]) - pc[i]) <= 12;
            if (onLine)
                ink += share;
        }
    return ink;
}

int CountDifferent(const QImage& a, const QImage& b, int tolerance)
{
    // Images of different size cannot be compared pixel by pixel, so the larger pixel count is
    // returned and a test expecting no difference fails.
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A pixel counts once however many channels differ, and a difference equal to the
            // tolerance still passes. Alpha is not compared.
            n += std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                 std::abs(qBlue(p) - qBlue(q)) > tolerance;
        }
    return n;
}

} // namespace fw::gditest
