// Scanning through SANE: the scanner manager (the library), the source (a device), buffered
// transfers of pages into bottom-up DIBs, and the "Scanner notify" event to the asking window.
// Everything SANE reports (parameters, byte counts) is checked before memory is taken for it.
#include "scanner.h"

#include <dlfcn.h>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QApplication>
#include <QCoreApplication>
#include <QInputDialog>
#include <QWidget>

#include "blitroutines.h"
#include "dibref.h"
#include "framework/prompt.h"
#include "imgfx.h"
#include "imgstrings.h"

// The functions are looked up at run time, so the program also starts where SANE is not installed.
// The types are taken from the SANE header, which keeps each pointer in step with its declaration.
// ProcessSane publishes a table only when every entry is filled.
struct SaneApi {
    void* library = nullptr;
    decltype(&sane_init) init = nullptr;
    decltype(&sane_exit) exit = nullptr;
    decltype(&sane_get_devices) getDevices = nullptr;
    decltype(&sane_open) open = nullptr;
    decltype(&sane_close) close = nullptr;
    decltype(&sane_get_option_descriptor) optionDescriptor = nullptr;
    decltype(&sane_control_option) controlOption = nullptr;
    decltype(&sane_get_parameters) getParameters = nullptr;
    decltype(&sane_start) start = nullptr;
    decltype(&sane_read) read = nullptr;
    decltype(&sane_cancel) cancel = nullptr;
};

namespace {

constexpr char kSaneLibrary[] = "libsane.so.1";
// Bytes asked for per read: the transfer's preferred strip.
constexpr size_t kPreferredStrip = 64 * 1024;
// Rows a scanner that does not know its height may deliver.
constexpr int kMaxUnknownRows = 65535;

const QEvent::Type g_notifyType = QEvent::Type(QEvent::registerEventType());

// A function-local static is built on first use, so the chooser can be set before this file's
// other globals are ready. While it is empty, SelectScanner falls back to DefaultChooser.
ScannerChooser& Chooser()
{
    static ScannerChooser chooser;
    return chooser;
}

// Without a widget application, or on the offscreen platform, nobody could answer a dialog, so the
// preselected device is taken. Otherwise the result is the chosen index, or -1 when the dialog is
// cancelled.
int DefaultChooser(QObject* window, const QStringList& names, int preselect)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || QApplication::platformName() == QLatin1String("offscreen"))
        return preselect;
    bool ok = false;
    QWidget* parent = qobject_cast<QWidget*>(window);
    const QString item = QInputDialog::getItem(parent, QString(), QString(), names, preselect, false, &ok);
    return ok ? int(names.indexOf(item)) : -1;
}

void Message(unsigned id, unsigned icon)
{
    pic::ShowMessage(pic::ImgString(id), QString(), fw::MB_OK | icon);
}

// Casts the symbol to the type of the pointer it fills. A missing symbol gives false and leaves
// the pointer null.
template <class F>
bool Bind(void* lib, const char* name, F& fn)
{
    fn = reinterpret_cast<F>(dlsym(lib, name));
    return fn != nullptr;
}

// Null when the window is not a widget; Acquire then has nothing to disable.
QWidget* MainWindowOf(QObject* window)
{
    QWidget* w = qobject_cast<QWidget*>(window);
    return w ? w->window() : nullptr;
}

} // namespace

QEvent::Type ScannerNotifyEventType()
{
    return g_notifyType;
}

// The event takes over the block. Whatever it still holds when it is destroyed is released, so a
// page nobody claims does not leak. A null block reports a failed transfer.
ScannerNotifyEvent::ScannerNotifyEvent(HGLOBALMEM dib) : QEvent(g_notifyType), m_dib(dib) {}

ScannerNotifyEvent::~ScannerNotifyEvent()
{
    GlobalMemFree(m_dib);
}

// Returns the previous chooser so that a caller can put it back. An empty one restores the
// built-in dialog.
ScannerChooser SetScannerChooser(ScannerChooser chooser)
{
    return std::exchange(Chooser(), std::move(chooser));
}

