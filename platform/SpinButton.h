#pragma once

#include "platform/WinTypes.h"

#include <QtWidgets/QWidget>

class QLineEdit;
class QToolButton;

// An up-down control beside its buddy edit: the arrows step the edit's whole number by one
// within the control's range (a value outside the range steps to its nearer end), while the
// edit itself accepts whatever is typed; the page's data exchange checks that.
class CSpinButtonCtrl : public QWidget {
public:
    explicit CSpinButtonCtrl(QLineEdit* pBuddy, QWidget* pParent = nullptr);

    void SetRange(int nLower, int nUpper);
    int GetLower() const { return m_nLower; }
    int GetUpper() const { return m_nUpper; }
    QLineEdit* GetBuddy() const { return m_pBuddy; }

    // One arrow step: +1 up, -1 down. The buddy's text changes as an edit of the user's.
    void Step(int nDelta);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QLineEdit* m_pBuddy;
    QToolButton* m_pUp;
    QToolButton* m_pDown;
    int m_nLower = 0;
    int m_nUpper = 100;
};
