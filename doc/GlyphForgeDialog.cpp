/*
 * Turns a line of text and a font into a solid face set, shows it turning, and hands it over as
 * the child of a posit node. A change in a control ends in ApplyFontSettings, which restarts a
 * timer; the timer runs BuildTextMesh, and AttachBuilt puts the result under m_pObject and a clone
 * into CGlyphPreviewShared. RunPreview draws that clone on its own thread and posts repaints to
 * CGlyphPreview. OnOK builds any pending change and stores the settings, after which the caller
 * collects the node with TakeObject.
 */
#include "doc/GlyphForgeDialog.h"

#include "doc/ObjectGallery.h"
#include "model/Bounds.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/TextMesh.h"
#include "platform/DC.h"
#include "platform/DataExchange.h"
#include "platform/FontOutline.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"
#include "platform/WndId.h"
#include "platform/base/NumberText.h"
#include "platform/base/ThreadPriority.h"
#include "renderhost/FrameImage.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderKit.h"
#include "renderhost/RenderMesh.h"
#include "res/resource.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QFontDatabase>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {

const char kSection[] = "GlyphForge";

// The preview's size in pixels; fixed, so the preview thread knows it before the dialog shows.
constexpr int kPreviewWidth = 280;
constexpr int kPreviewHeight = 140;
// The preview draws at most this many frames a second.
constexpr auto kFramePeriod = std::chrono::microseconds(1000000 / 60);

// The colour number holds red in its lowest byte, then green, then blue: Maroon, 0x000080, is red
// 128 with no green or blue.
struct CNamedColor {
    const char* name;
    uint32_t colorref;
};
const CNamedColor kColors[] = {
    {"Black", 0x000000},   {"Maroon", 0x000080}, {"Green", 0x008000},  {"Olive", 0x008080},
    {"Navy", 0x800000},    {"Purple", 0x800080}, {"Teal", 0x808000},   {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},  {"Red", 0x0000FF},    {"Lime", 0x00FF00},   {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},    {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};

struct CScriptCharset {
    QFontDatabase::WritingSystem system;
    uint8_t charset;
};
// Each script and each character set occurs once, so the two lookups below are inverses of each
// other. A new row must keep that, as both return the first match.
const CScriptCharset kScripts[] = {
    {QFontDatabase::Latin, 0},
    {QFontDatabase::Greek, 161},
    {QFontDatabase::Hebrew, 177},
    {QFontDatabase::Arabic, 178},
    {QFontDatabase::Cyrillic, 204},
    {QFontDatabase::Thai, 222},
    {QFontDatabase::Japanese, 128},
    {QFontDatabase::Korean, 129},
    {QFontDatabase::SimplifiedChinese, 134},
    {QFontDatabase::TraditionalChinese, 136},
};

// Answers -1 for a character set outside the table. FillScripts then finds no such entry and shows
// the font's first script.
int SystemOfCharset(uint8_t charset)
{
    for (const CScriptCharset& entry : kScripts)
        if (entry.charset == charset)
            return entry.system;
    return -1;
}

// Answers -1 for a script outside the table, which tells OnScriptChanged to leave the stored
// character set alone.
int CharsetOfSystem(int system)
{
    for (const CScriptCharset& entry : kScripts)
        if (entry.system == system)
            return entry.charset;
    return -1;
}

// Unpacks from the lowest byte up, so 0x008080 becomes {128, 128, 0}. Bits above the third byte
// are dropped.
CColorRGB ToColorRGB(uint32_t colorref)
{
    return {static_cast<uint8_t>(colorref & 0xFF), static_cast<uint8_t>((colorref >> 8) & 0xFF),
            static_cast<uint8_t>((colorref >> 16) & 0xFF)};
}

QColor ToQColor(uint32_t colorref)
{
    return QColor(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
}

QIcon Swatch(uint32_t colorref)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(ToQColor(colorref));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // Qt draws a one-pixel outline one pixel larger than the size given, so 13 by 13 from the
    // corner runs along the outer pixels of the 14 by 14 square and keeps White visible on a white
    // list.
    painter.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
}

// A missing entry and an empty one both come back as no value. SaveSettings relies on this, since
// it writes an absent value as an empty string.
std::optional<std::string> ProfileValue(CWinApp* app, const char* key)
{
    const QString value = app->GetProfileString(kSection, key);
    if (value.isEmpty())
        return std::nullopt;
    return value.toStdString();
}

} // namespace

// What the user-interface thread and the preview thread share. The thread holds it by shared
// ownership, so a thread that outlives its dialog still finds it.
struct CGlyphPreviewShared {
    // The size and background are settled before the thread starts and only read afterwards, so
    // they need no lock.
    int width = kPreviewWidth;
    int height = kPreviewHeight;
    uint32_t background = 0;

    std::mutex lock;  // guards the fields down to pTarget
    std::unique_ptr<CFacesetNode> copy;  // the newest face set for the thread, or none
    // Kept apart from the pointer because a null copy has a meaning of its own: with this flag set
    // it tells the thread to draw nothing, and without it nothing has changed.
    bool bNewCopy = false;
    QImage image;  // the last frame drawn; only ever copied out, under the lock
    int nFrames = 0;
    // StopPreview clears this under the lock. The thread tests it and posts its repaint in one
    // locked stretch, so no repaint is posted once it has been cleared.
    QObject* pTarget = nullptr;  // the preview window asked to repaint, while it lives

    std::atomic<bool> quit{false};
    std::atomic<bool> dragging{false};
    // The two offsets are stored one after the other, so a frame may pair a new X with the
    // previous Y until the next frame reads them again.
    std::atomic<int> dragX{0};
    std::atomic<int> dragY{0};
    // Set when a repaint is posted and cleared when painting starts, so frames finished while the
    // window is busy do not pile up repaints in its queue.
    std::atomic<bool> paintPending{false};