// ---- The scanner object ----

CTwainScanner::CTwainScanner() = default;

CTwainScanner::~CTwainScanner()
{
    ShutDown();
    // A manager kept open for a source that would not close is closed with the object.
    if (m_handle && m_api) {
        m_api->close(m_handle);
        m_handle = nullptr;
    }
    // With the handle gone, nothing keeps the manager open any more. After a normal ShutDown this
    // finds no manager and does nothing.
    CloseManager();
}

// A known name keeps its place and a new one goes to the end. ApplyOptions sends the options in
// this order, which matters because setting one SANE option can make another active or inactive.
void CTwainScanner::SetOption(const QString& name, const QVariant& value)
{
    for (auto& o : m_options)
        if (o.first == name) {
            o.second = value;
            return;
        }
    m_options.emplace_back(name, value);
}

void CTwainScanner::Setup(QObject* window)
{
    m_window = window;
}

namespace {

// SANE is initialised once for the process: its backends are loaded and set up by sane_init and
// unloaded by sane_exit, which would run them again for every scan. A failed start is tried
// again at the next request.
SaneApi* ProcessSane()
{
    static SaneApi* sane = nullptr;
    if (sane)
        return sane;
    auto api = std::make_unique<SaneApi>();
    // RTLD_NOW resolves the library's symbols while loading, so an incomplete installation fails
    // here and not in the middle of a scan.
    api->library = dlopen(kSaneLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!api->library) {
        Message(pic::kIdsScanLibraryMissing, fw::MB_ICONERROR);
        return nullptr;
    }
    // The chain stops at the first missing function; a library that lacks any of them is treated
    // like one that is not there.
    const bool bound = Bind(api->library, "sane_init", api->init) && Bind(api->library, "sane_exit", api->exit) &&
                       Bind(api->library, "sane_get_devices", api->getDevices) && Bind(api->library, "sane_open", api->open) &&
                       Bind(api->library, "sane_close", api->close) &&
                       Bind(api->library, "sane_get_option_descriptor", api->optionDescriptor) &&
                       Bind(api->library, "sane_control_option", api->controlOption) &&
                       Bind(api->library, "sane_get_parameters", api->getParameters) &&
                       Bind(api->library, "sane_start", api->start) && Bind(api->library, "sane_read", api->read) &&
                       Bind(api->library, "sane_cancel", api->cancel);
    if (!bound) {
        dlclose(api->library);
        Message(pic::kIdsScanLibraryMissing, fw::MB_ICONERROR);
        return nullptr;
    }
    SANE_Int version = 0;
    if (api->init(&version, nullptr) != SANE_STATUS_GOOD) {
        dlclose(api->library);
        Message(pic::kIdsScanManagerRefused, fw::MB_ICONERROR);
        return nullptr;
    }
    // From here on the static pointer holds the table. It is not freed again, so the m_api
    // pointers that scanners keep stay valid as long as the process runs.
    sane = api.release();
    return sane;
}

} // namespace

bool CTwainScanner::OpenManager()
{
    if (!m_api)
        m_api = ProcessSane();
    return m_api != nullptr;
}

// Returns copies of the names, since SANE's own list is only good until the next query. SANE_TRUE
// restricts the search to devices attached to this machine.
std::vector<QString> CTwainScanner::Devices()
{
    std::vector<QString> names;
    const SANE_Device** list = nullptr;
    if (!m_api || m_api->getDevices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list)
        return names;
    // The list ends with a null entry; the count of 1024 bounds the walk in any case.
    for (size_t i = 0; list[i] && i < 1024; ++i)
        if (list[i]->name)
            names.push_back(QString::fromUtf8(list[i]->name));
    return names;
}

