/*
 * Builds the painter's toolbar and keeps what is typed in its two fields apart from the committed
 * values in m_strName and m_strCategory. SetImageInfo sets the committed strings and ShowValues
 * copies them to the widgets; typing changes only the widgets. When a field loses the focus,
 * eventFilter calls CleanItemName, which either stores the text or puts the committed value back.
 * Enter and Escape mainly work by moving the focus away, so they end in the same step. The widgets
 * exist only after Create.
 */
#include "painter/PainterBar.h"

#include "doc/ObjectGallery.h"
#include "platform/CmdUI.h"
#include "res/resource.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolBar>

#include <algorithm>

namespace {

// The category field: its list is filled from the gallery's tabs each time it opens.
class CCategoryCombo : public QComboBox {
public:
    CCategoryCombo(CPainterBar* pBar, QWidget* parent) : QComboBox(parent), m_pBar(pBar) {}
    void showPopup() override
    {
        // The refill has to come first, since the base class opens the list with the items it
        // holds at that moment.
        m_pBar->FillCategoryList();
        QComboBox::showPopup();
    }

private:
    CPainterBar* m_pBar;
};

} // namespace

PainterBarWidths SharePainterBarWidth(int nNameWidth, int nCategoryWidth, int nExtra)
{
    // With nothing to share out the widths stay as they are, even when uneven, so a bar that
    // already fits is not laid out again.
    if (nExtra == 0)
        return {nNameWidth, nCategoryWidth};
    const int total = nNameWidth + nCategoryWidth + nExtra;
    const int name = std::max(CPainterBar::kMinFieldWidth, total / 2);
    // The Category field takes the odd pixel: 100 + 100 + 61 gives a total of 261, split into 130
    // and 131. On a narrow bar the minimum wins over the total: 100 + 100 - 150 leaves 50, yet
    // both fields get 40.
    const int category = std::max(CPainterBar::kMinFieldWidth, total - total / 2);
    return {name, category};
}

CPainterBar::CPainterBar()
{
    setMinimumHeight(24);
}

BOOL CPainterBar::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    if (!CToolBar::Create(pParent, dwStyle, nID))
        return FALSE;
    static constexpr UINT kButtons[] = {ID_PAINT_NEW_PICTURE, ID_PAINT_NEW_TEXTURE, ID_PAINT_SAVE};
    SetButtons(kButtons, static_cast<int>(std::size(kButtons)));
    QToolBar* bar = GetToolBarCtrl();
    // This must run before the labels and fields are inserted, because insertWidget adds actions
    // of its own to the toolbar and only the buttons are to send commands.
    for (QAction* action : bar->actions())
        if (auto* owner = dynamic_cast<CCmdTarget*>(parentWidget()))
            ConnectCommandAction(action, owner, CMD_CODE_MENU);
    // Save is the third id in kButtons, so it is fetched by position before the inserts below
    // shift it. Everything is then inserted in front of it, which keeps it last and makes the
    // order of the calls the order from left to right.
    QAction* save = bar->actions().value(2);

    auto gap = [bar, save]() {
        auto* spacer = new QWidget(bar);
        spacer->setFixedWidth(8);
        bar->insertWidget(save, spacer);
    };
    gap();
    m_pStaticName = new QLabel(QStringLiteral("&Name"), bar);
    bar->insertWidget(save, m_pStaticName);
    m_pEditName = new QLineEdit(bar);
    m_pEditName->setObjectName(QStringLiteral("PainterName"));
    m_pEditName->setMaxLength(kNameLimit);
    m_pEditName->setFixedWidth(kFieldWidth);
    m_pEditName->setProperty("controlId", IDC_PAINTER_NAME);
    bar->insertWidget(save, m_pEditName);
    // The label's mnemonic, Alt+N, reaches the field only through this buddy link.
    m_pStaticName->setBuddy(m_pEditName);
    gap();
    m_pStaticCategory = new QLabel(QStringLiteral("C&ategory"), bar);
    bar->insertWidget(save, m_pStaticCategory);
    m_pComboCategory = new CCategoryCombo(this, bar);
    m_pComboCategory->setObjectName(QStringLiteral("PainterCategory"));
    m_pComboCategory->setEditable(true);
    // Without this, Enter would add the typed text to the list, which is meant to hold the
    // gallery's categories alone.
    m_pComboCategory->setInsertPolicy(QComboBox::NoInsert);
    m_pComboCategory->lineEdit()->setMaxLength(kCategoryLimit);
    m_pComboCategory->setFixedWidth(kFieldWidth);
    m_pComboCategory->setProperty("controlId", IDC_PAINTER_CATEGORY);
    bar->insertWidget(save, m_pComboCategory);
    m_pStaticCategory->setBuddy(m_pComboCategory);
    gap();

    m_pEditName->installEventFilter(this);
    m_pComboCategory->installEventFilter(this);
    // The combo box and its inner line edit are separate objects, so both are watched; eventFilter
    // treats either one as the Category field.
    m_pComboCategory->lineEdit()->installEventFilter(this);
    // SetImageInfo may have run before the widgets existed; the strings it stored are shown now.
    ShowValues();
    return TRUE;
}

void CPainterBar::ShowValues()
{
    if (m_pEditName == nullptr)
        return;
    m_pEditName->setText(m_strName);
    m_pComboCategory->setEditText(m_strCategory);
    m_pComboCategory->setEnabled(m_bHasCategory);
    m_pStaticCategory->setEnabled(m_bHasCategory);
}