    // Guards bEnded alone, so waiting for the thread's end does not hold up the lock it needs to
    // finish its last frame.
    std::mutex endLock;
    std::condition_variable ended;
    bool bEnded = false;
};

namespace {

// Moves the camera back far enough for the whole text, measured from its front at max.z. The width
// is scaled to the picture's shape: text 4 wide and 1 high in 280 by 140 pixels gives d = max(4 *
// 140 / 280, 1) = 2, and the camera stands at 2 / 0.4 * 1.2 = 6 in front. A face set without
// bounds leaves the camera where it was.
void PlaceCamera(CRenderContext& context, const CFacesetNode& faceset, int width, int height)
{
    CVector3 min, max;
    if (!GetFacesetBounds(&faceset, min, max, nullptr))
        return;
    const double d = std::max((max.x - min.x) * height / std::max(width, 1), max.y - min.y);
    CFrame camera = kIdentityFrame;
    camera.O = {0, 0, d / 0.4 * 1.2 + max.z};
    context.SetCamera(ToFrameF(camera));
}

// The preview thread: draws the face set it was handed, turning, until the quit flag is set.
void RunPreview(std::shared_ptr<CGlyphPreviewShared> shared)
{
    LowerCurrentThreadPriority(4);
    using Clock = std::chrono::steady_clock;
    // The context is made, used and released on this thread. If it cannot be made, the drawing is
    // skipped but the end is still signalled, so StopPreview does not wait for its full limit.
    std::unique_ptr<CRenderContext> context(
        CreateRenderContext(shared->width, shared->height, 0.4f, shared->background));
    if (context) {
        std::unique_ptr<CFacesetNode> faceset;
        std::unique_ptr<CRenderMesh> mesh;
        CFrame model = kIdentityFrame;
        bool bTimed = false;
        Clock::time_point previous;
        QImage back;
        while (!shared->quit.load()) {
            // Taken before drawing, so the sleep at the end fills only what is left of the frame's
            // time: after 6 ms of work about 10.7 ms of the 16.7 remain.
            const Clock::time_point start = Clock::now();
            context->BeginFrame();
            // Without a mesh the frame is still begun, ended and copied, which replaces the old
            // picture with plain background when the text yields no faces.
            if (mesh) {
                context->SetModelFrame(ToFrameF(model));
                mesh->Draw(*context);
                context->SetModelFrame(ToFrameF(kIdentityFrame));
            }
            context->EndFrame(0);
            // The copy from the context is made outside the lock into a buffer that only this
            // thread holds. When it fails, the last good frame stays in place.
            if (CopyFrameImage(*context, back)) {
                std::lock_guard lock(shared->lock);
                // A swap keeps the locked time short and returns the previous frame's picture for
                // the next copy to use. Readers take deep copies, so no one else shares its
                // pixels.
                std::swap(shared->image, back);
                ++shared->nFrames;
                // The target is tested first so that the pending flag is not set when there is
                // nobody to clear it. The call is queued because a widget may be updated only on
                // the user-interface thread, and Qt drops it if the widget is destroyed first.
                if (shared->pTarget != nullptr && !shared->paintPending.exchange(true))
                    QMetaObject::invokeMethod(
                        shared->pTarget, [target = shared->pTarget] { static_cast<QWidget*>(target)->update(); },
                        Qt::QueuedConnection);
            }

            // A new face set replaces the one drawn; the next frame does not turn.
            std::unique_ptr<CFacesetNode> next;
            bool bNext = false;
            {
                // Only the pointer changes hands under the lock. The mesh is built after its
                // release, so AttachBuilt is not kept waiting by that slower work.
                std::lock_guard lock(shared->lock);
                if (shared->bNewCopy) {
                    next = std::move(shared->copy);
                    shared->bNewCopy = false;
                    bNext = true;
                }
            }
            if (bNext) {
                // The old mesh goes before the face set it was made from. If the new set is null,
                // no mesh follows and the next frames are empty. The model keeps its angle, so
                // edited text goes on turning from where it was.
                mesh.reset();
                faceset = std::move(next);
                if (faceset) {
                    mesh.reset(context->GetKit().CreateMesh(*faceset));
                    PlaceCamera(*context, *faceset, shared->width, shared->height);
                }
                // The time since the last frame now includes making the mesh. Dropping the timing
                // for one pass keeps that delay from showing as a jump.
                bTimed = false;
            }

            const Clock::time_point now = Clock::now();
            if (shared->dragging.load()) {
                // The angles are worked out afresh from the whole offset since the press instead
                // of being added up. A drag of 100 pixels across and 50 down gives 1.0 about each
                // axis, and a press without movement shows the text face on.
                model = kIdentityFrame;
                model.RotateLocalY(shared->dragX.load() * 0.01);
                model.RotateLocalX(shared->dragY.load() * 0.02);
            } else if (bTimed) {
                // The turn follows elapsed time and not the number of frames: 16 ms adds 0.032. A
                // gap of more than 200 ms, as after a stall, adds nothing, so the text does not
                // leap.
                const double ms = std::chrono::duration<double, std::milli>(now - previous).count();
                if (ms <= 200.0)
                    model.RotateLocalY(ms * 0.002);
            }
            // Also updated during a drag, so that on release the turning resumes from the dragged
            // position without making up for the time the button was down.
            previous = now;
            bTimed = true;

            const Clock::time_point due = start + kFramePeriod;
            // The sleep lasts at most one frame period, so a quit request that arrives during it
            // is seen within about 17 ms.
            if (!shared->quit.load() && Clock::now() < due)
                std::this_thread::sleep_until(due);
        }
        // The mesh came from the context's kit, so it is released while the context still exists.
        mesh.reset();
        context.reset();
    }
    // Setting the flag under the lock means the waiter either finds it set or is already waiting
    // when the notice comes. Nothing after it touches the shared picture or the face sets.
    std::lock_guard lock(shared->endLock);
    shared->bEnded = true;
    shared->ended.notify_all();
}

} // namespace