// Opens the selected device, or the first one found when none was selected. An open source is kept
// and reported as success. The manager must have been opened before.
bool CTwainScanner::OpenSource()
{
    if (!m_api)
        return false;
    if (m_handle)
        return true;
    QString name = m_source;
    if (name.isEmpty()) {
        const std::vector<QString> devices = Devices();
        if (!devices.empty())
            name = devices.front();
    }
    SANE_Handle h = nullptr;
    // The temporary UTF-8 string lives until the whole condition is evaluated, so its pointer is
    // valid during the call.
    if (name.isEmpty() || m_api->open(name.toUtf8().constData(), &h) != SANE_STATUS_GOOD || !h) {
        Message(pic::kIdsScanSourceRefused, fw::MB_ICONERROR);
        return false;
    }
    // Stored only after success, so a failed attempt does not change the selection, while an
    // automatic choice is kept for later scans.
    m_source = name;
    m_handle = h;
    return true;
}

// Stops at the first option that is unknown, inactive, read-only or refused. Options sent before
// it remain set on the device.
bool CTwainScanner::ApplyOptions()
{
    if (!m_handle)
        return false;
    for (const auto& [name, value] : m_options) {
        const QByteArray key = name.toUtf8();
        SANE_Int index = -1;
        const SANE_Option_Descriptor* desc = nullptr;
        // Option 0 holds the number of options, so the search starts at 1 and ends at the first
        // null descriptor. It is repeated for each name because setting an option may change the
        // descriptors.
        for (SANE_Int i = 1; i < 4096; ++i) {
            const SANE_Option_Descriptor* d = m_api->optionDescriptor(m_handle, i);
            if (!d)
                break;
            if (d->name && key == d->name) {
                index = i;
                desc = d;
                break;
            }
        }
        if (!desc || !SANE_OPTION_IS_ACTIVE(desc->cap) || !SANE_OPTION_IS_SETTABLE(desc->cap))
            return false;
        // Starts as a failure, so a case that leaves without calling the device, such as a text
        // that is too long or a type not handled here, counts as refused.
        SANE_Status status = SANE_STATUS_INVAL;
        switch (desc->type) {
        case SANE_TYPE_BOOL: {
            SANE_Bool b = value.toBool() ? SANE_TRUE : SANE_FALSE;
            status = m_api->controlOption(m_handle, index, SANE_ACTION_SET_VALUE, &b, nullptr);
            break;
        }
        case SANE_TYPE_INT: {
            SANE_Int v = SANE_Int(value.toInt());
            // An integer option can also be an array. The device would then read desc->size bytes
            // from this single value, so only one word is accepted.
            status = desc->size == sizeof(SANE_Word) ? m_api->controlOption(m_handle, index, SANE_ACTION_SET_VALUE, &v, nullptr)
                                                     : SANE_STATUS_INVAL;
            break;
        }
        case SANE_TYPE_FIXED: {
            SANE_Fixed v = SANE_FIX(value.toDouble());
            status = desc->size == sizeof(SANE_Word) ? m_api->controlOption(m_handle, index, SANE_ACTION_SET_VALUE, &v, nullptr)
                                                     : SANE_STATUS_INVAL;
            break;
        }
        case SANE_TYPE_STRING: {
            const QByteArray text = value.toString().toUtf8();
            // The terminating zero has to fit as well: a text of 5 bytes needs an option size of
            // at least 6.
            if (desc->size <= 0 || text.size() >= desc->size)
                break;
            // SANE may access the full option size, so the buffer has that length. The zero fill
            // supplies the terminator.
            std::vector<char> buffer(size_t(desc->size), 0);
            std::memcpy(buffer.data(), text.constData(), size_t(text.size()));
            status = m_api->controlOption(m_handle, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
            break;
        }
        default:
            break;
        }
        if (status != SANE_STATUS_GOOD)
            return false;
    }
    return true;
}

// Only clears the flag. CloseSource refuses to work while it is set, so this has to come first.
bool CTwainScanner::DisableSource()
{
    m_enabled = false;
    return true;
}

// A source that is already closed counts as success; an enabled one is left open and gives false.
bool CTwainScanner::CloseSource()
{
    if (!m_handle)
        return true;
    if (m_enabled)
        return false;
    m_api->close(m_handle);
    m_handle = nullptr;
    return true;
}

bool CTwainScanner::CloseManager()
{
    if (!m_api)
        return true;
    if (m_handle) {
        // A source still open keeps the manager open.
        Message(pic::kIdsScanLibraryMissing, 0);
        return false;
    }
    // The library stays initialised for the process; this scanner no longer uses it.
    m_api = nullptr;
    return true;
}

// Takes things down in the reverse order of opening: the running scan, the source, then the
// manager. It may be called repeatedly, as steps already done are skipped. The state of 0 is what
// ends the loop in Acquire.
void CTwainScanner::ShutDown()
{
    // A started sheet that will not be read must be cancelled before its device is closed. An open
    // handle implies a manager, because CloseManager keeps m_api while the handle exists.
    if (m_started && m_handle)
        m_api->cancel(m_handle);
    m_started = false;
    if (DisableSource() && CloseSource())
        CloseManager();
    m_state = 0;
}

// The event is delivered synchronously, so it can live on the stack and the window's handler has
// finished when this returns. Without a window the event's destructor still releases the page.
void CTwainScanner::Notify(HGLOBALMEM dib)
{
    ScannerNotifyEvent event(dib);
    if (m_window)
        QCoreApplication::sendEvent(m_window, &event);
}

// SetOption keeps one entry per name, so the first match decides. "feeder" matches in any case,
// "ADF" only in capitals. A device whose source was not set through the options counts as having
// no feeder.
bool CTwainScanner::FeederSelected() const
{
    for (const auto& [name, value] : m_options)
        if (name == QLatin1String("source")) {
            const QString s = value.toString();
            return s.contains(QLatin1String("Feeder"), Qt::CaseInsensitive) || s.contains(QLatin1String("ADF"));
        }
    return false;
}

void CTwainScanner::Acquire()
{
    QWidget* main = MainWindowOf(m_window);
    if (main)
        main->setEnabled(false);
    // Each call transfers one page and returns true when another sheet has been started. The flags
    // are tested again every time because ShutDown, possibly called from the window's handler,
    // clears them.
    while (m_enabled && m_state != 0 && TransferImage()) {
    }
    if (main) {
        main->setEnabled(true);
        main->raise();
        main->activateWindow();
    }
}

namespace {

// The scan's parameters after checking: one image of known shape whose bytes can be held.
struct Shape {
    // depth is the bits per sample the device sends, while bitsPerPixel describes the DIB. A
    // 16-bit grey scan has depth 16 but 8 bits per pixel.
    int width = 0, rows = 0, channels = 1, depth = 8, bitsPerPixel = 8;
    // Length of a row as the device sends it, which may include padding beyond the pixels.
    size_t lineBytes = 0;
    bool threePass = false;
};

bool Check(const SANE_Parameters& p, Shape& s)
{
    if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16))
        return false;
    s.width = p.pixels_per_line;
    s.depth = p.depth;
    s.threePass = p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE;
    if (p.format == SANE_FRAME_RGB)
        s.channels = 3;
    else if (p.format != SANE_FRAME_GRAY && !s.threePass)
        return false;
    // The colour conversion picks whole bytes per sample, so one-bit colour cannot be handled.
    if ((s.channels == 3 || s.threePass) && p.depth == 1)
        return false;
    // The bytes a row needs, rounded up: 2550 one-bit pixels take (2550 + 7) / 8 = 319. A shorter
    // row would make the conversion read past its end, and one with over a megabyte of padding is
    // refused as implausible.
    const uint64_t need = (uint64_t(s.width) * uint64_t(s.channels) * uint64_t(p.depth) + 7) / 8;
    if (uint64_t(p.bytes_per_line) < need || uint64_t(p.bytes_per_line) > need + 1024 * 1024)
        return false;
    s.lineBytes = size_t(p.bytes_per_line);
    // SANE reports -1 lines when the height is unknown, as with a hand scanner. The value is kept
    // as it is, and the pixel limit applies only to a known height.
    s.rows = p.lines;
    s.bitsPerPixel = (s.channels == 3 || s.threePass) ? 24 : (p.depth == 1 ? 1 : 8);
    if (s.rows > 0 && uint64_t(s.width) * uint64_t(s.rows) > fw::kMaxDibPixels)
        return false;
    return true;
}

} // namespace

