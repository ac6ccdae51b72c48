/*
 * Drives the options dialog against the real user settings store. Each test writes the
 * Ospray/Encoding group through store, builds a dialog, calls loadSettings, works the form's
 * controls and reads the group back through storedKeys. The tests cover how stored values map onto
 * the two check boxes and two sliders, and how the 256-colour box greys the quality group. They
 * check that Escape writes and announces nothing, that Save writes only changed keys and announces
 * one change, the form's fixed texts and sizes, and how the action bar opens the dialog and passes
 * on its result.
 */
#include "TestMain.h"

#include "settings/Configuration.h"
#include "settings/OspraySettings.h"
#include "ui/actionbar/ActionBarWidget.h"
#include "ui/options/OptionsDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

using settings::Configuration;

namespace {

// Prefix of every encoding key; the trailing slash lets a bare key name be appended.
const QString kGroup = QStringLiteral("Ospray/Encoding/");

// The keys of the encoding group as the store holds them.
QVariantMap storedKeys()
{
    // Only valid values are kept, so a key missing from the store is also missing from the map;
    // the tests compare key sets and rely on this.
    const auto store = Configuration::openUserSettings();
    QVariantMap keys;
    for (const char *key : {"UseCopyRect", "Use256Colors", "ImageQualityLevel", "ImageCompLevel"}) {
        const QVariant value = store->value(kGroup + QLatin1String(key));
        if (value.isValid())
            keys.insert(QLatin1String(key), value);
    }
    return keys;
}

void store(const QVariantMap &keys)
{
    const auto settings = Configuration::openUserSettings();
    // The whole group is cleared first so keys left by an earlier test never reach the next one;
    // an empty map therefore leaves the group empty.
    settings->remove(QStringLiteral("Ospray/Encoding"));
    for (auto it = keys.begin(); it != keys.end(); ++it)
        settings->setValue(kGroup + it.key(), it.value());
    // Synced so that a store opened later by the dialog reads these values.
    settings->sync();
}

} // namespace

class TestOptionsDialog : public QObject
{
    Q_OBJECT
private slots:
    void storedValuesToControls_data();
    void storedValuesToControls();
    void use256ColoursGreysTheQualityGroup();
    void escapeWritesNothing();
    void saveWritesWhatChanged_data();
    void saveWritesWhatChanged();
    void formAndTexts();
    void barPassesTheResultOn_data();
    void barPassesTheResultOn();
};

void TestOptionsDialog::storedValuesToControls_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<bool>("use256");
    QTest::addColumn<bool>("copyRect");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("compression");
    // With nothing stored the controls show the defaults: 256 colours off, CopyRect on, quality 7,
    // compression 9.
    QTest::newRow("nothing stored") << QVariantMap() << false << true << 7 << 9;
    QTest::newRow("all stored") << QVariantMap{{"UseCopyRect", false}, {"Use256Colors", true},
                                               {"ImageQualityLevel", 3}, {"ImageCompLevel", 1}}
                                << true << false << 3 << 1;
    // The sliders run from 0 to 9, so 12 lands at 9 and -4 at 0; the boxes, which are not stored,
    // keep their defaults.
    QTest::newRow("out of range is clamped") << QVariantMap{{"ImageQualityLevel", 12}, {"ImageCompLevel", -4}}
                                             << false << true << 9 << 0;
}

void TestOptionsDialog::storedValuesToControls()
{
    QFETCH(QVariantMap, stored);
    QFETCH(bool, use256);
    QFETCH(bool, copyRect);
    QFETCH(int, quality);
    QFETCH(int, compression);
    store(stored);
    OptionsDialog dialog;
    dialog.loadSettings();
    const OptionsDialogForm &form = dialog.form();
    QCOMPARE(form.cbUse256Colors->isChecked(), use256);
    QCOMPARE(form.cbUseCopyRect->isChecked(), copyRect);
    QCOMPARE(form.sldImageQualityLevel->value(), quality);
    QCOMPARE(form.sldImageCompLevel->value(), compression);
    // A stored 256-colour choice greys the quality group from the start.
    QCOMPARE(form.gbImageQuality->isEnabled(), !use256);
}

