/*
 * Checks the action bar's rendered pixels. Each test gets a fresh window with a black background
 * and one bar, prepared by init and destroyed by cleanup. The test grabs single children of the
 * bar from the window through look and compares chosen pixels with fixed colours. near and
 * COMPARE_COLOUR allow small per-channel differences so antialiased edges still match.
 */
#include "TestMain.h"

#include "ActionBarTestSupport.h"

#include <QLabel>
#include <QToolButton>

#include <memory>

using testsupport::TestWindow;

namespace {

// The handle's fill. kButton is the button background, kWhite the icon strokes, and kGrey the
// options icon when disabled.
constexpr QRgb kHandle = qRgb(75, 81, 88);
constexpr QRgb kButton = qRgb(0x61, 0x68, 0x70);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kGrey = qRgb(0x80, 0x80, 0x80);

// Colours compared with a little room for antialiasing.
bool near(QRgb a, QRgb b, int tolerance = 12)
{
    // Every channel must be within tolerance. For example, rgb(97,104,112) against
    // rgb(100,110,120) differs by 3, 6 and 8, so it passes at the default of 12.
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString describe(QRgb c)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

} // namespace

// A failure prints both colours, for example "rgb(0, 0, 0) != rgb(97, 104, 112)", which shows how
// far off the pixel was.
#define COMPARE_COLOUR(actual, expected)                                                                          \
    QVERIFY2(near(actual, expected), qPrintable(describe(actual) + QStringLiteral(" != ") + describe(expected)))

class TestActionBarPixels : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void handleAndButtonColours();
    void fullScreenIconRows();
    void disabledOptionsIcon();

private:
    // What the user sees of one of the bar's children, as the window shows it.
    QImage look(QWidget *child);

    std::unique_ptr<TestWindow> mWindow;
    ActionBarWidget *mBar = nullptr;
};

void TestActionBarPixels::init()
{
    mWindow = std::make_unique<TestWindow>();
    mWindow->resize(800, 300);
    mWindow->setStyleSheet(QStringLiteral("QMainWindow { background: black; }"));
    mBar = new ActionBarWidget(mWindow.get());
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
    // Waiting for the final width means layout has settled before any pixel is read; 272 is 16 +
    // 32 × 8.
    QTRY_COMPARE(mBar->width(), 272);
}

void TestActionBarPixels::cleanup()
{
    // The bar is a child of the window, so it goes with it. mBar is cleared so no later test reads
    // a dangling pointer.
    mWindow.reset();
    mBar = nullptr;
}

QImage TestActionBarPixels::look(QWidget *child)
{
    // The grab comes from the window rather than the child, so it shows what the window actually
    // displays, including backgrounds painted behind the child. RGB32 makes pixel() directly
    // comparable with the qRgb constants.
    const QRect area(child->mapTo(mWindow.get(), QPoint(0, 0)), child->size());
    return mWindow->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

void TestActionBarPixels::handleAndButtonColours()
{
    const ActionBarForm &form = mBar->form();
    const QImage handle = look(form.leftSide);
    QCOMPARE(handle.size(), QSize(16, 32));
    COMPARE_COLOUR(handle.pixel(1, 1), kHandle);
    COMPARE_COLOUR(handle.pixel(14, 30), kHandle);
    // The grip's dots.
    COMPARE_COLOUR(handle.pixel(5, 10), kWhite);
    COMPARE_COLOUR(handle.pixel(10, 22), kWhite);

    for (QToolButton *button : {form.fullScreenButton, form.actionsButton, form.viewButton, form.optionsButton,
                                form.helpButton, form.pinButton, form.collapseButton}) {
        const QImage image = look(button);
        QCOMPARE(image.size(), QSize(32, 32));
        const QString name = button->objectName();
        QVERIFY2(near(image.pixel(1, 1), kButton), qPrintable(name + QLatin1Char(' ') + describe(image.pixel(1, 1))));
        QVERIFY2(near(image.pixel(30, 30), kButton), qPrintable(name));
        // Each icon draws in white somewhere near the middle.
        bool white = false;
        // Scans the central 20×20 square from 6 to 25 and stops at the first near-white pixel. The
        // wider tolerance of 20 admits antialiased strokes.
        for (int y = 6; y < 26 && !white; ++y)
            for (int x = 6; x < 26 && !white; ++x)
                white = near(image.pixel(x, y), kWhite, 20);
        QVERIFY2(white, qPrintable(name));
    }
}

void TestActionBarPixels::fullScreenIconRows()
{
    QToolButton *button = mBar->form().fullScreenButton;
    // Not full screen: outward corners; the top-left one runs along row 7.
    QImage image = look(button);
    COMPARE_COLOUR(image.pixel(10, 7), kWhite);
    COMPARE_COLOUR(image.pixel(10, 13), kButton);

    // Full screen: inward corners; the top-left one runs along row 13.
    mBar->setFullScreenMode(true);
    image = look(button);
    COMPARE_COLOUR(image.pixel(10, 7), kButton);
    COMPARE_COLOUR(image.pixel(10, 13), kWhite);

    // Switching back must restore the outward corners, so the mode change works in both
    // directions.
    mBar->setFullScreenMode(false);
    image = look(button);
    COMPARE_COLOUR(image.pixel(10, 7), kWhite);
}

void TestActionBarPixels::disabledOptionsIcon()
{
    QToolButton *options = mBar->form().optionsButton;
    // The gear's ring crosses (16, 10).
    COMPARE_COLOUR(look(options).pixel(16, 10), kWhite);
    // Disabling greys the icon's strokes but leaves the button background unchanged.
    mBar->setMainButtonsEnabled(false);
    const QImage disabled = look(options);
    COMPARE_COLOUR(disabled.pixel(16, 10), kGrey);
    COMPARE_COLOUR(disabled.pixel(1, 1), kButton);
    // Showing the multi-screen button while the buttons are disabled must not stop re-enabling
    // from restoring the white icon.
    mBar->displayMultiScreenButton(true);
    mBar->setMainButtonsEnabled(true);
    COMPARE_COLOUR(look(options).pixel(16, 10), kWhite);
}

OSPRAY_TEST_MAIN(TestActionBarPixels)
#include "tst_actionbarpixels.moc"
