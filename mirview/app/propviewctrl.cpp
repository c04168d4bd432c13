/*
 * Shows a preview of a document file: its embedded picture scaled into the frame, or one line of
 * text when there is no picture. Loading clears the earlier state, reads the fixed positions of
 * the old formats, then takes the summary of an already open document or else of the file's
 * storage, whose finds replace the earlier ones. Painting works from what loading left in the
 * members and keeps a rendered copy, which the next load marks invalid.
 */
#include "app/propviewctrl.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <QFile>
#include <QPainter>
#include <QScrollBar>

#include "app/services.h"
#include "docfile/summaryinfo.h"
#include "docfile/zeldoc.h"
#include "docmigrate.h"
#include "framework/codepage.h"
#include "framework/exceptions.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/globalmem.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "framework/strings.h"
#include "imgfx.h"
#include "layout/opendocs.h"

namespace {

constexpr int kNothingRead = 9721;
constexpr int kAccessDenied = 9723;
constexpr int kTooManyOpenFiles = 9729;
constexpr int kOutOfMemory = 9725;
constexpr int kOtherStorageError = 9733;

// Old-format preview places.
constexpr qint64 kV6PictureLength = 990;
constexpr qint64 kV6Picture = 999;
constexpr uint32_t kV6PictureMax = 2152;
constexpr qint64 kV6Comments = 384;
constexpr qint64 kV5Comments = 178;
constexpr int kCommentBytes = 48;

// The storage layer's failure as the message id; 0 keeps the message (a missing file).
int MessageOfOpenFailure(fw::FileException::Cause cause)
{
    using C = fw::FileException::Cause;
    switch (cause) {
    case C::FileNotFound:
    case C::BadPath:
        return 0;
    case C::AccessDenied:
        return kAccessDenied;
    case C::TooManyOpenFiles:
        return kTooManyOpenFiles;
    case C::None:
    case C::Generic:
    case C::InvalidFile:
    case C::RemoveCurrentDir:
    case C::DirectoryFull:
    case C::BadSeek:
    case C::HardIO:
    case C::SharingViolation:
    case C::LockViolation:
    case C::DiskFull:
    case C::EndOfFile:
        return kOtherStorageError;
    }
    return kOtherStorageError;
}

// The picture's window (origin and extent), found by scanning its records.
QRect PictureBounds(const std::vector<uint8_t>& bytes)
{
    HGLOBALMEM block = GlobalMemAlloc(0, bytes.size());
    if (!block)
        return {};
    std::memcpy(block->data, bytes.data(), bytes.size());
    tagVECTORIMAGE image;
    image.metafile = block;
    tagRECT32 bounds{};
    ProgramImgFX().GetVectorImageInfo(&image, &bounds, true);
    GlobalMemFree(block);
    // Right and bottom are exclusive while QRect's corner points are inclusive, hence the -1: 0 to
    // 100 becomes 0 to 99, which is 100 wide. Bounds left at zero give an empty rectangle.
    return QRect(QPoint(bounds.left, bounds.top), QPoint(bounds.right - 1, bounds.bottom - 1)).normalized();
}

} // namespace

// Scales by the smaller of the two ratios and centres the result: a 50 by 50 rect in bounds of 200
// by 100 has ratios 4 and 2, so it becomes 100 by 100, 50 from the left. On entry rect gives only
// the proportions; its position is not used.
void FitRectangle(const QRect& bounds, QRect& rect)
{
    const int w = std::max(1, rect.width());
    const int h = std::max(1, rect.height());
    const double xRatio = double(bounds.width()) / w;
    const float yRatio = float(bounds.height()) / float(h);
    const double ratio = std::min(xRatio, double(yRatio));
    // A very flat or narrow picture would otherwise be truncated to no pixels at all.
    const int fw = std::max(1, int(w * ratio));
    const int fh = std::max(1, int(h * ratio));
    rect = QRect(bounds.left() + (bounds.width() - fw) / 2, bounds.top() + (bounds.height() - fh) / 2, fw, fh);
}

CPropViewCtrl::CPropViewCtrl(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setRange(0, 0);
    m_scrollBar->hide();
}

