// The property sheet's page protocol and the number, range, radio and list exchange helpers.
#include "platform/DataExchange.h"
#include "platform/PropertySheet.h"
#include "platform/SpinButton.h"
#include "platform/WndId.h"
#include "tests/support/LocaleGuard.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The radio buttons take consecutive ids from kRadio on, here 1010 to 1012, so the ids up to kList
// must leave room for them.
enum : UINT { kSheet = 7101, kPage = 7102, kEdit = 1001, kRadio = 1010, kList = 1020, kCombo = 1021, kSpin = 1030 };

// A page with an edit for a number in a range, three radio buttons, a list and a combo box;
// it records what the sheet asks of it.
class CNumberPage : public CPropertyPage {
public:
    CNumberPage(const QString& caption, bool bInteger) : CPropertyPage(kPage, caption), m_bInteger(bInteger) {}

    BOOL OnInitDialog() override
    {
        auto* layout = new QVBoxLayout(this);
        m_pEdit = new QLineEdit(this);
        SetDlgCtrlID(m_pEdit, kEdit);
        layout->addWidget(m_pEdit);
        for (int i = 0; i < 3; ++i) {
            auto* radio = new QRadioButton(QString::number(i), this);
            SetDlgCtrlID(radio, kRadio + static_cast<UINT>(i));
            layout->addWidget(radio);
        }
        auto* list = new QListWidget(this);
        list->addItems({QStringLiteral("a"), QStringLiteral("b")});
        SetDlgCtrlID(list, kList);
        auto* combo = new QComboBox(this);
        combo->addItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
        SetDlgCtrlID(combo, kCombo);
        layout->addWidget(list);
        layout->addWidget(combo);
        // Connected before the base class fills the controls, so a change signal caused by that
        // first fill would be counted.
        QObject::connect(m_pEdit, &QLineEdit::textChanged, this, [this] { ++m_nChangeSignals; });
        log.push_back("init");
        // Must come last: the base call copies the member values into the controls, which
        // therefore need to exist and have their ids by then.
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override
    {
        log.push_back("active");
        return TRUE;
    }
    BOOL OnApply() override
    {
        log.push_back("apply");
        return TRUE;
    }
    void OnReset() override { log.push_back("reset"); }
    // Reads the controls without telling the user about a failed check.
    BOOL QuietRead()
    {
        // TRUE selects the direction from the controls to the members.
        CDataExchange dx(this, TRUE);
        dx.m_bQuiet = TRUE;
        DoDataExchange(&dx);
        return !dx.HasFailed();
    }

    // The start values lie inside the ranges checked in DoDataExchange and differ from the first
    // list entries, so a transfer that did nothing would be noticed.
    int m_nValue = 5;
    double m_dValue = 2.5;
    int m_nRadio = 1;
    int m_nList = 1;
    int m_nCombo = 2;
    int m_nChangeSignals = 0;
    QLineEdit* m_pEdit = nullptr;
    std::vector<std::string> log;

protected:
    // One list of calls serves both directions, and pDX decides which way the values go. The range
    // check follows the transfer of its field, because it tests the member that has just been
    // read.
    void DoDataExchange(CDataExchange* pDX) override
    {
        if (m_bInteger) {
            DDX_Text(pDX, kEdit, m_nValue);
            DDV_MinMaxInt(pDX, m_nValue, 1, 16);
        } else {
            DDX_Text(pDX, kEdit, m_dValue);
            DDV_MinMaxDouble(pDX, m_dValue, 0.01, 100);
        }
        // The 3 is the number of buttons in the group; the member holds the position of the
        // checked one, counted from 0.
        DDX_Radio(pDX, kRadio, 3, m_nRadio);
        DDX_LBIndex(pDX, kList, m_nList);
        DDX_CBIndex(pDX, kCombo, m_nCombo);
    }

private:
    bool m_bInteger;
};

class CTwoPageSheet : public CPropertySheet {
public:
    CTwoPageSheet() : CPropertySheet(kSheet, QStringLiteral("Sheet")), first(QStringLiteral("First"), true), second(QStringLiteral("Second"), false)
    {
        // Delays the making of a page until it is first shown, which is what leaves the second
        // page's log empty in the tests.
        SetCreatePagesOnShow(true);
        AddPage(&first);
        AddPage(&second);
    }
    // The pages are members, so they are destroyed after this body but before the base class.
    // Releasing them here happens while they still exist.
    ~CTwoPageSheet() override { ReleasePages(); }
    CNumberPage first;
    CNumberPage second;
};

TEST(PropertySheetTest, PagesAreMadeWhenShownAndOnlyMadePagesAreAppliedOrReset)
{
    CScriptedDialogs dialogs;
    CScriptedPrompts prompts;
    for (UINT button : {IDOK, IDCANCEL}) {
        CTwoPageSheet sheet;
        // The callback runs inside DoModal in place of a user, so it sees the sheet open with its
        // first page already set up.
        dialogs.Expect(kSheet, [&](CDialog&) {
            EXPECT_EQ(sheet.first.log, (std::vector<std::string>{"init", "active"}));
            EXPECT_TRUE(sheet.second.log.empty());
            // The data went into the controls without a change signal.
            EXPECT_EQ(sheet.first.m_pEdit->text(), QStringLiteral("5"));
            EXPECT_EQ(sheet.first.m_nChangeSignals, 0);
            ClickDlgButton(sheet, button);
            return static_cast<int>(IDCANCEL);
        });
        sheet.DoModal();
        // The last entry shows which request reached the page. The page never shown gets neither,
        // so its log stays empty.
        EXPECT_EQ(sheet.first.log.back(), button == IDOK ? "apply" : "reset");
        EXPECT_TRUE(sheet.second.log.empty());
    }
}

TEST(PropertySheetTest, APageThatDoesNotValidateStaysOnATabChangeAndOnOk)
{
    CScriptedDialogs dialogs;
    CScriptedPrompts prompts;
    CTwoPageSheet sheet;
    dialogs.Expect(kSheet, [&](CDialog&) {
        // 17 is one above the upper limit, so leaving the page has to fail.
        SetDlgItemText(sheet.first, kEdit, QStringLiteral("17"));
        prompts.ExpectMessageBox(QStringLiteral("Please enter an integer between 1 and 16."), IDOK);
        sheet.GetTabControl()->setCurrentIndex(1);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_FALSE(sheet.second.IsCreated());
        // The tab change used up the first expectation. OK validates again and shows the message a
        // second time, so it needs its own entry.
        prompts.ExpectMessageBox(QStringLiteral("Please enter an integer between 1 and 16."), IDOK);
        ClickDlgButton(sheet, IDOK);
        EXPECT_FALSE(sheet.IsEnded());
        SetDlgItemText(sheet.first, kEdit, QStringLiteral("16"));
        // 16 is the limit itself and is accepted. The second page is made by this change and not
        // before, as its log then shows.
        EXPECT_TRUE(sheet.SetActivePage(1));
        EXPECT_EQ(sheet.second.log, (std::vector<std::string>{"init", "active"}));
        ClickDlgButton(sheet, IDOK);
        EXPECT_TRUE(sheet.IsEnded());
        return static_cast<int>(IDCANCEL);
    });
    sheet.DoModal();
    EXPECT_EQ(sheet.first.m_nValue, 16);
    EXPECT_EQ(sheet.first.log.back(), "apply");
    // By now both pages have been made, so one OK applies both, including the second page with its
    // untouched start value.
    EXPECT_EQ(sheet.second.log.back(), "apply");
}

// What a number text reads as: accepted with its value, or refused with the message shown.
struct NumberCase {
    const char* text;
    bool bInteger;
    bool bAccepted;
    // Compared only for accepted texts; a refused case leaves it at 0 and gives a message instead.
    double value;
    const char* message;
};

// Two stages can refuse a text, and the message tells which. "0" is a valid integer and fails only
// the range from 1 to 16, while "99999999999" does not fit an int and is refused as not being an
// integer. Outer blanks, a plus sign and an exponent are accepted; a decimal comma is not.
const NumberCase kNumberCases[] = {
    {"12", true, true, 12, nullptr},
    {" 3 ", true, true, 3, nullptr},
    {"+7", true, true, 7, nullptr},
    {"3.0", true, false, 0, "Please enter an integer."},
    {"", true, false, 0, "Please enter an integer."},
    {"99999999999", true, false, 0, "Please enter an integer."},
    {"0", true, false, 0, "Please enter an integer between 1 and 16."},
    {"-2", true, false, 0, "Please enter an integer between 1 and 16."},
    {"1.5", false, true, 1.5, nullptr},
    {"1e1", false, true, 10, nullptr},
    {"1,5", false, false, 0, "Please enter a number."},
    {"abc", false, false, 0, "Please enter a number."},
    {"0.005", false, false, 0, "Please enter a number between 0.01 and 100."},
    {"100.5", false, false, 0, "Please enter a number between 0.01 and 100."},
};

void RunNumberCases()
{
    for (const NumberCase& c : kNumberCases) {
        // A new page for each case keeps a value read earlier from passing for the result of this
        // one.
        CNumberPage page(QStringLiteral("P"), c.bInteger);
        page.OnInitDialog();
        // Set after the page is initialised, since that step writes the member's start value into
        // the edit.
        page.m_pEdit->setText(QString::fromLatin1(c.text));
        // Lives for one case only. A box in an accepted case fails the test, and so does a refused
        // case that shows none.
        CScriptedPrompts prompts;
        if (!c.bAccepted)
            prompts.ExpectMessageBox(QString::fromLatin1(c.message), IDOK);
        EXPECT_EQ(page.UpdateData(TRUE) != FALSE, c.bAccepted) << c.text;
        if (c.bAccepted) {
            if (c.bInteger)
                EXPECT_EQ(page.m_nValue, static_cast<int>(c.value)) << c.text;
            else
                EXPECT_EQ(page.m_dValue, c.value) << c.text;
        }
    }
}

TEST(DataExchangeTest, NumbersAreReadInTheCFormAndCheckedAgainstTheirRange)
{
    RunNumberCases();
}

TEST(DataExchangeTest, ACommaLocaleChangesNothing)
{
    vireon::test::CLocaleGuard locale(vireon::test::CLocaleGuard::CommaDecimalNames());
    // Which locales are installed depends on the machine, so their absence skips the test and does
    // not fail it.
    if (!locale.Active())
        GTEST_SKIP() << "no comma-decimal locale installed";
    RunNumberCases();
    CNumberPage page(QStringLiteral("P"), false);
    // Assigned before the page is initialised, because that is when the number is turned into
    // text. It must be written with a point although the C locale now uses a comma.
    page.m_dValue = 0.25;
    page.OnInitDialog();
    EXPECT_EQ(page.m_pEdit->text(), QStringLiteral("0.25"));
}

TEST(DataExchangeTest, AQuietReadShowsNoMessageAndRadiosListsAndCombosTravelBothWays)
{
    CNumberPage page(QStringLiteral("P"), true);
    page.OnInitDialog();
    // Position 1 in the members means the second entry: the radio button with id 1011 and row 1 of
    // the list.
    EXPECT_TRUE(qobject_cast<QRadioButton*>(page.GetDlgItem(kRadio + 1))->isChecked());
    EXPECT_EQ(qobject_cast<QListWidget*>(page.GetDlgItem(kList))->currentRow(), 1);
    EXPECT_EQ(qobject_cast<QComboBox*>(page.GetDlgItem(kCombo))->currentIndex(), 2);
    qobject_cast<QRadioButton*>(page.GetDlgItem(kRadio + 2))->setChecked(true);
    qobject_cast<QListWidget*>(page.GetDlgItem(kList))->setCurrentRow(0);
    qobject_cast<QComboBox*>(page.GetDlgItem(kCombo))->setCurrentIndex(0);
    // An empty edit is not an integer, so the read has to fail, but with the quiet flag it does so
    // without a box.
    page.m_pEdit->setText(QString());
    CScriptedPrompts prompts;  // expects nothing
    EXPECT_FALSE(page.QuietRead());
    EXPECT_EQ(prompts.Received().size(), 0u);
    page.m_pEdit->setText(QStringLiteral("4"));
    EXPECT_TRUE(page.QuietRead());
    EXPECT_EQ(page.m_nValue, 4);
    // The three selections made above have reached the members, each different from its start
    // value.
    EXPECT_EQ(page.m_nRadio, 2);
    EXPECT_EQ(page.m_nList, 0);
    EXPECT_EQ(page.m_nCombo, 0);
}

TEST(SpinButtonTest, ArrowsStepWithinTheRangeAndAValueAboveItStepsToItsEnd)
{
    QLineEdit edit;
    CSpinButtonCtrl spin(&edit);
    spin.SetRange(0, 200);
    struct Case {
        const char* text;
        int delta;
        const char* after;
    };
    // The result is held inside the range: 700 plus 1 goes to 200, not 701, and -5 minus 1 goes to
    // 0. Text that is not a number ends at 0 even when stepping up.
    for (const Case& c : {Case{"5", 1, "6"}, Case{"0", -1, "0"}, Case{"700", 1, "200"}, Case{"200", 1, "200"},
                          Case{"x", 1, "0"}, Case{"-5", -1, "0"}}) {
        edit.setText(QString::fromLatin1(c.text));
        spin.Step(c.delta);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.after)) << c.text;
    }
}

} // namespace