// The preview: paints the preview thread's last frame inside a white bordered rectangle, and
// turns the text while the left button drags in it.
class CGlyphPreview : public QFrame {
public:
    explicit CGlyphPreview(QWidget* parent) : QFrame(parent)
    {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::white);
        setPalette(palette);
        // The frame takes one pixel on each side, so 282 by 142 leaves exactly the 280 by 140
        // pixels that the thread draws.
        setFixedSize(kPreviewWidth + 2, kPreviewHeight + 2);
    }

    // A null pointer detaches the preview: it then paints only its frame and background, and the
    // mouse handlers fall back to the base class.
    void SetShared(std::shared_ptr<CGlyphPreviewShared> shared) { m_pShared = std::move(shared); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        if (!m_pShared)
            return;
        // Cleared before the picture is copied, so a frame finished from here on posts a new
        // repaint. Clearing it afterwards could lose the repaint for a frame that arrived in
        // between.
        m_pShared->paintPending.store(false);
        QImage image;
        {
            // A copy of its own: the picture's pixels never go from one thread to the other
            // other than under the lock.
            std::lock_guard lock(m_pShared->lock);
            image = m_pShared->image.copy();
        }
        // There is no picture until the thread has finished its first frame.
        if (image.isNull())
            return;
        QPainter painter(this);
        painter.setClipRect(contentsRect());
        painter.drawImage(contentsRect().topLeft(), image);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_pShared)
            return QFrame::mousePressEvent(event);
        m_press = event->position().toPoint();
        // The offsets are zeroed before the drag flag is raised, so the thread does not turn the
        // text by what an earlier drag left behind.
        m_pShared->dragX.store(0);
        m_pShared->dragY.store(0);
        m_pShared->dragging.store(true);
        // With the mouse grabbed, moves and the release arrive even outside the small preview;
        // otherwise a release out there could leave the drag on.
        grabMouse();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pShared || !m_pShared->dragging.load())
            return QFrame::mouseMoveEvent(event);
        const QPoint offset = event->position().toPoint() - m_press;
        m_pShared->dragX.store(offset.x());
        m_pShared->dragY.store(offset.y());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_pShared || !m_pShared->dragging.load())
            return QFrame::mouseReleaseEvent(event);
        m_pShared->dragging.store(false);
        releaseMouse();
    }

private:
    std::shared_ptr<CGlyphPreviewShared> m_pShared;
    QPoint m_press;
};

BEGIN_COMMAND_TABLE(CGlyphForgeDialog, CDialog)
    ON_COMMAND(IDC_TEXT_TO_SCENE, OnDestination)
    ON_COMMAND(IDC_TEXT_TO_CLIPBOARD, OnDestination)
    ON_COMMAND(IDC_TEXT_TO_GALLERY, OnDestination)
END_COMMAND_TABLE()

// ---- settings ----------------------------------------------------------------------------

CGlyphForgeSettings& CGlyphForgeDialog::Settings()
{
    // One set for the whole run, so each opening starts from what the last OK stored. LoadSettings
    // and SaveSettings carry it to and from the profile.
    static CGlyphForgeSettings settings;
    return settings;
}

void CGlyphForgeDialog::LoadSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    CGlyphForgeProfileValues values;
    values.font = ProfileValue(app, "Font");
    values.color = ProfileValue(app, "Color");
    values.height = ProfileValue(app, "Height");
    values.width = ProfileValue(app, "Width");
    values.quality = ProfileValue(app, "Quality");
    values.insertTo = ProfileValue(app, "InsertTo");
    values.category = ProfileValue(app, "Category");
    values.text = ProfileValue(app, "Text");
    ApplyGlyphForgeProfile(values, Settings());
}

// Writes each key that LoadSettings reads, so the two lists must stay the same. Without an
// application object neither does anything.
void CGlyphForgeDialog::SaveSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    const CGlyphForgeProfileValues values = FormatGlyphForgeProfile(Settings());
    const auto write = [&](const char* key, const std::optional<std::string>& value) {
        app->WriteProfileString(kSection, key, QString::fromStdString(value.value_or(std::string())));
    };
    write("Font", values.font);
    write("Color", values.color);
    write("Height", values.height);
    write("Width", values.width);
    write("Quality", values.quality);
    write("InsertTo", values.insertTo);
    write("Category", values.category);
    write("Text", values.text);
}

// ---- construction ------------------------------------------------------------------------

