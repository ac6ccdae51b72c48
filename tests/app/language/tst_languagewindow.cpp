// Every shipped language, chosen through the stored setting and loaded as
// start-up loads it: the real window, its status bar, the action bar's
// menus, the options dialog and the message boxes show, for each text, the
// translation that the language's compiled file holds.
#include "TestMain.h"

#include "ActionBarTestSupport.h"

#include "app/language/AppTranslator.h"
#include "app/language/LanguageTable.h"
#include "session/RfbHandler.h"
#include "settings/Configuration.h"
#include "settings/KvrLink.h"
#include "settings/ProductIdentity.h"
#include "settings/XmppOptions.h"
#include "ui/actionbar/ActionBarResources.h"
#include "ui/actionbar/ActionBarWidget.h"
#include "ui/actionbar/ActionItemTable.h"
#include "ui/actionbar/ActionsMenu.h"
#include "ui/actionbar/MultiScreenMenu.h"
#include "ui/actionbar/OptionsMenu.h"
#include "ui/actionbar/ViewMenu.h"
#include "ui/dialogs/DialogButton.h"
#include "ui/options/OptionsDialog.h"
#include "ui/window/ConnectionStateTable.h"
#include "ui/window/SkvViewerWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include <functional>

using SkvViewer::ConnectionState;

namespace {

// One text on screen and what it is translated from. `finish` turns the
// translation into what the code shows (a suffix, filled placeholders);
// without it the translation is shown as it is.
struct Shown
{
    // Names the text in failure messages, e.g. "checking" or "dialog title".
    QString where;
    // The translation context used to look the source up in the language's own file.
    const char *context;
    QByteArray source;
    // What the widget or function actually returned while that language was installed.
    QString text;
    std::function<QString(const QString &)> finish;
};

QString productName()
{
    return QLatin1String(ProductIdentity::kDisplayName);
}

} // namespace

class TestLanguageWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void everyTextShowsItsTranslation_data();
    void everyTextShowsItsTranslation();

private:
    void collectWindow(SkvViewerWindow &window, QList<Shown> &shown);
    void collectMenus(ActionBarWidget *bar, QList<Shown> &shown);
    void collectOptionsDialog(ActionBarWidget *bar, QList<Shown> &shown);
    void collectMessageBoxes(SkvViewerWindow &window, QList<Shown> &shown);
    void collectMonitorItems(QList<Shown> &shown);
};

void TestLanguageWindow::initTestCase()
{
    // Closing the window, the options dialog and the message boxes must not make the application
    // quit.
    qApp->setQuitOnLastWindowClosed(false);
}

void TestLanguageWindow::cleanup()
{
    // Only the user store is written by this test, so only that store is cleared between rows.
    QCoreApplication::removeTranslator(&app::AppTranslator::instance().translator);
    auto user = settings::Configuration::openUserSettings();
    user->clear();
    user->sync();
}

void TestLanguageWindow::everyTextShowsItsTranslation_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("suffix");
    for (const app::LanguageRow &row : app::LanguageTable::rows())
        QTest::newRow(row.suffix + 1) << row.id << QString::fromUtf8(row.suffix);
}

