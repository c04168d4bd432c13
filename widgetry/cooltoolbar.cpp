/*
 * Builds tool bars from lists of command numbers and keeps their button sizes, images and show
 * flags. LoadToolBar creates one action per command and stores the number in the action's data,
 * which image loading, lookup and listing read back later. Size changes go through SetSizes, which
 * fetches the images again from one loader shared by all bars. A triggered button passes its
 * number to the bar's sink. Saved state is tied to the resource id, so a bar must be loaded before
 * its state can be restored.
 */
#include "widgetry/cooltoolbar.h"

#include "widgetry/menuresource.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QAction>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

CCoolTBarWGX::ImageLoader& Loader()
{
    // A local static is built on first use, so a loader can be set even while other static objects
    // are still being initialised.
    static CCoolTBarWGX::ImageLoader loader;
    return loader;
}

// Small strip → large strip.
constexpr std::array<std::pair<unsigned, unsigned>, 30> kLargeStrips{{
    {128, 779},   {140, 786},   {1, 785},     {142, 806},   {2446, 788},  {2419, 807},  {2447, 784},  {2418, 808},
    {2448, 781},  {2449, 783},  {2450, 782},  {2451, 787},  {766, 846},   {2420, 809},  {141, 811},   {763, 810},
    {21522, 795}, {21523, 797}, {21524, 796}, {21526, 800}, {21525, 801}, {21527, 798}, {21528, 780}, {21530, 799},
    {2452, 792},  {2453, 790},  {2454, 789},  {2455, 794},  {2456, 791},  {2458, 793},
}};

// Writes the lowest byte first whatever the machine's own order: 766 (0x2FE) becomes FE 02 00 00.
void PutU32(QByteArray& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const QByteArray& in, qsizetype at)
{
    uint32_t v = 0;
    // The step through uint8_t matters where char is signed: a byte such as FE would otherwise
    // extend its sign into the higher bits. The caller must make sure that four bytes are there.
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(in[at + i])) << (8 * i);
    return v;
}

} // namespace