// Fetches one page, converts it and hands it to the window. True means that the next sheet is
// already started and the scan still runs. If the page cannot be started the scan ends without a
// notice; a failure after that sends a null page.
bool CTwainScanner::TransferImage()
{
    if (!m_api || !m_handle)
        return false;
    // With a feeder the previous call has already started this sheet to learn whether there was
    // one. A second start would not belong to it.
    SANE_Status status = m_started ? SANE_STATUS_GOOD : m_api->start(m_handle);
    m_started = false;
    if (status != SANE_STATUS_GOOD) {
        m_api->cancel(m_handle);
        ShutDown();
        return false;
    }
    Shape shape;
    std::vector<uint8_t> planes[3];
    bool failed = false, first = true;
    int resolution = 0;
    // Frames until the last one (one frame, or one per channel on a three-pass scanner).
    for (bool last = false; !last && !failed;) {
        // SANE wants a new start for each frame of a three-pass scan, without a cancel in between.
        if (!first && m_api->start(m_handle) != SANE_STATUS_GOOD) {
            failed = true;
            break;
        }
        SANE_Parameters p{};
        Shape frame;
        // Later frames are merged with the first pixel by pixel, using its width and row length,
        // so both must agree.
        if (m_api->getParameters(m_handle, &p) != SANE_STATUS_GOOD || !Check(p, frame) ||
            (!first && (frame.width != shape.width || frame.lineBytes != shape.lineBytes))) {
            failed = true;
            break;
        }
        if (first)
            shape = frame;
        first = false;
        last = p.last_frame;
        // Room for the announced rows and one more strip; a scanner of unknown height may grow.
        const size_t announced = shape.rows > 0 ? shape.lineBytes * size_t(shape.rows) : 0;
        // The extra strip lets the loop ask once more after the last announced byte and meet the
        // regular end of data. 3300 rows of 7650 bytes give 25,245,000 + 65,536. For an unknown
        // height this is only the ceiling for growth.
        const size_t capacity = shape.rows > 0 ? announced + kPreferredStrip : shape.lineBytes * size_t(kMaxUnknownRows);
        std::vector<uint8_t> data(shape.rows > 0 ? capacity : 0);
        size_t filled = 0;
        for (;;) {
            // A page of unknown height starts with no buffer and roughly doubles it: 65,536, then
            // 131,072 and so on up to the capacity, so memory follows what really arrives.
            if (data.size() - filled < kPreferredStrip && data.size() < capacity)
                data.resize(std::min(capacity, std::max(data.size() * 2, filled + kPreferredStrip)));
            const size_t room = std::min(kPreferredStrip, data.size() - filled);
            // The buffer is at its ceiling and the device still sends. The scan is stopped and the
            // rows received so far are kept.
            if (room == 0) {
                m_api->cancel(m_handle);
                break;
            }
            SANE_Int got = 0;
            // A read may deliver fewer bytes than asked for, so only the end-of-data status
            // finishes the frame.
            status = m_api->read(m_handle, data.data() + filled, SANE_Int(room), &got);
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD || got < 0 || size_t(got) > room) {
                failed = true;
                break;
            }
            filled += size_t(got);
        }
        if (failed)
            break;
        // Counts whole rows and drops a torn last one: 1050 bytes at 100 per row give 10 rows.
        // Rows beyond the announced height are dropped too.
        const int rows = int(std::min<size_t>(filled / shape.lineBytes, shape.rows > 0 ? size_t(shape.rows) : size_t(kMaxUnknownRows)));
        data.resize(size_t(rows) * shape.lineBytes);
        // The frame's format and not its order selects the plane, so a device may send the colours
        // in any sequence. Grey and interleaved colour use plane 0.
        const int plane = p.format == SANE_FRAME_GREEN ? 1 : p.format == SANE_FRAME_BLUE ? 2 : 0;
        planes[plane] = std::move(data);
        // When the height was unknown, the first frame's row count becomes the height and the
        // limit for the frames after it.
        shape.rows = shape.rows > 0 ? shape.rows : rows;
    }
    if (failed || shape.rows <= 0) {
        m_api->cancel(m_handle);
        ShutDown();
        Notify(nullptr);
        return false;
    }

    // Resolution in pixels per metre from the device's dots per inch.
    for (SANE_Int i = 1; i < 4096; ++i) {
        const SANE_Option_Descriptor* d = m_api->optionDescriptor(m_handle, i);
        if (!d)
            break;
        if (d->name && std::strcmp(d->name, SANE_NAME_SCAN_RESOLUTION) == 0 && d->size == sizeof(SANE_Word) &&
            (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) && SANE_OPTION_IS_ACTIVE(d->cap)) {
            SANE_Word v = 0;
            // Stays 0 when the device has no readable resolution option. A fixed-point value loses
            // its fraction here.
            if (m_api->controlOption(m_handle, i, SANE_ACTION_GET_VALUE, &v, nullptr) == SANE_STATUS_GOOD)
                resolution = d->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(v)) : v;
            break;
        }
    }

    // The page as a bottom-up DIB: rows reversed and padded, red-green-blue turned into
    // blue-green-red, 16-bit samples cut to 8.
    std::vector<uint32_t> table;
    if (shape.bitsPerPixel == 1) {
        table = {0xFFFFFF, 0x000000}; // lineart: a set bit is black
    } else if (shape.bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i)
            table.push_back(StdQuad(i, i, i));
    }
    std::vector<uint8_t> dib = pic::MakeDib(shape.width, shape.rows, shape.bitsPerPixel, table);
    if (dib.empty()) {
        m_api->cancel(m_handle);
        ShutDown();
        Notify(nullptr);
        return false;
    }
    // An inch is 2.54 cm, so 300 dots per inch become 300 * 100 / 2.54 = 11811 pixels per metre.
    const int ppm = int(resolution * 100 / 2.54);
    fw::PutU32(dib.data() + 24, uint32_t(ppm));
    fw::PutU32(dib.data() + 28, uint32_t(ppm));
    fw::PutU32(dib.data() + 32, uint32_t(table.size()));
    const size_t stride = fw::DibStride(shape.width, shape.bitsPerPixel);
    uint8_t* pixels = pic::PixelsOf(dib, table.size());
    // SANE sends 16-bit samples in the machine's byte order. On a little-endian machine the second
    // byte is the high one: 0x1234 arrives as 34 12 and gives 0x12.
    auto sample = [&](const uint8_t* line, int index) -> uint8_t {
        return shape.depth == 16 ? line[2 * index + 1] : line[index];
    };
    for (int y = 0; y < shape.rows; ++y) {
        // The scanner's first row goes to the last stored row, as a bottom-up DIB requires.
        uint8_t* out = pixels + size_t(shape.rows - 1 - y) * stride;
        if (shape.threePass) {
            for (int c = 0; c < 3; ++c) {
                // A colour plane can be shorter than the page or missing altogether; its rows are
                // then skipped and the other planes are still used.
                if (planes[c].size() < size_t(y + 1) * shape.lineBytes)
                    continue;
                const uint8_t* line = planes[c].data() + size_t(y) * shape.lineBytes;
                // Plane 0 is red and belongs in byte 2 of the pixel, plane 2 is blue and belongs
                // in byte 0.
                for (int x = 0; x < shape.width; ++x)
                    out[3 * x + (2 - c)] = sample(line, x);
            }
            continue;
        }
        const uint8_t* line = planes[0].data() + size_t(y) * shape.lineBytes;
        if (shape.bitsPerPixel == 1) {
            // Both formats keep the leftmost pixel in the highest bit, so the bytes can be copied
            // as they are. The colour table takes care of which value is black.
            std::memcpy(out, line, size_t(shape.width + 7) / 8);
        } else if (shape.channels == 3) {
            for (int x = 0; x < shape.width; ++x) {
                out[3 * x] = sample(line, 3 * x + 2);
                out[3 * x + 1] = sample(line, 3 * x + 1);
                out[3 * x + 2] = sample(line, 3 * x);
            }
        } else {
            for (int x = 0; x < shape.width; ++x)
                out[x] = sample(line, x);
        }
    }
    // The next sheet of a feeder is pending when the device starts it; otherwise the scan ends.
    bool pending = false;
    // Starting the next sheet is the test for whether there is one. On success m_started tells the
    // next call, or ShutDown, that this sheet is already under way.
    if (FeederSelected()) {
        status = m_api->start(m_handle);
        pending = status == SANE_STATUS_GOOD;
        m_started = pending;
    }
    // After the last page the source is closed before the window is told, so its handler meets an
    // idle scanner.
    if (!pending) {
        m_api->cancel(m_handle);
        ShutDown();
    }
    Notify(pic::HandleOf(dib));
    // The handler ran inside Notify and may have shut the scanner down, so the state is looked at
    // again.
    return pending && m_state != 0;
}