void TestLanguageWindow::everyTextShowsItsTranslation()
{
    QFETCH(int, language);
    QFETCH(QString, suffix);
    {
        auto store = settings::Configuration::openUserSettings();
        store->setValue(QStringLiteral("ProductLanguage"), language);
        store->sync();
    }
    app::AppTranslator &translator = app::AppTranslator::instance();
    // The id read back must equal the stored one, so every id in the table is accepted exactly as
    // stored.
    QVERIFY(app::loadTranslation(translator, QStringLiteral("Ospray")));
    QCOMPARE(translator.currentLanguage, language);

    // The language's own file, read apart from the installed translator.
    QTranslator catalog;
    // QTranslator::load also tries the name with ".qm", e.g. ":/translations/Ospray-en.qm", so
    // this is the same file the table check expects.
    QVERIFY(catalog.load(QStringLiteral(":/translations/Ospray") + suffix));

    QList<Shown> shown;
    {
        SkvViewerWindow window;
        collectWindow(window, shown);
        collectMenus(window.actionBar(), shown);
        collectOptionsDialog(window.actionBar(), shown);
        collectMessageBoxes(window, shown);
    }
    collectMonitorItems(shown);
    // The texts the session handler sends to the window, in its own context.
    for (const char *source : {"Access denied", "Establishing connection...", "Error: %1"})
        shown.append({QStringLiteral("handler"), "SkvViewer::RfbHandler", source, SkvViewer::RfbHandler::tr(source), {}});
    // Only entries that are buttons are checked; their untranslated text is the source in the
    // "DialogButton" context.
    for (const DialogButtonSet *set : {&DialogButtonSets::cancelSkipAllSkipRetry(), &DialogButtonSets::cancelProceed(),
                                       &DialogButtonSets::ok()}) {
        for (const DialogButton &button : set->buttons) {
            if (button.isButton())
                shown.append({QStringLiteral("dialog button"), "DialogButton", button.text.toLatin1(),
                              button.displayText(), {}});
        }
    }

    const bool english = suffix == QLatin1String("-en");
    int differing = 0;
    for (const Shown &item : qAsConst(shown)) {
        // An empty result means the file has no entry for this source. Even the English file must
        // hold every text.
        const QString translation = catalog.translate(item.context, item.source.constData());
        QVERIFY2(!translation.isEmpty(),
                 qPrintable(QStringLiteral("%1: \"%2\" has no translation").arg(item.where, item.source)));
        const auto finish = [&](const QString &text) { return item.finish ? item.finish(text) : text; };
        QVERIFY2(item.text == finish(translation),
                 qPrintable(QStringLiteral("%1 shows \"%2\" instead of \"%3\"")
                                .arg(item.where, item.text, finish(translation))));
        // Where the translation differs from the source, the shown text must differ from the
        // finished source too. Otherwise a widget stuck in English could pass by matching both.
        if (translation != QString::fromUtf8(item.source)) {
            QVERIFY2(item.text != finish(QString::fromUtf8(item.source)), qPrintable(item.where));
            ++differing;
        }
    }
    // A floor on the count, so a collector that silently finds nothing makes the test fail.
    QVERIFY(shown.size() > 60);
    // A language other than English changes nearly everything the user reads.
    if (!english)
        QVERIFY2(differing * 10 >= shown.size() * 8,
                 qPrintable(QStringLiteral("only %1 of %2 texts differ from English").arg(differing).arg(shown.size())));
}