void CPropViewCtrl::SetMessage(int stringId)
{
    m_messageId = stringId;
    m_message = fw::LoadResourceString(unsigned(stringId));
}

// Returns true once a file of version 5 or 6 could be opened, even if neither output was filled.
// Either pointer may be null to skip that part.
bool CPropViewCtrl::ReadOldFormatPreview(const QString& path, int version, std::vector<uint8_t>* picture, QString* comments)
{
    if (version != 5 && version != 6)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (version == 6 && picture && size >= kV6PictureLength + 4 && file.seek(kV6PictureLength)) {
        const QByteArray head = file.read(4);
        const uint32_t length = head.size() == 4 ? fw::GetU32(reinterpret_cast<const uint8_t*>(head.constData())) : 0;
        // The length is trusted only within its limit and within the file.
        if (length >= 1 && length <= kV6PictureMax && kV6Picture + qint64(length) <= size && file.seek(kV6Picture)) {
            // Only a complete read replaces the caller's picture; a short one leaves it untouched.
            // A length of 2000 needs a file of at least 2999 bytes.
            const QByteArray bytes = file.read(length);
            if (bytes.size() == qsizetype(length))
                picture->assign(bytes.begin(), bytes.end());
        }
    }
    const qint64 at = version == 6 ? kV6Comments : kV5Comments;
    if (comments && size > at && file.seek(at)) {
        // The text ends at its first zero byte; a file that stops inside the field gives the bytes
        // there are.
        QByteArray text = file.read(kCommentBytes);
        if (const qsizetype zero = text.indexOf('\0'); zero >= 0)
            text.truncate(zero);
        *comments = fw::AnsiToUnicode(text).left(50);
    }
    return true;
}

void CPropViewCtrl::LoadFile(const QString& path)
{
    // A path with a quotation mark is turned down before anything is cleared, so the earlier
    // preview stays.
    if (path.contains(QLatin1Char('"')))
        return;
    m_message.clear();
    m_messageId = 0;
    for (QString& s : m_summary)
        s.clear();
    // Pictures are played on this thread within one paint, so none is ever under way here.
    m_picture.clear();
    m_cache = QImage();
    m_cacheValid = false;
    m_appName.clear();
    m_security.clear();

    const std::u16string path16 = path.toStdU16String();
    const int version = GetZelFileVersion(path16.c_str());
    if (version > 0) {
        // The buffer has one place more than the limit passed and starts as zeros, so the text
        // ends within it. A version name is stored without a message id, which stays 0.
        char16_t name[261] = {};
        if (GetZelVersion(int16_t(version), name, 260))
            m_message = QString::fromUtf16(name);
    }
    if (version == 5 || version == 6)
        ReadOldFormatPreview(path, version, &m_picture, &m_summary[kComments]);

    const TCSummaryInfo* summary = nullptr;
    // Declared outside the try block because summary may point to it and is read after the block.
    TCSummaryInfo read;
    std::unique_ptr<fw::CompoundFile> file;
    if (CZelDoc* open = FindOpenDocumentByPath(path, false); open && open->m_summaryInfo) {
        summary = open->m_summaryInfo;
    } else {
        try {
            file = fw::CompoundFile::Open(path, fw::CompoundFile::Access::Read);
            std::unique_ptr<fw::Storage> root = file ? file->Root() : nullptr;
            if (root && read.ReadFromStorage(*root))
                summary = &read;
            else if (!HasMessage())
                SetMessage(kNothingRead);
        } catch (const fw::FileException& e) {
            // A missing file gives 0 and keeps a message already set; if there is none, the check
            // after the summary supplies kNothingRead.
            if (const int id = MessageOfOpenFailure(e.m_cause))
                SetMessage(id);
        } catch (const std::bad_alloc&) {
            SetMessage(kOutOfMemory);
        } catch (const fw::Exception&) {
            SetMessage(kOtherStorageError);
        }
    }
    if (summary && summary->GetSummarySection()) {
        // The texts are copied by position, so their order has to match the indexes of m_summary,
        // kComments among them. The copy also replaces comments read from an old format.
        const QString texts[kSummaryCount] = {
            summary->GetTitle(),       summary->GetSubject(),     summary->GetAuthor(),     summary->GetKeywords(),
            summary->GetComments(),    summary->GetTemplate(),    summary->GetLastAuthor(), summary->GetRevisionNumber(),
            summary->GetEditTime(),    summary->GetLastPrinted(), summary->GetCreateTime(), summary->GetLastSaveTime(),
            summary->GetPageCount(),   summary->GetWordCount(),   summary->GetCharCount()};
        std::copy(std::begin(texts), std::end(texts), std::begin(m_summary));
        if (auto thumbnail = summary->GetThumbnail())
            m_picture = std::move(*thumbnail);
        m_appName = summary->GetAppName();
        m_security = summary->GetSecurityText();
    }
    if (!HasMessage())
        SetMessage(kNothingRead);
    file.reset();
    m_scrollPos = 0;
    m_scrollBar->setValue(0);
    update();
}