CGlyphForgeDialog::CGlyphForgeDialog(QWidget* pParent)
    : CDialog(IDD_GLYPH_FORGE, pParent), m_pObject(std::make_unique<CPositNode>())
{
    const CGlyphForgeSettings& settings = Settings();
    m_font = settings.font;
    m_color = settings.color;
    m_dHeight = settings.height;
    m_dDepth = settings.depth;
    // Stored numbers may be out of range. They serve as an index into the quality list and as a
    // button id, so they are brought within 0 to 3 and 0 to 2 first.
    m_nQuality = std::clamp(settings.quality, 0, 3);
    m_nInsertTo = std::clamp(settings.insertTo, 0, 2);
    m_strCategory = QString::fromStdString(settings.category);
    m_strText = QString::fromStdString(settings.text);
    m_pObject->SetFrame(kIdentityFrame);
    m_pObject->SetSavedFrame(kIdentityFrame);

    setWindowTitle(QStringLiteral("Add Text"));
    // Starting a single-shot timer again restarts its delay, so a burst of typing leads to one
    // build after the last key.
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(kRebuildDelayMs);
    QObject::connect(&m_rebuildTimer, &QTimer::timeout, this, [this] { BuildTextMesh(); });

    // The font: family, style, colour and script.
    m_pFonts = new QListWidget(this);
    SetDlgCtrlID(m_pFonts, IDC_TEXT_FONT);
    m_pFonts->setMinimumWidth(180);
    m_pStyles = new QListWidget(this);
    SetDlgCtrlID(m_pStyles, IDC_TEXT_STYLE);
    m_pStyles->setMinimumWidth(120);
    m_pColors = new QComboBox(this);
    SetDlgCtrlID(m_pColors, IDC_TEXT_COLOR);
    m_pScripts = new QComboBox(this);
    SetDlgCtrlID(m_pScripts, IDC_TEXT_SCRIPT);

    auto* fontBox = new QGridLayout;
    auto* fontLabel = new QLabel(QStringLiteral("&Font:"), this);
    fontLabel->setBuddy(m_pFonts);
    auto* styleLabel = new QLabel(QStringLiteral("Font st&yle:"), this);
    styleLabel->setBuddy(m_pStyles);
    fontBox->addWidget(fontLabel, 0, 0);
    fontBox->addWidget(styleLabel, 0, 1);
    fontBox->addWidget(m_pFonts, 1, 0);
    fontBox->addWidget(m_pStyles, 1, 1);
    auto* colorLabel = new QLabel(QStringLiteral("&Color:"), this);
    colorLabel->setBuddy(m_pColors);
    auto* scriptLabel = new QLabel(QStringLiteral("Sc&ript:"), this);
    scriptLabel->setBuddy(m_pScripts);
    fontBox->addWidget(colorLabel, 2, 0);
    fontBox->addWidget(scriptLabel, 2, 1);
    fontBox->addWidget(m_pColors, 3, 0);
    fontBox->addWidget(m_pScripts, 3, 1);

    // The solid: height and depth with their arrow pairs, and quality.
    const auto makeNumber = [this](UINT nEdit, UINT nSpin, QLineEdit*& edit) {
        edit = new QLineEdit(this);
        SetDlgCtrlID(edit, nEdit);
        edit->setMaximumWidth(90);
        auto* spin = new QWidget(this);
        SetDlgCtrlID(spin, nSpin);
        spin->setFixedSize(16, 22);
        auto* arrows = new QVBoxLayout(spin);
        arrows->setContentsMargins(0, 0, 0, 0);
        arrows->setSpacing(0);
        for (const bool up : {true, false}) {
            auto* arrow = new QToolButton(spin);
            arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
            arrow->setObjectName(up ? QStringLiteral("up") : QStringLiteral("down"));
            // Holding an arrow repeats its click, and each repeat goes through OnStep.
            arrow->setAutoRepeat(true);
            arrow->setFixedSize(16, 11);
            // Without focus of its own, an arrow leaves the cursor in the edit, so pressing it
            // does not cause editingFinished ahead of the step.
            arrow->setFocusPolicy(Qt::NoFocus);
            QLineEdit* buddy = edit;
            QObject::connect(arrow, &QToolButton::clicked, this, [this, buddy, up] { OnStep(buddy, up); });
            arrows->addWidget(arrow);
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        row->addWidget(edit);
        row->addWidget(spin);
        row->addStretch();
        return row;
    };
    m_pQuality = new QComboBox(this);
    SetDlgCtrlID(m_pQuality, IDC_TEXT_QUALITY);
    auto* solid = new QGridLayout;
    solid->addLayout(makeNumber(IDC_TEXT_HEIGHT, IDC_TEXT_HEIGHT_SPIN, m_pHeight), 0, 1);
    solid->addLayout(makeNumber(IDC_TEXT_DEPTH, IDC_TEXT_DEPTH_SPIN, m_pDepth), 1, 1);
    solid->addWidget(m_pQuality, 2, 1);
    // This table copies the widget pointers, so it must come after the makeNumber calls that
    // create the height and depth edits.
    const struct {
        const char* text;
        QWidget* buddy;
    } solidLabels[] = {{"&Height:", m_pHeight}, {"&Depth:", m_pDepth}, {"&Quality:", m_pQuality}};
    for (int row = 0; row < 3; ++row) {
        auto* label = new QLabel(QString::fromLatin1(solidLabels[row].text), this);
        label->setBuddy(solidLabels[row].buddy);
        solid->addWidget(label, row, 0);
    }

    // Where the object goes.
    auto* destinationBox = new QGroupBox(QStringLiteral("Insert to"), this);
    auto* destinations = new QVBoxLayout(destinationBox);
    m_pDestinations = new QButtonGroup(this);
    const struct {
        UINT nID;
        const char* text;
    } choices[] = {{IDC_TEXT_TO_SCENE, "&Scene"}, {IDC_TEXT_TO_CLIPBOARD, "Clip&board"}, {IDC_TEXT_TO_GALLERY, "Object &Gallery"}};
    for (const auto& choice : choices) {
        auto* radio = new QRadioButton(QString::fromLatin1(choice.text), destinationBox);
        // The button's id is its distance from IDC_TEXT_TO_SCENE and serves directly as
        // m_nInsertTo. The three resource numbers must therefore keep the order of the kTextTo
        // values.
        m_pDestinations->addButton(radio, static_cast<int>(choice.nID - IDC_TEXT_TO_SCENE));
        BindButton(radio, choice.nID);
        destinations->addWidget(radio);
    }
    m_pCategory = new QComboBox(this);
    m_pCategory->setEditable(true);
    m_pCategory->setInsertPolicy(QComboBox::NoInsert);
    SetDlgCtrlID(m_pCategory, IDC_TEXT_CATEGORY);
    auto* categoryLabel = new QLabel(QStringLiteral("C&ategory:"), destinationBox);
    categoryLabel->setBuddy(m_pCategory);
    destinations->addWidget(categoryLabel);
    destinations->addWidget(m_pCategory);

    // The text, the preview and the counts.
    m_pText = new QLineEdit(this);
    SetDlgCtrlID(m_pText, IDC_TEXT_TEXT);
    auto* textLabel = new QLabel(QStringLiteral("&Text:"), this);
    textLabel->setBuddy(m_pText);
    m_pPreview = new CGlyphPreview(this);
    SetDlgCtrlID(m_pPreview, IDC_TEXT_PREVIEW);
    m_pCounts = new QLabel(this);
    SetDlgCtrlID(m_pCounts, IDC_TEXT_COUNTS);
    m_pCounts->setAlignment(Qt::AlignCenter);
    m_pCounts->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pCounts->setMinimumHeight(2 * fontMetrics().lineSpacing() + 6);

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    BindButton(ok, IDOK);
    BindButton(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), IDCANCEL);
    // There is no help content.
    buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole)->setEnabled(false);

    auto* left = new QVBoxLayout;
    left->addLayout(fontBox);
    auto* middle = new QHBoxLayout;
    middle->addLayout(solid);
    middle->addWidget(destinationBox);
    left->addLayout(middle);
    left->addWidget(textLabel);
    left->addWidget(m_pText);
    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(m_pPreview);
    previewRow->addWidget(m_pCounts, 1);
    left->addLayout(previewRow);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(buttons);

    // Changes that rebuild the text.
    QObject::connect(m_pFonts, &QListWidget::currentRowChanged, this, [this] { OnFontChanged(); });
    QObject::connect(m_pStyles, &QListWidget::currentRowChanged, this, [this] { OnStyleChanged(); });
    // Unlike a change of index, activated fires only for the user's own choice, so filling the
    // combo boxes from code does not reach these handlers.
    QObject::connect(m_pColors, &QComboBox::activated, this, [this] { OnColorChanged(); });
    QObject::connect(m_pScripts, &QComboBox::activated, this, [this] { OnScriptChanged(); });
    // The numbers are read when editing finishes, so that a half-typed value is not range-checked.
    // The text below is read at each change, and the timer absorbs the rapid calls.
    QObject::connect(m_pHeight, &QLineEdit::editingFinished, this, [this] { OnControlsChanged(); });
    QObject::connect(m_pDepth, &QLineEdit::editingFinished, this, [this] { OnControlsChanged(); });
    QObject::connect(m_pQuality, &QComboBox::activated, this, [this] { OnControlsChanged(); });
    QObject::connect(m_pText, &QLineEdit::textChanged, this, [this] { OnControlsChanged(); });
}