void TestLanguageWindow::collectWindow(SkvViewerWindow &window, QList<Shown> &shown)
{
    const StatusBarLabels &bar = window.statusBarLabels();
    // Reads both labels at the moment of the call, so each call records the state the window is in
    // just then.
    const auto status = [&](const QString &where, const char *statusText, const char *typeText) {
        shown.append({where + QStringLiteral(" status"), "SkvViewerWindow", statusText, bar.status->text(), {}});
        shown.append({where + QStringLiteral(" type"), "SkvViewerWindow", typeText, bar.connectionType->text(), {}});
    };
    // Records what the form's status text shows at this moment.
    const auto message = [&](const QString &where, const char *source) {
        shown.append({where, "SkvViewerWindow", source, window.form().statusText->text(), {}});
    };

    shown.append({QStringLiteral("device caption"), "SkvViewerWindow", "Device: ", bar.deviceCaption->text(), {}});
    shown.append({QStringLiteral("status caption"), "SkvViewerWindow", "Status: ", bar.statusCaption->text(), {}});
    shown.append(
        {QStringLiteral("connection caption"), "SkvViewerWindow", "Connection: ", bar.connectionCaption->text(), {}});
    shown.append(
        {QStringLiteral("duration caption"), "SkvViewerWindow", "Session Duration: ", bar.durationCaption->text(), {}});
    shown.append({QStringLiteral("device name"), "SkvViewerWindow", "None", bar.deviceName->text(), {}});
    message(QStringLiteral("at start"), "Initializing");
    status(QStringLiteral("at start"), "Disconnected", "None");

    window.slotConnectionStateChanged(ConnectionState::Checking);
    message(QStringLiteral("checking"), "Checking device connection...");
    // With policy 2, the same Checking state shows "Waiting for approval..." instead of the
    // checking text.
    window.setPolicy(2);
    window.slotConnectionStateChanged(ConnectionState::Checking);
    message(QStringLiteral("approval"), "Waiting for approval...");
    window.slotConnectionStateChanged(ConnectionState::Connecting);
    message(QStringLiteral("connecting"), "Connecting to device...");
    status(QStringLiteral("connecting"), "Connecting", "None");
    window.slotConnectionStateChanged(ConnectionState::Connected_P2P);
    message(QStringLiteral("peer to peer"), "Connected in Peer-to-Peer mode");
    status(QStringLiteral("peer to peer"), "Connected", "P2P");
    window.slotConnectionStateChanged(ConnectionState::Connected_Relay);
    message(QStringLiteral("relayed"), "Connected in Relay mode");
    status(QStringLiteral("relayed"), "Connected", "Relay");
    // States without a reconnection, so that nothing starts behind the test.
    window.slotConnectionStateChanged(ConnectionState::Error_Auth);
    message(QStringLiteral("authentication"), "Authentication failed");
    status(QStringLiteral("authentication"), "Disconnected", "None");
    window.slotConnectionStateChanged(ConnectionState::Error_Deny);
    message(QStringLiteral("denied"), "Access deny");

    // The states that reconnect, through the table the window reads.
    const std::pair<ConnectionState, const char *> reconnecting[] = {
        {ConnectionState::Error, "Connection error"},
        {ConnectionState::Error_Skv, "Skv connection error"},
        {ConnectionState::Error_Busy, "Target busy"},
        {ConnectionState::Error_XmppAgentServiceUnavailable, "Agent not connected to Xmpp"},
        {ConnectionState::Error_UnexpectedResponse, "Unexpected server error message"},
    };
    // These states are read from ConnectionStateTable::row, not applied to the window, so no
    // reconnection starts.
    for (const auto &state : reconnecting)
        shown.append({QStringLiteral("state %1").arg(int(state.first)), "SkvViewerWindow", state.second,
                      ConnectionStateTable::row(state.first, 0).text, {}});
    shown.append({QStringLiteral("TCP type"), "SkvViewerWindow", "TCP",
                  ConnectionStateTable::connectionTypeText(TcpConnection, QString()), {}});
}

void TestLanguageWindow::collectMenus(ActionBarWidget *bar, QList<Shown> &shown)
{
    const QString suffix = QLatin1String(ActionBarResources::MenuItemSuffix);
    // Every item a menu makes from its rows; the monitor menu has no display items yet.
    const auto rowsOf = [](ActionItemTable::Menu which) {
        int count = 0;
        for (const ActionItemTable::Row &row : ActionItemTable::rows())
            count += row.menu == which && row.placement != ActionItemTable::Placement::PerDisplay;
        return count;
    };
    using M = ActionItemTable::Menu;
    const std::pair<QMenu *, int> menus[] = {{bar->actionsMenu(), rowsOf(M::Actions)},
                                             {bar->viewMenu(), rowsOf(M::View)},
                                             {bar->multiScreenMenu(), rowsOf(M::MultiScreen)},
                                             {bar->optionsMenu(), rowsOf(M::Options)}};
    for (const auto &menu : menus) {
        // The menu's class name is its translation context, so each menu's texts are looked up
        // under its own class.
        const char *context = menu.first->metaObject()->className();
        int items = 0;
        // Children, not the menu's list: the actions menu also holds an item it does not show.
        for (QAction *item : menu.first->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Separators and items without icon text have no label to check.
            if (item->isSeparator() || item->iconText().isEmpty())
                continue;
            ++items;
            // The icon text keeps the untranslated label.
            const QByteArray label = item->iconText().toLatin1();
            // Checkable items show the translation plus the menu suffix; the record-screen item is
            // the one checkable item shown without it.
            const bool suffixed = item->isCheckable() && label != ActionBarResources::LabelRecordScreen;
            shown.append({QStringLiteral("%1 item %2").arg(QLatin1String(context), item->iconText()), context, label,
                          item->text(), [=](const QString &text) { return suffixed ? text + suffix : text; }});
        }
        // Every row of the menu must have made exactly one labelled item.
        QCOMPARE(items, menu.second);
    }
}