void TestOptionsDialog::use256ColoursGreysTheQualityGroup()
{
    store({});
    OptionsDialog dialog;
    dialog.loadSettings();
    const OptionsDialogForm &form = dialog.form();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Clicks 5 px from the box's left edge at mid-height, so the toggle goes through a real mouse
    // event.
    QTest::mouseClick(form.cbUse256Colors, Qt::LeftButton, {}, QPoint(5, form.cbUse256Colors->height() / 2));
    QVERIFY(form.cbUse256Colors->isChecked());
    QVERIFY(!form.gbImageQuality->isEnabled());
    QVERIFY(!form.sldImageQualityLevel->isEnabled());
    // Only the quality group depends on the 256-colour box; the compression group stays enabled.
    QVERIFY(form.gbImageComp->isEnabled());
    form.cbUse256Colors->setChecked(false);
    QVERIFY(form.gbImageQuality->isEnabled());

    // The greyed slider's value is kept and saved.
    form.sldImageQualityLevel->setValue(4);
    form.cbUse256Colors->setChecked(true);
    form.buttonSave->click();
    // Saving with the box checked still writes the greyed slider's 4.
    QCOMPARE(storedKeys().value("ImageQualityLevel").toInt(), 4);
    QCOMPARE(storedKeys().value("Use256Colors").toBool(), true);
}

void TestOptionsDialog::escapeWritesNothing()
{
    const QVariantMap before{{"ImageQualityLevel", 5}};
    store(before);
    OptionsDialog dialog;
    dialog.loadSettings();
    // The spy is made after loadSettings, so only announcements from later actions count.
    QSignalSpy announced(&Configuration::instance(), &Configuration::sig_onConfigChanged);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.form().sldImageQualityLevel->setValue(1);
    dialog.form().cbUseCopyRect->setChecked(false);
    // Escape rejects the dialog; the changed slider and box must not reach the store.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    // The group still holds only the quality key at 5, with no key added.
    QCOMPARE(storedKeys(), before);
    QCOMPARE(announced.count(), 0);
}

// Stored values are given in forms the dialog never writes ("07", "1"), so a
// key that keeps its form was not written again.
void TestOptionsDialog::saveWritesWhatChanged_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("copyRect");
    QTest::addColumn<QVariantMap>("after");
    const QVariantMap all{
        {"UseCopyRect", "1"}, {"Use256Colors", "0"}, {"ImageQualityLevel", "07"}, {"ImageCompLevel", "09"}};
    // A rewrite would store "7" in place of "07", as the nothing-stored row shows, so reading "07"
    // back proves no write happened.
    QTest::newRow("unchanged writes nothing") << all << 7 << true << all;
    QVariantMap slider = all;
    // Only the changed slider comes back, in the dialog's own form "2"; the other keys keep their
    // stored forms.
    slider["ImageQualityLevel"] = "2";
    QTest::newRow("one slider") << all << 2 << true << slider;
    QVariantMap box = all;
    // A cleared box is written and read back as "false".
    box["UseCopyRect"] = "false";
    QTest::newRow("one check box") << all << 7 << false << box;
    // A missing key counts as false or 0 (the settings node's rule), so the
    // defaults that differ from that are written.
    QTest::newRow("nothing stored") << QVariantMap() << 7 << true
                                    << QVariantMap{{"UseCopyRect", "true"}, {"ImageQualityLevel", "7"},
                                                   {"ImageCompLevel", "9"}};
}

void TestOptionsDialog::saveWritesWhatChanged()
{
    QFETCH(QVariantMap, stored);
    QFETCH(int, quality);
    QFETCH(bool, copyRect);
    QFETCH(QVariantMap, after);
    store(stored);
    OptionsDialog dialog;
    dialog.loadSettings();
    QSignalSpy announced(&Configuration::instance(), &Configuration::sig_onConfigChanged);
    // Setting the slider and box to the values just loaded is no change, which the unchanged row
    // relies on.
    dialog.form().sldImageQualityLevel->setValue(quality);
    dialog.form().cbUseCopyRect->setChecked(copyRect);
    dialog.form().buttonSave->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(announced.count(), 1);
    // Each save gives exactly one announcement, even when nothing was written, and its argument
    // must equal this fixed flag value.
    QCOMPARE(announced.at(0).at(0).toULongLong(), qulonglong(0x8000));

    const QVariantMap keys = storedKeys();
    // The key sets are compared first, so an extra or missing key fails before the values are
    // compared as strings.
    QCOMPARE(keys.keys(), after.keys());
    for (auto it = after.begin(); it != after.end(); ++it)
        QCOMPARE(keys.value(it.key()).toString(), it.value().toString());
}