CGlyphForgeDialog::~CGlyphForgeDialog()
{
    // A std::thread that is still joinable when destroyed ends the program, so the preview is
    // stopped before the members go. After DoModal this finds nothing left to do.
    StopPreview();
    // The object's face set is deleted with it.
}

// ---- opening -----------------------------------------------------------------------------

BOOL CGlyphForgeDialog::OnInitDialog()
{
    // While this is set the change handlers return at once, so half-filled lists are not read back
    // into the members.
    m_bFilling = true;
    {
        const QSignalBlocker blockFonts(m_pFonts);
        QStringList families;
        for (const QString& family : QFontDatabase::families())
            if (QFontDatabase::isSmoothlyScalable(family) && !QFontDatabase::isPrivateFamily(family))
                families.push_back(family);
        families.sort(Qt::CaseInsensitive);
        families.removeDuplicates();
        m_pFonts->addItems(families);
        // The stored face, or the face the font system puts in its place.
        const QString face = QString::fromStdString(m_font.faceName);
        QList<QListWidgetItem*> found = m_pFonts->findItems(face, Qt::MatchFixedString);
        if (found.isEmpty())
            found = m_pFonts->findItems(QFontInfo(QFont(face)).family(), Qt::MatchFixedString);
        // With no match the first family is chosen. If there are no families at all nothing is
        // selected, and FillStyles, FillScripts and ReadCurrentFont each allow for that.
        if (!found.isEmpty())
            m_pFonts->setCurrentItem(found.front());
        else if (m_pFonts->count() > 0)
            m_pFonts->setCurrentRow(0);
    }
    {
        const QSignalBlocker blockColors(m_pColors);
        int current = -1;
        for (const CNamedColor& color : kColors) {
            m_pColors->addItem(Swatch(color.colorref), QString::fromLatin1(color.name), color.colorref);
            if (color.colorref == (m_color & 0xFFFFFF))
                current = m_pColors->count() - 1;
        }
        // A stored colour outside the table gets an entry of its own, because ApplyFontSettings
        // reads the colour back from this list and would otherwise replace it.
        if (current < 0) {
            m_pColors->addItem(Swatch(m_color), QStringLiteral("Custom"), m_color & 0xFFFFFF);
            current = m_pColors->count() - 1;
        }
        m_pColors->setCurrentIndex(current);
    }
    FillStyles();
    FillScripts();

    m_pText->setMaxLength(kMaxTextLength);
    {
        const QSignalBlocker blockQuality(m_pQuality);
        const QStringList qualities = LoadString(IDS_TEXT_QUALITIES).split(QLatin1Char('\n'));
        // At most four names are taken, to agree with the quality range of 0 to 3 set in the
        // constructor.
        for (qsizetype i = 0; i < qualities.size() && i < 4; ++i)
            m_pQuality->addItem(qualities[i]);
    }

    // The Objects gallery, when it shows its items.
    m_pGallery = GetObjectGallery();
    // Without an item list the gallery cannot be a destination: its button is disabled, and a
    // stored choice of it becomes the clipboard. A null m_pGallery marks this for the later
    // checks.
    if (m_pGallery == nullptr || !m_pGallery->HasItemList()) {
        m_pGallery = nullptr;
        if (QWidget* gallery = GetDlgItem(IDC_TEXT_TO_GALLERY))
            gallery->setEnabled(false);
        if (m_nInsertTo == kTextToGallery)
            m_nInsertTo = kTextToClipboard;
    } else {
        QStringList categories = m_pGallery->GetCategories();
        if (!categories.isEmpty()) {
            m_bCategories = true;
            categories.sort(Qt::CaseInsensitive);
            const QSignalBlocker blockCategory(m_pCategory);
            m_pCategory->addItems(categories);
            m_pCategory->lineEdit()->setMaxLength(kMaxCategoryLength);
        }
    }

    // Takes over the face and style actually selected above, which may differ from the stored ones
    // when that font is not installed.
    ReadCurrentFont();
    {
        const QSignalBlocker blockText(m_pText);
        // The base call carries the members into the controls, so it must follow the filling of
        // the lists, or the stored quality would have no entry to select.
        CDialog::OnInitDialog();
    }
    // Must be cleared before ApplyFontSettings, which does nothing while the dialog is filling and
    // would then not schedule the first build.
    m_bFilling = false;
    ApplyFontSettings();
    UpdateCategoryEnabling();
    m_pText->setFocus();
    StartPreview();
    // FALSE tells the dialog code that the focus has already been set, here to the text.
    return FALSE;
}

