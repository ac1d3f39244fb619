/*
 * Turns arrow clicks, their auto-repeat and wheel turns into calls of Step, which reads the
 * buddy's text afresh, moves the number and writes it back. No value is kept here: the edit alone
 * holds it.
 */
#include "platform/SpinButton.h"

#include <QtGui/QWheelEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

CSpinButtonCtrl::CSpinButtonCtrl(QLineEdit* pBuddy, QWidget* pParent)
    : QWidget(pParent), m_pBuddy(pBuddy), m_pUp(new QToolButton(this)), m_pDown(new QToolButton(this))
{
    m_pUp->setArrowType(Qt::UpArrow);
    m_pDown->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_pUp, m_pDown}) {
        button->setAutoRepeat(true);
        // Clicking an arrow leaves the keyboard focus where it is.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(16, 11);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pUp);
    layout->addWidget(m_pDown);
    QObject::connect(m_pUp, &QToolButton::clicked, this, [this] { Step(1); });
    QObject::connect(m_pDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CSpinButtonCtrl::SetRange(int nLower, int nUpper)
{
    // Swapped limits are put in order, as std::clamp in Step requires.
    m_nLower = std::min(nLower, nUpper);
    m_nUpper = std::max(nLower, nUpper);
}

void CSpinButtonCtrl::Step(int nDelta)
{
    if (m_pBuddy == nullptr || !isEnabled())
        return;
    bool ok = false;
    const long long current = m_pBuddy->text().trimmed().toLongLong(&ok);
    // Text that is no number becomes the lower limit. With a range of 0 to 100, stepping 150 down
    // gives 149, then 100.
    long long next = ok ? current + nDelta : m_nLower;
    next = std::clamp<long long>(next, m_nLower, m_nUpper);
    const QString text = QString::number(next);
    if (text == m_pBuddy->text())
        return;
    m_pBuddy->setText(text);
    // setText clears the modified flag and emits no textEdited, so both are supplied by hand.
    m_pBuddy->setModified(true);
    emit m_pBuddy->textEdited(text);
}

void CSpinButtonCtrl::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta != 0)
        Step(delta > 0 ? 1 : -1);
    event->accept();
}