// ---- The engine's members ----

CTwainScanner* CImgFX::InitScanner(QObject* window, CTwainScanner* scanner)
{
    if (!window)
        return nullptr;
    // The caller keeps the returned object, also when a later step fails, and ends it with
    // TerminateScanner.
    if (!scanner)
        scanner = new CTwainScanner;
    scanner->Setup(window);
    scanner->m_transferMechanism = 2;
    if (!scanner->SourceOpen())
        scanner->m_state = 0;
    if (!scanner->OpenManager())
        return scanner;
    // Letting go of the manager here makes the next attempt begin from a clean start.
    if (!scanner->OpenSource()) {
        scanner->CloseManager();
        return scanner;
    }
    if (!scanner->ApplyOptions())
        return scanner;
    // Acquire does nothing unless both values are set, so they must be in place before it is
    // called.
    if (!scanner->m_enabled) {
        scanner->m_enabled = true;
        scanner->m_state = 1;
    }
    // Returns only when the last page has been delivered. The window therefore receives its pages
    // before the caller gets the pointer of a newly created scanner.
    scanner->Acquire();
    return scanner;
}

// Lets the user pick a device and only stores its name; the device is opened by the next
// InitScanner. The window is required only when a scanner has to be created.
CTwainScanner* CImgFX::SelectScanner(QObject* window, CTwainScanner* scanner)
{
    if (!scanner) {
        if (!window)
            return nullptr;
        scanner = new CTwainScanner;
        scanner->Setup(window);
    }
    if (!scanner->OpenManager())
        return scanner;
    QStringList names;
    for (const QString& n : scanner->Devices())
        names.append(n);
    if (!names.isEmpty()) {
        // A name that is not in the list gives -1, which is raised to 0 so that the first device
        // is preselected.
        const int preselect = std::max<int>(0, int(names.indexOf(scanner->SourceName())));
        const int chosen = Chooser() ? Chooser()(names, preselect) : DefaultChooser(window, names, preselect);
        // A cancelled choice is -1 and leaves the earlier selection in place.
        if (chosen >= 0 && chosen < names.size())
            scanner->SetSourceName(names[chosen]);
    }
    // With a source open CloseManager would refuse and show a message, so the manager is released
    // only when there is none.
    if (!scanner->SourceOpen())
        scanner->CloseManager();
    return scanner;
}

// Returns 0 for a null pointer and 1 after deleting the object, whose pointer must not be used
// afterwards.
int CImgFX::TerminateScanner(CTwainScanner* scanner)
{
    if (!scanner)
        return 0;
    scanner->ShutDown();
    delete scanner;
    return 1;
}