QIcon ThemePicture(const char* name, QSize size)
{
    // Pictures by file, so the look does not depend on the desktop's own icon theme.
    for (const char* dir : {"actions", "status", "categories", "apps", "places", "legacy"}) {
        const QString path = QStringLiteral("/usr/share/icons/Adwaita/16x16/%1/%2-symbolic.symbolic.png")
                                 .arg(QLatin1String(dir), QLatin1String(name));
        if (!QFile::exists(path))
            continue;
        const QPixmap picture(path);
        QPixmap canvas(size);
        // A new pixmap has undefined contents, so the margins around the picture must be cleared
        // first.
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        const QPixmap scaled = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // A 16x16 picture on a 22x21 canvas is scaled to 21x21, and the offset (22 - 21) / 2
        // rounds down to 0.
        painter.drawPixmap((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2, scaled);
        painter.end();
        return QIcon(canvas);
    }
    return {};
}

// Bars already loaded keep their images until their next SetSizes or LoadToolBar call.
void CCoolTBarWGX::SetImageLoader(ImageLoader loader) { Loader() = std::move(loader); }

CCoolTBarWGX::CCoolTBarWGX(QWidget* parent) : QToolBar(parent)
{
    setIconSize(m_imageSize);
}

CCoolTBarWGX::~CCoolTBarWGX() = default;

bool CCoolTBarWGX::LoadToolBar(unsigned resourceId, const std::vector<unsigned>& commands)
{
    // Checked before clear(), so an empty list leaves the present buttons in place.
    if (commands.empty())
        return false;
    clear();
    m_resourceId = resourceId;
    m_commands = commands;
    for (unsigned command : commands) {
        if (command == 0) {
            addSeparator();
            continue;
        }
        // The button's name and tip come from the command's string.
        const QString tip = CommandTip(int(command));
        QAction* action = addAction(tip.isEmpty() ? QString::number(command) : tip);
        action->setData(int(command));
        action->setToolTip(tip);
        action->setStatusTip(CommandPrompt(int(command)));
        // The sink is looked up when the button is used, so it may be set or replaced after
        // loading.
        connect(action, &QAction::triggered, this, [this, command] {
            if (m_sink)
                m_sink(int(command));
        });
    }
    // The sizes do not change here; the call gives the new buttons their images and fixed size.
    SetSizes(m_buttonSize, m_imageSize);
    return true;
}

void CCoolTBarWGX::SetSizes(QSize button, QSize image)
{
    m_buttonSize = button;
    m_imageSize = image;
    setIconSize(image);
    ReloadImages();
}

void CCoolTBarWGX::ReloadImages()
{
    for (QAction* action : actions()) {
        if (action->isSeparator())
            continue;
        if (Loader())
            action->setIcon(Loader()(action->data().toInt(), m_imageSize));
        // An action's widget need not be a tool button; the cast then gives null and the widget
        // keeps its own size.
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
            button->setFixedSize(m_buttonSize);
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
    }
}

QAction* CCoolTBarWGX::ActionOf(int command) const
{
    for (QAction* action : actions())
        if (!action->isSeparator() && action->data().toInt() == command)
            return action;
    return nullptr;
}

std::vector<int> CCoolTBarWGX::Commands() const
{
    // Read from the live actions rather than m_commands, so actions added or removed after loading
    // are reflected.
    std::vector<int> out;
    for (QAction* action : actions())
        out.push_back(action->isSeparator() ? 0 : action->data().toInt());
    return out;
}

unsigned CCoolTBarWGX::LargeImageId(unsigned resourceId)
{
    for (const auto& [small, large] : kLargeStrips)
        if (small == resourceId)
            return large;
    return 0;
}

bool CCoolTBarWGX::IsControlID(int c)
{
    static constexpr int kSingles[] = {4204, 4295, 4330, 4684, 4689, 4694, 4695, 4900, 4901, 4919, 5199,
                                       5238, 5506, 5512, 5513, 5524, 5525, 9982, 57643, 57644};
    if (std::find(std::begin(kSingles), std::end(kSingles), c) != std::end(kSingles))
        return true;
    // The ranges include both ends.
    return (c >= 5217 && c <= 5219) || (c >= 5535 && c <= 5540) || (c >= 6000 && c <= 6024)
           || (c >= 6027 && c <= 6036) || (c >= 8010 && c <= 8013);
}

bool CCoolTBarWGX::RestoreOriginalstate(bool largeIcons)
{
    if (m_resourceId == 0)
        return false;
    if (largeIcons) {
        // A bar without a large strip is not reloaded.
        if (LargeImageId(m_resourceId) != 0)
            SetSizes(kLargeButton, kLargeImage);
    } else {
        SetSizes(kSmallButton, kSmallImage);
    }
    update();
    return true;
}

QByteArray CCoolTBarWGX::Serialize() const
{
    QByteArray out;
    // The bar's own part: its resource and whether it is shown.
    PutU32(out, m_resourceId);
    // isVisibleTo ignores whether the parent itself is shown, so saving while the frame is hidden
    // still records the bar's own state.
    PutU32(out, isVisibleTo(parentWidget()) ? 1 : 0);
    PutU32(out, m_bAutoShow ? 1 : 0);
    PutU32(out, m_bManualShow ? 1 : 0);
    return out;
}

bool CCoolTBarWGX::Deserialize(const QByteArray& bytes)
{
    // The layout must match Serialize: four 32-bit values at offsets 0, 4, 8 and 12. The size is
    // tested first so that GetU32 stays within the data, and a refused state changes nothing.
    if (bytes.size() != 16 || GetU32(bytes, 0) != m_resourceId)
        return false;
    setVisible(GetU32(bytes, 4) != 0);
    m_bAutoShow = GetU32(bytes, 8) != 0;
    m_bManualShow = GetU32(bytes, 12) != 0;
    return true;
}

void CCoolTBarWGX::OnToolbarClose()
{
    // The command goes out before the flags are cleared, so its handler still sees their old
    // values.
    if (m_resourceId == 766 && m_sink)
        m_sink(4850);
    m_bManualShow = m_bManualShow2 = m_bManualShow3 = false;
}