void CGlyphForgeDialog::FillStyles()
{
    // With signals blocked, the selection made here does not run OnStyleChanged; callers follow up
    // with ReadCurrentFont themselves.
    const QSignalBlocker block(m_pStyles);
    m_pStyles->clear();
    if (m_pFonts->currentItem() == nullptr)
        return;
    const QString family = m_pFonts->currentItem()->text();
    const QStringList styles = QFontDatabase::styles(family);
    m_pStyles->addItems(styles);
    // The style closest to the description's weight and slant.
    const int weight = m_font.lfWeight != 0 ? m_font.lfWeight : QFont::Normal;
    int best = -1;
    int bestScore = 0;
    // The lowest score wins. For an upright weight of 400, Regular scores 0 + 7, Bold at 700
    // scores 300 + 4, and Italic at 400 scores 10000 + 6, so slant counts before weight and the
    // length of the name mainly settles ties. Of equal scores the first is kept.
    for (qsizetype i = 0; i < styles.size(); ++i) {
        int score = std::abs(QFontDatabase::weight(family, styles[i]) - weight);
        if (QFontDatabase::italic(family, styles[i]) != (m_font.lfItalic != 0))
            score += 10000;
        // Prefer the plain forms of a weight over condensed or other widths.
        score += int(styles[i].size());
        if (best < 0 || score < bestScore) {
            best = int(i);
            bestScore = score;
        }
    }
    if (best >= 0)
        m_pStyles->setCurrentRow(best);
}

void CGlyphForgeDialog::FillScripts()
{
    const QSignalBlocker block(m_pScripts);
    m_pScripts->clear();
    if (m_pFonts->currentItem() == nullptr)
        return;
    for (QFontDatabase::WritingSystem system : QFontDatabase::writingSystems(m_pFonts->currentItem()->text()))
        if (system != QFontDatabase::Any)
            m_pScripts->addItem(QFontDatabase::writingSystemName(system), int(system));
    // This only shows the stored character set. If the font does not list it the first script
    // appears, yet m_font keeps its value until the user picks another.
    const int index = m_pScripts->findData(SystemOfCharset(m_font.lfCharSet));
    m_pScripts->setCurrentIndex(index >= 0 ? index : 0);
}

void CGlyphForgeDialog::ReadCurrentFont()
{
    if (QListWidgetItem* family = m_pFonts->currentItem()) {
        m_font.faceName = CutFaceName(family->text().toStdString());
        if (QListWidgetItem* style = m_pStyles->currentItem()) {
            const int weight = QFontDatabase::weight(family->text(), style->text());
            // Qt answers a negative weight for a style it does not know. It is stored as 0, which
            // FillStyles and GetTextFont both read as normal weight.
            m_font.lfWeight = weight > 0 ? weight : 0;
            m_font.lfItalic = QFontDatabase::italic(family->text(), style->text()) ? 1 : 0;
        }
    }
}

QFont CGlyphForgeDialog::GetTextFont() const
{
    QFont font(QString::fromStdString(m_font.faceName));
    // Qt accepts weights from 1 to 1000, so others are brought into that range after 0 has been
    // replaced by normal.
    font.setWeight(QFont::Weight(std::clamp(m_font.lfWeight != 0 ? m_font.lfWeight : int(QFont::Normal), 1, 1000)));
    font.setItalic(m_font.lfItalic != 0);
    return font;
}

// ---- changes -----------------------------------------------------------------------------

void CGlyphForgeDialog::ApplyFontSettings()
{
    if (m_bFilling)
        return;
    if (m_pColors->currentIndex() >= 0)
        m_color = m_pColors->currentData().toUInt();
    // By the Windows font convention a negative height means the height of the characters
    // themselves, without the extra line space.
    m_font.lfHeight = -TextQualityPixelSize(m_nQuality);
    m_rebuildTimer.start();
    // The counts describe the previous mesh, so they stay blank until the rebuild fills them in.
    m_pCounts->clear();
}

void CGlyphForgeDialog::OnFontChanged()
{
    if (m_bFilling)
        return;
    // The order matters: FillStyles looks for the weight and slant still held from the previous
    // family, so bold stays bold where it can, and ReadCurrentFont then records the style that was
    // found.
    FillStyles();
    FillScripts();
    ReadCurrentFont();
    ApplyFontSettings();
}

void CGlyphForgeDialog::OnStyleChanged()
{
    if (m_bFilling)
        return;
    ReadCurrentFont();
    ApplyFontSettings();
}

void CGlyphForgeDialog::OnColorChanged()
{
    ReadCurrentFont();
    ApplyFontSettings();
}