void TestLanguageWindow::collectOptionsDialog(ActionBarWidget *bar, QList<Shown> &shown)
{
    // The bar's options button runs the dialog modally; it is read and
    // closed from inside its own event loop.
    bool seen = false;
    // Polls every 10 ms, since click() below does not return until the dialog closes.
    QTimer poll;
    poll.setInterval(10);
    QElapsedTimer waited;
    waited.start();
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<OptionsDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            // If no options dialog shows within 10 s, any open dialog is rejected so click()
            // returns. The test then fails at QVERIFY(seen) instead of hanging.
            if (waited.elapsed() > 10000) {
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (auto *other = qobject_cast<QDialog *>(widget))
                        other->reject();
                }
            }
            return;
        }
        // Stopped first so the dialog is read only once.
        poll.stop();
        seen = true;
        const OptionsDialogForm &form = dialog->form();
        const auto add = [&](const char *where, const char *source, const QString &text) {
            shown.append({QLatin1String(where), "OptionsDialog", source, text, {}});
        };
        add("dialog title", "Options", dialog->windowTitle());
        add("256 colours", "Use 256 Colors", form.cbUse256Colors->text());
        add("256 colours tip",
            "<html><body><table><tr><td>Less traffic option (choose when screen colors are few)</td></tr></table>"
            "</body></html>",
            form.cbUse256Colors->toolTip());
        add("CopyRect", "Use CopyRect Decoding", form.cbUseCopyRect->text());
        add("CopyRect tip",
            "<html><body><table><tr><td>Less traffic option (usually allow)</td></tr></table></body></html>",
            form.cbUseCopyRect->toolTip());
        add("quality group", "Picture Quality", form.gbImageQuality->title());
        add("quality low end", "Poor", form.label_3->text());
        add("quality tip",
            "<html><body><table><tr><td>Better quality videos are bigger in size. It takes more time and internet "
            "traffic to upload/download them.</td></tr></table></body></html>",
            form.label_3->toolTip());
        add("quality high end", "Best", form.label_4->text());
        add("compression group", "Compression Level", form.gbImageComp->title());
        add("compression low end", "Low", form.label->text());
        add("compression tip",
            "<html>\n<body>\n<ul style=\"margin-left: -32px;\">\n<li>\n<p>\nLow compression reduces client CPU load "
            "but \nincreases upload/download time and internet traffic.\n</p>\n</li>\n<li>\n<p>\nHigh compression "
            "increases client CPU load but\nreduces upload/download time and internet traffic.\n</p>\n</li>\n</ul>\n"
            "</body>\n</html>",
            form.label->toolTip());
        add("compression high end", "High", form.label_2->text());
        add("save", "Save", form.buttonSave->text());
        // Rejecting ends the modal loop, so click() returns.
        dialog->reject();
    });
    poll.start();
    // Set up before the click because the signal comes while click() is still running.
    QSignalSpy finished(bar, &ActionBarWidget::sigOptionFinished);
    bar->form().optionsButton->click();
    poll.stop();
    QVERIFY(seen);
    // The bar reports the dialog's end exactly once.
    QCOMPARE(finished.count(), 1);
}