void TestOptionsDialog::formAndTexts()
{
    OptionsDialog dialog;
    const OptionsDialogForm &form = dialog.form();
    QCOMPARE(dialog.objectName(), QStringLiteral("OptionsDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
    QVERIFY(dialog.isModal());
    // The width may shrink from 729 to 629, while the height is fixed at 317.
    QCOMPARE(dialog.size(), QSize(729, 317));
    QCOMPARE(dialog.minimumSize(), QSize(629, 317));
    QCOMPARE(dialog.maximumSize(), QSize(729, 317));
    QCOMPARE(form.cbUse256Colors->text(), QStringLiteral("Use 256 Colors"));
    QCOMPARE(form.cbUse256Colors->toolTip(),
             QStringLiteral("<html><body><table><tr><td>Less traffic option (choose when screen colors are few)"
                            "</td></tr></table></body></html>"));
    QCOMPARE(form.cbUseCopyRect->text(), QStringLiteral("Use CopyRect Decoding"));
    QCOMPARE(form.cbUseCopyRect->toolTip(),
             QStringLiteral("<html><body><table><tr><td>Less traffic option (usually allow)</td></tr></table>"
                            "</body></html>"));
    QCOMPARE(form.gbImageQuality->title(), QStringLiteral("Picture Quality"));
    QCOMPARE(form.gbImageComp->title(), QStringLiteral("Compression Level"));
    QCOMPARE(form.label_3->text(), QStringLiteral("Poor"));
    QCOMPARE(form.label_4->text(), QStringLiteral("Best"));
    QCOMPARE(form.label->text(), QStringLiteral("Low"));
    QCOMPARE(form.label_2->text(), QStringLiteral("High"));
    QCOMPARE(form.label_5->text(), QStringLiteral("0"));
    QCOMPARE(form.label_6->text(), QStringLiteral("9"));
    QVERIFY(form.label_3->toolTip().contains(QStringLiteral("Better quality videos are bigger in size.")));
    QVERIFY(form.label->toolTip().startsWith(QStringLiteral("<html>\n<body>\n<ul style=\"margin-left: -32px;\">")));
    QVERIFY(form.label->toolTip().contains(QStringLiteral("Low compression reduces client CPU load but \n")));
    QCOMPARE(form.buttonSave->text(), QStringLiteral("Save"));
    // Both sliders have the range 0 to 9 with single steps; this range is what clamps the
    // out-of-range stored values above.
    for (QSlider *slider : {form.sldImageQualityLevel, form.sldImageCompLevel}) {
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 9);
        QCOMPARE(slider->pageStep(), 1);
        QCOMPARE(slider->orientation(), Qt::Horizontal);
    }
}

void TestOptionsDialog::barPassesTheResultOn_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<int>("result");
    // sigOptionFinished carries 1 after Save and 0 after a close, the values of QDialog::Accepted
    // and QDialog::Rejected.
    QTest::newRow("saved") << true << 1;
    QTest::newRow("closed") << false << 0;
}

void TestOptionsDialog::barPassesTheResultOn()
{
    QFETCH(bool, save);
    QFETCH(int, result);
    store({});
    QWidget window;
    auto *bar = new ActionBarWidget(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy finished(bar, &ActionBarWidget::sigOptionFinished);
    // Answers the dialog once it runs (inside the button's click).
    bool sawDialog = false;
    bool ownedByBar = false;
    // Polls every 5 ms because the dialog only becomes the active modal widget once its loop has
    // started; ticks before that return early.
    QTimer answer;
    answer.setInterval(5);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<OptionsDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before answering, so a later tick cannot act on another modal widget.
        answer.stop();
        sawDialog = true;
        // The parent is read while the dialog still exists; after closing it is gone from the bar,
        // as the findChild check below expects.
        ownedByBar = dialog->parent() == bar;
        if (save)
            dialog->form().buttonSave->click();
        else
            dialog->reject();
    });
    answer.start();
    // Returns only after the dialog has closed, so sawDialog and the spy are settled when they are
    // checked.
    bar->form().optionsButton->click();
    QVERIFY(sawDialog);
    QVERIFY(ownedByBar);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), result);
    QVERIFY(!bar->findChild<OptionsDialog *>());
    // Closing the dialog also leaves the bar with no menu open.
    QVERIFY(!bar->isMenuOpen());
}

OSPRAY_TEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