void CGlyphForgeDialog::OnScriptChanged()
{
    ReadCurrentFont();
    // A script of the table is stored as its character set; another keeps the stored one.
    if (m_pScripts->currentIndex() >= 0)
        if (const int charset = CharsetOfSystem(m_pScripts->currentData().toInt()); charset >= 0)
            m_font.lfCharSet = static_cast<uint8_t>(charset);
    ApplyFontSettings();
}

void CGlyphForgeDialog::OnControlsChanged()
{
    if (m_bFilling)
        return;
    // When a value is refused no build is scheduled here, so a mistyped number does not replace
    // the last good mesh.
    if (!UpdateData(TRUE))
        return;
    ApplyFontSettings();
}

void CGlyphForgeDialog::OnStep(QLineEdit* edit, bool up)
{
    const QString stepped = StepValue(edit->text(), up);
    if (stepped != edit->text())
        edit->setText(stepped);
    // Setting the text from code does not raise editingFinished, so the change has to be passed on
    // by hand.
    OnControlsChanged();
}

// Steps by 0.1 and holds the result within 0.1 to 100: 0.5 goes up to 0.6, 0.05 goes down to 0.1,
// and 500 becomes 100 either way. A value of zero or one that is not finite returns the text
// untouched. Six digits hide binary rounding, so 0.2 plus 0.1 reads 0.3.
QString CGlyphForgeDialog::StepValue(const QString& text, bool up)
{
    const QByteArray bytes = text.trimmed().toUtf8();
    double value = 0;
    ParseDouble(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), value);
    if (value == 0 || !std::isfinite(value))
        return text;
    value = std::clamp(value + (up ? 0.1 : -0.1), 0.1, 100.0);
    return QString::fromStdString(FormatG(value, 6));
}

void CGlyphForgeDialog::OnDestination()
{
    UpdateCategoryEnabling();
}

void CGlyphForgeDialog::UpdateCategoryEnabling()
{
    // Depends on the checked button, so when the dialog opens it is called only after the data
    // exchange has checked one.
    m_pCategory->setEnabled(m_pDestinations->checkedId() == kTextToGallery && m_pGallery != nullptr && m_bCategories);
}

void CGlyphForgeDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_TEXT_HEIGHT, m_dHeight);
    DDV_MinMaxDouble(pDX, m_dHeight, 0.01, 1000.0);
    DDX_Text(pDX, IDC_TEXT_DEPTH, m_dDepth);
    DDV_MinMaxDouble(pDX, m_dDepth, 0.001, 100.0);
    // After a refused number the remaining controls are not read, so the quality, destination,
    // category and text keep their earlier values.
    if (pDX->HasFailed())
        return;
    if (pDX->m_bSaveAndValidate) {
        // An empty list reports index -1, which becomes quality 0; in the same way no checked
        // button counts as the scene.
        m_nQuality = std::max(m_pQuality->currentIndex(), 0);
        m_nInsertTo = m_pDestinations->checkedId() < 0 ? kTextToScene : m_pDestinations->checkedId();
    } else {
        m_pQuality->setCurrentIndex(m_nQuality);
        if (QAbstractButton* button = m_pDestinations->button(m_nInsertTo))
            button->setChecked(true);
    }
    DDX_Text(pDX, IDC_TEXT_CATEGORY, m_strCategory);
    DDV_MaxChars(pDX, IDC_TEXT_TEXT, kMaxTextLength);
    DDX_Text(pDX, IDC_TEXT_TEXT, m_strText);
}

// ---- building ----------------------------------------------------------------------------

void CGlyphForgeDialog::BuildTextMesh()
{
    // OnOK may call this while the timer is still running; stopping it prevents a second build of
    // the same text.
    m_rebuildTimer.stop();
    CWaitCursor wait;
    const TextOutline outline = GetTextOutline(GetTextFont(), m_strText, m_nQuality);
    // The result can be null. Then the counts are cleared, and AttachBuilt still runs so that the
    // old mesh leaves both the object and the preview.
    std::unique_ptr<CFacesetNode> faceset = BuildTextFaceset(outline, m_dHeight, m_dDepth, ToColorRGB(m_color));
    if (faceset)
        m_pCounts->setText(QString::fromStdString(FormatTextMeshCounts(CountTextMesh(*faceset))));
    else
        m_pCounts->clear();
    ++m_nBuildCount;
    AttachBuilt(std::move(faceset));
}

void CGlyphForgeDialog::AttachBuilt(std::unique_ptr<CFacesetNode> faceset)
{
    // After TakeObject the node belongs to the caller, so a late result is dropped.
    if (!m_pObject)
        return;
    std::unique_ptr<CFacesetNode> copy;
    // The clone is made while this function still owns the original. The preview thread gets a
    // face set of its own and does not touch the nodes under m_pObject.
    if (faceset)
        copy.reset(static_cast<CFacesetNode*>(faceset->Clone().release()));
    {
        // The object is not live: nothing is recorded.
        std::lock_guard lock(m_pObject->GetLock());
        while (!m_pObject->GetChildren().IsEmpty()) {
            CSceneNode* old = m_pObject->GetChildren().GetHead();
            // Removing a child only unlinks it, so it is deleted by hand afterwards.
            RemoveChild(m_pObject.get(), old, false);
            delete old;
        }
        if (faceset)
            AddChild(m_pObject.get(), std::move(faceset));
    }
    if (m_pShared) {
        std::lock_guard lock(m_pShared->lock);
        // A copy the thread has not yet collected is replaced and freed here, so it skips straight
        // to the newest text. The flag is raised for a null copy too, which empties the preview.
        m_pShared->copy = std::move(copy);
        m_pShared->bNewCopy = true;
    }
}

// ---- the preview thread ------------------------------------------------------------------