QRect CPropViewCtrl::PicturePlace(const QRect& rect) const
{
    if (m_picture.empty())
        return {};
    QRect place = PictureBounds(m_picture);
    if (place.isEmpty())
        return {};
    FitRectangle(rect, place);
    return place;
}

void CPropViewCtrl::Draw(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, palette().base());
    if (m_picture.empty()) {
        painter.setPen(palette().text().color());
        const int height = painter.fontMetrics().height();
        // The +1 turns Qt's inclusive bottom into the edge below it: from top 0, a height of 100
        // and a 16 pixel font put the line at 42.
        const QRect line(rect.left(), (rect.top() + rect.bottom() + 1 - height) / 2, rect.width(), height);
        painter.drawText(line, int(Qt::AlignHCenter | Qt::AlignTop) | int(Qt::TextSingleLine), m_message);
        return;
    }
    const QRect place = PicturePlace(rect);
    if (place.isEmpty())
        return;
    // The records are played again only after a load or a change of size. LoadFile has to clear
    // m_cacheValid, since two pictures can fit to the same size.
    if (!m_cacheValid || m_cache.size() != place.size()) {
        m_cache = QImage(place.size(), QImage::Format_RGB32);
        m_cache.fill(palette().base().color());
        fw::PainterDC dc(&m_cache);
        fw::PlayMetafile(dc, m_picture, QRect(QPoint(0, 0), place.size()));
        m_cacheValid = true;
    }
    painter.drawImage(place, m_cache);
}

void CPropViewCtrl::paintEvent(QPaintEvent* event)
{
    // The base class paints the frame with a painter of its own, so it must finish before another
    // one opens on the widget.
    QFrame::paintEvent(event);
    QPainter painter(this);
    Draw(painter, contentsRect());
}

void CPropViewCtrl::OnVScroll(int code, int thumb)
{
    const int minimum = m_scrollBar->minimum();
    const int maximum = m_scrollBar->maximum();
    const int page = m_scrollBar->pageStep();
    // Rounds the page up to whole line steps of 100: a page of 250 gives 349 / 100 * 100 = 300.
    const int pageStep = (page + 99) / 100 * 100;
    int pos = m_scrollPos;
    switch (code) {
    case kLineUp:
        pos = std::max(minimum, pos - 100);
        break;
    case kLineDown:
        // Line steps stop one page short of the maximum, while page steps may reach it.
        pos = std::min(maximum - page, pos + 100);
        break;
    case kPageUp:
        pos = std::max(minimum, pos - pageStep);
        break;
    case kPageDown:
        pos = std::min(maximum, pos + pageStep);
        break;
    case kTop:
        pos = minimum;
        break;
    case kBottom:
        pos = maximum;
        break;
    case kThumbPosition:
    case kThumbTrack:
        pos = std::clamp(thumb, minimum, std::max(minimum, maximum));
        break;
    default:
        return;
    }
    // Needed when a page is longer than the range: with a range of 0 to 0 and a page of 10, line
    // down gives -10, which becomes 0 here.
    m_scrollPos = std::max(minimum, pos);
    m_scrollBar->setValue(m_scrollPos);
    update();
}