void TestLanguageWindow::collectMessageBoxes(SkvViewerWindow &window, QList<Shown> &shown)
{
    // Each answer code the slot gets, paired with the message its box must show.
    const std::pair<int, const char *> answers[] = {
        {1, "Curtain mode is currently not available. Please try again later"},
        {-2, "Curtain mode is not available due to security policies"},
        {-3, "Curtain mode is not supported by the device"},
        {-1, "An error occurred while activating the curtain mode"},
    };
    for (const auto &answer : answers) {
        // A private slot: the handler's answer arrives through a connection.
        QVERIFY(QMetaObject::invokeMethod(&window, "slotCurtainModeChanged", Q_ARG(bool, true),
                                          Q_ARG(int, answer.first)));
        QMessageBox *box = nullptr;
        // Waits up to 5 s for a visible box; if more than one is visible, the last one found is
        // kept.
        QVERIFY(QTest::qWaitFor([&] {
            for (QMessageBox *candidate : window.findChildren<QMessageBox *>()) {
                if (candidate->isVisible())
                    box = candidate;
            }
            return box != nullptr;
        }, 5000));
        shown.append({QStringLiteral("curtain answer %1").arg(answer.first), "SkvViewerWindow", answer.second,
                      box->text(), {}});
        // Closing hides the box, so the next search finds only the newly shown one.
        box->close();
    }

    window.slotHttpNewVersionDedected(true);
    shown.append({QStringLiteral("new version"), "SkvViewerWindow",
                  "A new version of %1 is available. In Orvodesk go to Device List, select your<br/> computer and use "
                  "the Takeover button to download and install the updated %2 version.",
                  window.form().statusText->text(), [](const QString &text) {
                      // Fills both placeholders with the product name and turns "<br/>" into a
                      // line break, as the status label shows it.
                      return QString(text).arg(productName(), productName()).replace(QLatin1String("<br/>"),
                                                                                     QLatin1String("\n"));
                  }});

    KvrLink link;
    link.link = QStringLiteral("kvr://x");
    link.valid = link.parse(link.link);
    // The link must fail to parse so that setConnectionData shows the invalid-link message.
    QVERIFY(!link.valid);
    window.setConnectionData(link, settings::XmppOptions());
    shown.append({QStringLiteral("invalid link"), "SkvViewerWindow",
                  "Current version of %1 doesn't support the format of TakeOver link provided.\nPlease update %1 or "
                  "contact your administrator.",
                  window.form().statusText->text(), [](const QString &text) { return text.arg(productName()); }});
}

void TestLanguageWindow::collectMonitorItems(QList<Shown> &shown)
{
    // The monitor items exist only while the remote side has several
    // displays: the bar in a window that tells three.
    testsupport::TestWindow window;
    // Three displays, so the menu builds one monitor item for each.
    window.setDisplays(3);
    // Parented to the window, so the bar is deleted with it at the end of this function.
    auto *bar = new ActionBarWidget(&window);
    bar->multiScreenMenu()->rebuildDisplayActions();
    int items = 0;
    for (QAction *item : bar->multiScreenMenu()->actions()) {
        bool ok = false;
        const int display = item->property("id_display").toInt(&ok);
        // Actions without a numeric "id_display", or with 0, are not monitor items.
        if (!ok || display == 0)
            continue;
        ++items;
        shown.append({QStringLiteral("monitor item %1").arg(display), "MultiScreenMenu",
                      ActionBarResources::LabelMonitor, item->text(), [display](const QString &text) {
                          // The label's placeholder takes the display number, then the menu suffix
                          // is added, as the menu builds it.
                          return text.arg(display) + QLatin1String(ActionBarResources::MenuItemSuffix);
                      }});
    }
    QCOMPARE(items, 3);
}

OSPRAY_TEST_MAIN(TestLanguageWindow)
#include "tst_languagewindow.moc"