void CGlyphForgeDialog::StartPreview()
{
    auto shared = std::make_shared<CGlyphPreviewShared>();
    shared->background = RgbToColorRef(palette().color(QPalette::Window).rgb());
    shared->pTarget = m_pPreview;
    // What was built before the thread started is its first face set.
    {
        std::lock_guard lock(m_pObject->GetLock());
        if (!m_pObject->GetChildren().IsEmpty())
            shared->copy.reset(static_cast<CFacesetNode*>(m_pObject->GetChildren().GetHead()->Clone().release()));
        shared->bNewCopy = shared->copy != nullptr;
    }
    // Set before the thread starts and taken back if it cannot be started. In that case the dialog
    // closes as if cancelled.
    m_pShared = shared;
    m_pPreview->SetShared(shared);
    try {
        m_thread = std::thread(RunPreview, shared);
    } catch (const std::system_error&) {
        m_pShared.reset();
        m_pPreview->SetShared(nullptr);
        EndDialog(IDCANCEL);
    }
}

void CGlyphForgeDialog::StopPreview()
{
    // The shared state exists just as long as a preview is running, so repeated calls from DoModal
    // and the destructor do nothing.
    if (!m_pShared)
        return;
    {
        std::lock_guard lock(m_pShared->lock);
        m_pShared->pTarget = nullptr;
    }
    m_pShared->quit.store(true);
    if (m_thread.joinable()) {
        std::unique_lock lock(m_pShared->endLock);
        // The condition is tested before waiting, so a thread that has already ended is not
        // missed. The time limit keeps a drawing call that hangs from holding the dialog open.
        const bool ended = m_pShared->ended.wait_for(lock, std::chrono::milliseconds(kStopWaitMs),
                                                     [&] { return m_pShared->bEnded; });
        lock.unlock();
        if (ended) {
            // The end flag is the last thing the thread sets, so this join has next to nothing to
            // wait for.
            m_thread.join();
        } else {
            // It holds only what it shares with us; it ends by itself.
            MessageBeep(0xFFFFFFFFu);
            m_thread.detach();
        }
    }
    m_pPreview->SetShared(nullptr);
    m_pShared.reset();
}

QImage CGlyphForgeDialog::GetPreviewImage() const
{
    if (!m_pShared)
        return QImage();
    std::lock_guard lock(m_pShared->lock);
    // A deep copy, because an ordinary QImage copy would share pixels with the picture the thread
    // is about to take back and draw into.
    return m_pShared->image.copy();
}

int CGlyphForgeDialog::GetPreviewFrameCount() const
{
    if (!m_pShared)
        return 0;
    std::lock_guard lock(m_pShared->lock);
    return m_pShared->nFrames;
}

// ---- closing -----------------------------------------------------------------------------

QString CGlyphForgeDialog::MakeObjectName(const QString& text)
{
    // Each of these characters becomes an underscore and the length stays the same: A/B: 1.5 turns
    // into A_B_ 1_5. The name serves as the gallery item's file name as well as the node's name.
    static const QString forbidden = QStringLiteral("\\/:?*<>|.,\"");
    QString name = text;
    for (QChar& c : name)
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    return name;
}

void CGlyphForgeDialog::OnOK()
{
    // Every check comes before anything is stored, and a failed one returns with the dialog still
    // open and the focus on the control to correct.
    if (!UpdateData(TRUE))
        return;
    if (m_strText.isEmpty()) {
        AfxMessageBox(IDS_OBJECT_NAME_EMPTY, MB_OK | MB_ICONEXCLAMATION);
        m_pText->setFocus();
        return;
    }
    const QString name = MakeObjectName(m_strText);
    if (m_nInsertTo == kTextToGallery) {
        if (m_pGallery == nullptr || (m_bCategories && m_strCategory.isEmpty())) {
            AfxMessageBox(IDS_OBJECT_NAME_EMPTY, MB_OK | MB_ICONEXCLAMATION);
            m_pCategory->setFocus();
            return;
        }
        const int result = m_pGallery->MakeItemPath(m_strObjectPath, name, QStringLiteral(".vcd"),
                                                    m_bCategories ? m_strCategory : QString(), IDS_OBJECT_EXISTS);
        if (result != 0) {
            // A refused path is not left behind. The result -2 sends the user to the category, any
            // other failure to the text that supplies the name.
            m_strObjectPath.clear();
            if (result == -2)
                m_pCategory->setFocus();
            else
                m_pText->setFocus();
            return;
        }
    }
    // A running timer means the last change is not built yet. Building now makes the object match
    // what the controls show.
    if (m_rebuildTimer.isActive())
        BuildTextMesh();
    const QByteArray bytes = name.toUtf8();
    m_pObject->SetName(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));

    // Stored only on OK, so Cancel leaves the next opening with the earlier values. Writing them
    // to the profile is left to SaveSettings.
    CGlyphForgeSettings& settings = Settings();
    settings.font = m_font;
    settings.color = m_color;
    settings.height = m_dHeight;
    settings.depth = m_dDepth;
    settings.quality = m_nQuality;
    settings.insertTo = m_nInsertTo;
    settings.category = m_strCategory.toStdString();
    settings.text = m_strText.toStdString();
    EndDialog(IDOK);
}

// Gives the node with its face set to the caller and leaves m_pObject null, so a second call
// returns null. It belongs after DoModal has returned IDOK, since later builds would have nowhere
// to go.
std::unique_ptr<CPositNode> CGlyphForgeDialog::TakeObject()
{
    return std::move(m_pObject);
}

int CGlyphForgeDialog::DoModal()
{
    const int result = CDialog::DoModal();
    // The dialog is closed: no rebuild and no preview from now on.
    m_rebuildTimer.stop();
    // The dialog object may live on while the caller takes the result, so the thread is stopped
    // here and not left to the destructor. From then on GetPreviewImage answers an empty image.
    StopPreview();
    return result;
}
