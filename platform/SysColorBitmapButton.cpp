/*
 * Draws a button from up to four bitmaps that are recoloured to the palette when they are loaded.
 * AutoLoad finds or replaces a dialog control and derives the bitmap names from its text,
 * LoadBitmaps remembers the names and fills the images, and painting picks one image by state. A
 * palette change runs LoadBitmaps again with the remembered names, because the mapped images no
 * longer hold the original colours to map from.
 */
#include "platform/SysColorBitmapButton.h"

#include "platform/ResourceImage.h"
#include "platform/SysColor.h"
#include "platform/WndId.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLayout>

namespace {

// A named bitmap in the current button colours; false when the name has no picture.
bool LoadSysColorBitmap(const QString& name, QImage* pImage)
{
    QImage image = LoadBitmapResource(name);
    if (image.isNull())
        return false;
    // The output is written only on success, so a failed load leaves the caller's image as it was.
    MapSysColors(image);
    *pImage = std::move(image);
    return true;
}

// The layout under pWidget that holds pItem directly, null when none does.
QLayout* FindHoldingLayout(QLayout* pLayout, QWidget* pItem)
{
    // Items that are widgets or spacers answer null for layout(), so the recursion below ends here
    // for them.
    if (pLayout == nullptr)
        return nullptr;
    if (pLayout->indexOf(pItem) >= 0)
        return pLayout;
    for (int i = 0; i < pLayout->count(); ++i) {
        if (QLayout* inner = FindHoldingLayout(pLayout->itemAt(i)->layout(), pItem))
            return inner;
    }
    return nullptr;
}

} // namespace

CSysColorBitmapButton::CSysColorBitmapButton(QWidget* pParent) : QAbstractButton(pParent)
{
    setFocusPolicy(Qt::StrongFocus);
}

CSysColorBitmapButton::~CSysColorBitmapButton() = default;

BOOL CSysColorBitmapButton::LoadBitmaps(const QString& up, const QString& down, const QString& focus,
                                        const QString& disabled)
{
    // All images are dropped first, so a name that fails to load leaves its state empty instead of
    // showing the previous picture.
    m_bitmap = QImage();
    m_bitmapSel = QImage();
    m_bitmapFocus = QImage();
    m_bitmapDisabled = QImage();

    // The names are kept before anything is loaded, so even a failed load is tried again on the
    // next palette change.
    m_strUp = up;
    m_strDown = down;
    m_strFocus = focus;
    m_strDisabled = disabled;

    BOOL bResult = TRUE;
    if (!LoadSysColorBitmap(up, &m_bitmap)) {
        update();
        return FALSE;
    }
    if (!down.isEmpty() && !LoadSysColorBitmap(down, &m_bitmapSel))
        bResult = FALSE;
    if (!focus.isEmpty() && !LoadSysColorBitmap(focus, &m_bitmapFocus))
        bResult = FALSE;
    if (!disabled.isEmpty() && !LoadSysColorBitmap(disabled, &m_bitmapDisabled))
        bResult = FALSE;
    update();
    return bResult;
}

BOOL CSysColorBitmapButton::AutoLoad(UINT nID, QWidget* pParent)
{
    QWidget* control = GetDescendantWindow(pParent, nID);
    if (control == nullptr)
        return FALSE;

    QString name;
    if (control == this) {
        name = text();
    } else {
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            name = button->text();
        else
            name = control->windowTitle();
        // This button takes the control's place: same parent, place, layout slot, order and id.
        QWidget* holder = control->parentWidget();
        setParent(holder);
        setGeometry(control->geometry());
        // replaceWidget hands back the old layout item, which the caller owns and must delete. The
        // direct search is enough because the holding layout has already been found.
        if (QLayout* layout = FindHoldingLayout(holder != nullptr ? holder->layout() : nullptr, control))
            delete layout->replaceWidget(control, this, Qt::FindDirectChildrenOnly);
        if (holder != nullptr)
            QWidget::setTabOrder(control, this);
        setEnabled(control->isEnabled());
        // setParent hides a widget, so visibility is set again. isHidden is asked because a
        // control in a dialog not yet shown is not visible, though it was never hidden.
        setVisible(!control->isHidden());
        SetDlgCtrlID(this, nID);
        setText(name);
        control->hide();
        // The old control lives on until the event loop deletes it, so it gives up its id now and
        // a lookup of nID finds this button.
        SetDlgCtrlID(control, 0);
        control->deleteLater();
    }

    LoadBitmaps(name + QLatin1Char('U'), name + QLatin1Char('D'), name + QLatin1Char('F'), name + QLatin1Char('X'));
    // The control has already been replaced by now, so FALSE does not mean that the dialog is
    // unchanged.
    if (m_bitmap.isNull())
        return FALSE;
    SizeToContent();
    return TRUE;
}

void CSysColorBitmapButton::SizeToContent()
{
    if (!m_bitmap.isNull())
        setFixedSize(m_bitmap.size());
}

void CSysColorBitmapButton::OnSysColorChange()
{
    // The result is of no interest here: a state that had no bitmap stays without one.
    LoadBitmaps(m_strUp, m_strDown, m_strFocus, m_strDisabled);
}

const QImage& CSysColorBitmapButton::GetCurrentBitmap() const
{
    // Disabled goes before pressed and pressed before focus. A state without a picture falls
    // through to the next test, so a pressed button with only a focus bitmap shows that one while
    // it has the focus.
    if (!isEnabled() && !m_bitmapDisabled.isNull())
        return m_bitmapDisabled;
    if (isDown() && !m_bitmapSel.isNull())
        return m_bitmapSel;
    if (hasFocus() && !m_bitmapFocus.isNull())
        return m_bitmapFocus;
    return m_bitmap;
}

QSize CSysColorBitmapButton::sizeHint() const
{
    return m_bitmap.isNull() ? QSize(16, 16) : m_bitmap.size();
}

void CSysColorBitmapButton::paintEvent(QPaintEvent* /*pEvent*/)
{
    const QImage& bitmap = GetCurrentBitmap();
    if (bitmap.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, bitmap);
}

void CSysColorBitmapButton::changeEvent(QEvent* pEvent)
{
    QAbstractButton::changeEvent(pEvent);
    if (pEvent->type() == QEvent::PaletteChange || pEvent->type() == QEvent::ApplicationPaletteChange) {
        // Both events come for one change of the application's palette; the names are only
        // reloaded when there is something to load.
        if (!m_strUp.isEmpty())
            OnSysColorChange();
    }
}
