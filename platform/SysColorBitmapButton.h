#pragma once

#include "platform/WinTypes.h"

#include <QtGui/QImage>
#include <QtWidgets/QAbstractButton>

// A bitmap button whose pictures follow the desktop's colours: its four bitmaps (up, down while
// pressed, focus, disabled) are loaded by resource name with the button colours mapped to the
// current system colours (MapSysColors), and loaded again from the remembered names whenever
// the application's palette changes. A state without a bitmap shows the up bitmap.
class CSysColorBitmapButton : public QAbstractButton {
public:
    explicit CSysColorBitmapButton(QWidget* pParent = nullptr);
    ~CSysColorBitmapButton() override;

    // Loads the four bitmaps by name; every name but the first may be null or empty. FALSE when
    // the up bitmap is missing (nothing else is loaded then) or when another named one is
    // missing (the others are loaded regardless).
    BOOL LoadBitmaps(const QString& up, const QString& down = QString(), const QString& focus = QString(),
                     const QString& disabled = QString());

    // Takes over the control nID of pParent: its text n names the bitmaps n + "U", n + "D",
    // n + "F" and n + "X". When the control is another widget, this button takes its place (its
    // geometry, its place in the layout and its id) and the old one is deleted. FALSE when there
    // is no such control or no up bitmap; a missing down, focus or disabled bitmap is no failure.
    // On success the button is sized to its up bitmap.
    BOOL AutoLoad(UINT nID, QWidget* pParent);

    // Sizes the button to its up bitmap.
    void SizeToContent();

    // Loads the bitmaps again from the remembered names, in the current colours.
    void OnSysColorChange();

    // The picture this button draws now for its state (up, down, focus or disabled).
    const QImage& GetCurrentBitmap() const;

    const QImage& GetBitmap() const { return m_bitmap; }
    const QImage& GetBitmapSel() const { return m_bitmapSel; }
    const QImage& GetBitmapFocus() const { return m_bitmapFocus; }
    const QImage& GetBitmapDisabled() const { return m_bitmapDisabled; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    QImage m_bitmap;
    QImage m_bitmapSel;
    QImage m_bitmapFocus;
    QImage m_bitmapDisabled;

    QString m_strUp;
    QString m_strDown;
    QString m_strFocus;
    QString m_strDisabled;
};
