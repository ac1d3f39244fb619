// The Plan Wheel in the running program: its drum, pointer and ticks, a drag that turns the plan
// in 3-degree steps (every pixel with Ctrl), the slow turning past its ends, the wrap at 180
// degrees, Escape, the right button and the double click, and a palette change.

#include "tests/plan/PlanRulerSupport.h"

#include "platform/IdleTask.h"
#include "platform/Messages.h"
#include "platform/StatusBar.h"
#include "platform/StringTable.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QApplication>

#include <cmath>
#include <numbers>

namespace vireon::test {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;

// Counts the Plan Wheel notifications delivered to the plan.
class CNotificationCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == static_cast<QEvent::Type>(GetCommandMessage())
            && static_cast<CMessageEvent*>(event)->wParam == ID_PLAN_WHEEL)
            ++m_nCount;
        return false;
    }
    int m_nCount = 0;
};

class PlanWheelEndToEndTest : public PlanRulerTest {
protected:
    CTurnCtrl& Wheel() { return Plan().m_wheel; }
    // Delivers the posted notifications and runs the plan's wheel step.
    void Settle()
    {
        QCoreApplication::processEvents();
        RunIdleTasks();
    }
    void Move(int x, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        SendMouseTo(&Wheel(), QEvent::MouseMove, {x, 8}, Qt::NoButton, Qt::LeftButton, keys);
        Settle();
    }
};