void CPainterBar::SetImageInfo(const QString& name, const QString* pCategory, IObjectGallery* pGallery)
{
    m_strName = name;
    // A null pointer and an empty category differ: null disables the field, while an empty string
    // leaves it enabled and blank.
    m_bHasCategory = pCategory != nullptr ? TRUE : FALSE;
    m_strCategory = pCategory != nullptr ? *pCategory : QString();
    // The pointer is kept and used later, whenever the category list opens, so the gallery must
    // live until another one is set here.
    m_pGallery = pGallery;
    ShowValues();
}

BOOL CPainterBar::IsCleanItemName(const QString& text)
{
    // What a gallery refuses in a file or folder name, and what a scene file cannot carry.
    static const QString kRefused = QStringLiteral("\t\\/.,{}[]+'\"#:?*<>|");
    if (text.isEmpty())
        return FALSE;
    for (QChar c : text)
        if (kRefused.contains(c))
            return FALSE;
    return TRUE;
}

void CPainterBar::CleanItemName(BOOL bCategory)
{
    if (m_pEditName == nullptr)
        return;
    // In both branches the field is rewritten from the committed string. With "Wall" committed,
    // typing "a/b" is refused and the field shows "Wall" again; typing "Brick" replaces the
    // committed value.
    if (bCategory) {
        const QString text = m_pComboCategory->currentText();
        if (IsCleanItemName(text))
            m_strCategory = text;
        m_pComboCategory->setEditText(m_strCategory);
    } else {
        const QString text = m_pEditName->text();
        if (IsCleanItemName(text))
            m_strName = text;
        m_pEditName->setText(m_strName);
    }
}

void CPainterBar::OnOK()
{
    // Nothing is committed here directly: the field losing the focus raises FocusOut, and
    // eventFilter commits from there.
    if (QWidget* parent = parentWidget())
        parent->setFocus(Qt::OtherFocusReason);
}

void CPainterBar::OnCancel()
{
    // The focused field must be found before OnOK moves the focus. It is emptied because
    // CleanItemName refuses empty text: with "Wall" committed and "Walrus" typed, the field
    // becomes blank, loses the focus and returns to "Wall".
    QWidget* focus = QApplication::focusWidget();
    if (focus == m_pEditName)
        m_pEditName->clear();
    else if (focus == m_pComboCategory || focus == m_pComboCategory->lineEdit())
        m_pComboCategory->setEditText(QString());
    OnOK();
    // A field that kept the focus (no parent to take it) goes back to its committed value.
    CleanItemName(FALSE);
    CleanItemName(TRUE);
}

void CPainterBar::FillCategoryList()
{
    // Clearing and filling change the current item, and listeners must not take that for a user's
    // choice.
    m_pComboCategory->blockSignals(true);
    m_pComboCategory->clear();
    if (m_pGallery != nullptr && m_pGallery->ShowsCategories())
        m_pComboCategory->addItems(m_pGallery->GetCategories());
    // Filling an empty combo box can select its first item, so the selection is removed and the
    // committed category put back as the text.
    m_pComboCategory->setCurrentIndex(-1);
    m_pComboCategory->setEditText(m_strCategory);
    m_pComboCategory->blockSignals(false);
}

BOOL CPainterBar::FocusField(BOOL bCategory)
{
    QWidget* field = bCategory ? static_cast<QWidget*>(m_pComboCategory) : m_pEditName;
    // This also refuses a call before Create, and the Category field of an image that has no
    // category.
    if (field == nullptr || !field->isVisible() || !field->isEnabled())
        return FALSE;
    field->setFocus(Qt::ShortcutFocusReason);
    return TRUE;
}

bool CPainterBar::eventFilter(QObject* watched, QEvent* event)
{
    const bool isName = watched == m_pEditName;
    const bool isCategory =
        m_pComboCategory != nullptr && (watched == m_pComboCategory || watched == m_pComboCategory->lineEdit());
    if (isName || isCategory) {
        if (event->type() == QEvent::FocusOut) {
            // The combo box's popup takes the focus for a moment: that is no commit.
            auto* focus = static_cast<QFocusEvent*>(event);
            if (focus->reason() != Qt::PopupFocusReason)
                CleanItemName(isCategory ? TRUE : FALSE);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                OnOK();
                // Returning true keeps the key from the field itself. FocusOut, by contrast, goes
                // on to the base class so that the field still handles it.
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                OnCancel();
                return true;
            }
        }
    }
    return CToolBar::eventFilter(watched, event);
}

void CPainterBar::LayoutFields()
{
    if (m_pEditName == nullptr)
        return;
    QToolBar* bar = GetToolBarCtrl();
    // The size hint already includes the fields' present widths, so this is only the surplus,
    // negative when the bar is too narrow. A 500 pixel bar with a hint of 440 and fields of 100
    // gives 60, hence 130 each; the hint then grows to match and the next pass finds nothing to
    // share.
    const int extra = bar->width() - bar->sizeHint().width();
    const PainterBarWidths widths = SharePainterBarWidth(m_pEditName->width(), m_pComboCategory->width(), extra);
    if (widths.nName != m_pEditName->width())
        m_pEditName->setFixedWidth(widths.nName);
    if (widths.nCategory != m_pComboCategory->width())
        m_pComboCategory->setFixedWidth(widths.nCategory);
}

void CPainterBar::resizeEvent(QResizeEvent* event)
{
    CToolBar::resizeEvent(event);
    LayoutFields();
}

BOOL CPainterBar::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Installed handlers come first, and a TRUE from them ends the routing before the toolbar sees
    // the command.
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CToolBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