TEST_F(PlanWheelEndToEndTest, TheDrumTurnsThePlanInSnapStepsAndWraps)
{
    StartOnRoom();
    CTurnCtrl& wheel = Wheel();
    ASSERT_EQ(wheel.width(), 128);
    const int h = wheel.height();
    ASSERT_GT(h, 8);

    // At angle 0: the major tick at x 64, nothing at ±90 degrees, the red pointer under it.
    QImage image = GrabWidget(&wheel);
    KeepPicture(image, "plan-wheel.png");
    const QRgb text = wheel.palette().color(QPalette::ButtonText).rgb() | 0xFF000000u;
    EXPECT_EQ(image.pixel(64, 4), text);
    EXPECT_EQ(image.pixel(63, 4), text);
    EXPECT_EQ(image.pixel(64, h - 3), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(64, h / 2 + 2), 0xFFFF0000u);
    EXPECT_EQ(wheel.AngleToPosition(0), 64);
    EXPECT_EQ(wheel.AngleToPosition(90 * kDegree), 128);
    // The 30-degree ticks reach the same depth as the major one, the 6-degree ones less far.
    const int x30 = wheel.AngleToPosition(30 * kDegree);
    EXPECT_EQ(image.pixel(x30, 3), text);
    const int x6 = wheel.AngleToPosition(6 * kDegree);
    EXPECT_EQ(image.pixel(x6, 3), text);
    EXPECT_NE(image.pixel(x6, h - (h - 4) / 4 - 1), text);
    EXPECT_EQ(image.pixel(x30, h - (h - 4) / 4 - 1), text);
    EXPECT_EQ(wheel.toolTip(), LoadString(ID_PLAN_WHEEL));

    // Watched on the application, where posted commands are dispatched.
    CNotificationCounter counter;
    qApp->installEventFilter(&counter);

    // A slow drag without Ctrl: only 3-degree steps, one notification for each.
    SendMouseTo(&wheel, QEvent::MouseButtonPress, {64, 8}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(wheel.IsDragging());
    int steps = 0;
    double last = wheel.m_dAngle;
    for (int x = 65; x <= 100; ++x) {
        Move(x);
        if (wheel.m_dAngle != last) {
            ++steps;
            const double n = wheel.m_dAngle / (3 * kDegree);
            EXPECT_NEAR(n, std::round(n), 1e-9) << x;
            EXPECT_NEAR(std::fabs(wheel.m_dAngle - last), 3 * kDegree, 1e-9) << x;
            last = wheel.m_dAngle;
            EXPECT_DOUBLE_EQ(Plan().m_geometry.m_dAngle, wheel.m_dAngle);
        }
    }
    EXPECT_GT(steps, 5);
    EXPECT_EQ(counter.m_nCount, steps);
    SendMessage(Frame(), GetIdleUpdateMessage(), TRUE, 0);
    const QString angleText = StatusPane(ID_INDICATOR_ANGLE);
    EXPECT_TRUE(angleText.contains(QString::number(std::fabs(wheel.m_dAngle / kDegree), 'f', 2))) << angleText.toStdString();
    SendMouseTo(&wheel, QEvent::MouseButtonRelease, {100, 8}, Qt::LeftButton, Qt::NoButton);
    Settle();
    EXPECT_FALSE(wheel.IsDragging());
    EXPECT_EQ(counter.m_nCount, steps + 1);

    // With Ctrl every pixel turns it.
    counter.m_nCount = 0;
    SendMouseTo(&wheel, QEvent::MouseButtonPress, {64, 8}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    for (int x = 63; x >= 54; --x) {
        const double before = wheel.m_dAngle;
        Move(x, Qt::ControlModifier);
        EXPECT_NE(wheel.m_dAngle, before) << x;
    }
    EXPECT_EQ(counter.m_nCount, 10);

    // Past the left end the drum keeps turning, a third of the edge's rate; past 180 degrees
    // the angle wraps to −180, and however far the drag goes it stays within [−π, π).
    bool wrapped = false;
    double previous = wheel.m_dAngle;
    for (int x = -3; x >= -2400; x -= 6) {
        Move(x, Qt::ControlModifier);
        EXPECT_GE(wheel.m_dAngle, -kPi) << x;
        EXPECT_LT(wheel.m_dAngle, kPi) << x;
        if (previous > 2.5 && wheel.m_dAngle < -2.5)
            wrapped = true;
        previous = wheel.m_dAngle;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_GE(Plan().m_geometry.m_dAngle, -kPi);
    EXPECT_LT(Plan().m_geometry.m_dAngle, kPi);

    // Escape puts the drum back where the drag began and notifies.
    counter.m_nCount = 0;
    SendKeyTo(&wheel, QEvent::KeyPress, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(wheel.IsDragging());
    EXPECT_NEAR(wheel.m_dAngle, last, 1e-12);
    EXPECT_EQ(counter.m_nCount, 1);
    // So does the right button.
    SendMouseTo(&wheel, QEvent::MouseButtonPress, {64, 8}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    Move(30, Qt::ControlModifier);
    SendMouseTo(&wheel, QEvent::MouseButtonPress, {30, 8}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    Settle();
    EXPECT_NEAR(wheel.m_dAngle, last, 1e-12);
    EXPECT_NEAR(Plan().m_geometry.m_dAngle, last, 1e-12);

    // A double click sets 0 and notifies, even at 0.
    counter.m_nCount = 0;
    SendMouseTo(&wheel, QEvent::MouseButtonDblClick, {64, 8}, Qt::LeftButton, Qt::LeftButton);
    Settle();
    EXPECT_EQ(wheel.m_dAngle, 0.0);
    EXPECT_EQ(counter.m_nCount, 1);
    SendMouseTo(&wheel, QEvent::MouseButtonDblClick, {64, 8}, Qt::LeftButton, Qt::LeftButton);
    Settle();
    EXPECT_EQ(counter.m_nCount, 2);
    EXPECT_EQ(Plan().m_geometry.m_dAngle, 0.0);
    qApp->removeEventFilter(&counter);

    // A palette change recolours the drum's greys.
    QPalette palette = wheel.palette();
    palette.setColor(QPalette::Button, QColor(90, 150, 210));
    wheel.setPalette(palette);
    const QRgb light = qRgb(90, 150, 210);
    const QRgb dark = qRgb(60, 100, 140);
    bool sawLight = false;
    bool sawDark = false;
    for (const QBrush& brush : wheel.GetBrushes()) {
        const QImage tile = brush.textureImage();
        for (int y = 0; y < tile.height(); ++y)
            for (int x = 0; x < tile.width(); ++x) {
                const QRgb p = tile.pixel(x, y) | 0xFF000000u;
                EXPECT_TRUE(p == light || p == dark) << std::hex << p;
                sawLight = sawLight || p == light;
                sawDark = sawDark || p == dark;
            }
    }
    EXPECT_TRUE(sawLight);
    EXPECT_TRUE(sawDark);
    image = GrabWidget(&wheel);
    KeepPicture(image, "plan-wheel-recoloured.png");
    for (int x = 3; x < 30; ++x) {
        const QRgb p = image.pixel(x, h - 4);
        EXPECT_TRUE(p == light || p == dark || p == text) << x;
    }
    EXPECT_EQ(Finish(), 0);
}

TEST(PlanWheelGeometryTest, RadiusPositionsAndAngles)
{
    CTurnCtrl wheel(IDB_PLAN_WHEEL, 4, 3, 5, ID_PLAN_WHEEL);
    wheel.resize(128, 16);
    QResizeEvent resize(QSize(128, 16), QSize());
    QCoreApplication::sendEvent(&wheel, &resize);
    EXPECT_NEAR(wheel.GetRadius(), 64.19, 0.005);
    EXPECT_DOUBLE_EQ(wheel.m_dSnapStep, 3 * kDegree);
    EXPECT_EQ(wheel.AngleToPosition(0), 64);
    EXPECT_EQ(wheel.AngleToPosition(75 * kDegree), 126);
    EXPECT_EQ(wheel.AngleToPosition(-75 * kDegree), 2);
    const double r = wheel.GetRadius();
    const struct {
        int x;
        double angle;
    } inside[] = {{64, 0.0}, {0, std::asin(-64 / r)}, {128, std::asin(64 / r)}, {96, std::asin(32 / r)}};
    for (const auto& c : inside)
        EXPECT_NEAR(wheel.PositionToAngle(c.x), c.angle, 1e-12) << c.x;
    // Outside: a third of the edge's rate, by whole thirds of the distance.
    const double edgeRate = r * std::sin(15 * kDegree);
    EXPECT_NEAR(wheel.PositionToAngle(-9), std::asin(-64 / r) - 3 / edgeRate, 1e-12);
    EXPECT_NEAR(wheel.PositionToAngle(-2), std::asin(-64 / r), 1e-12);
    EXPECT_NEAR(wheel.PositionToAngle(140), std::asin(64 / r) + 4 / edgeRate, 1e-12);
    // Relative to the current angle.
    wheel.m_dAngle = 0.5;
    EXPECT_NEAR(wheel.PositionToAngle(64), 0.5, 1e-12);
    // Whole turns come off.
    const struct {
        double in;
        double out;
    } wraps[] = {{0, 0}, {kPi, -kPi}, {-kPi, -kPi}, {3 * kPi, -kPi}, {7 * kPi + 0.5, -kPi + 0.5}, {-5 * kPi - 0.25, kPi - 0.25}};
    for (const auto& w : wraps) {
        const double a = CTurnCtrl::WrapAngle(w.in);
        EXPECT_NEAR(a, w.out, 1e-9) << w.in;
        EXPECT_GE(a, -kPi);
        EXPECT_LT(a, kPi);
    }
}

} // namespace
} // namespace vireon::test
