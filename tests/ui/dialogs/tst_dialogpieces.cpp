/*
 * Checks small dialog building blocks one at a time: the fixed button sets and their dismiss
 * codes, the countdown label's text and single timeout, the action proxy's signal order and
 * change-only notifications, the aggregator's starting proxy states, and the singleton container.
 * Each test builds its own objects except containerMakesOneAggregator, which uses the process-wide
 * container and so expects it to be empty when the test starts.
 */
#include "TestMain.h"

#include "app/link/SingletonContainer.h"
#include "ui/dialogs/ActionAgregator.h"
#include "ui/dialogs/ActionProxy.h"
#include "ui/dialogs/ConfirmDlgDownCounter.h"
#include "ui/dialogs/DialogButton.h"

#include <QLabel>

using app::ActionAgregator;
using app::ActionProxy;

class TestDialogPieces : public QObject
{
    Q_OBJECT
private slots:
    void buttonSets_data();
    void buttonSets();
    void counterTexts_data();
    void counterTexts();
    void counterTimesOutOnce();
    void proxyEmissionOrder_data();
    void proxyEmissionOrder();
    void aggregatorStartsAsDocumented();
    void containerMakesOneAggregator();
};

void TestDialogPieces::buttonSets_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("dismiss");
    // Each row gives a set's four slots in order; slots with code 20 carry empty text and are
    // expected not to be buttons.
    QTest::newRow("retry")
        << 0 << QList<int>{15, 14, 13, 12} << QStringList{"Cancel", "Skip All", "Skip", "Retry"} << 15;
    QTest::newRow("ok") << 1 << QList<int>{15, 11, 20, 20} << QStringList{"Cancel", "Ok", "", ""} << 15;
    QTest::newRow("retry-ok") << 2 << QList<int>{15, 11, 20, 20} << QStringList{"Cancel", "Retry", "", ""} << 15;
    QTest::newRow("proceed") << 3 << QList<int>{15, 11, 20, 20} << QStringList{"Cancel", "Proceed", "", ""} << 15;
    QTest::newRow("ok-only") << 4 << QList<int>{11, 20, 20, 20} << QStringList{"Ok", "", "", ""} << 11;
}

void TestDialogPieces::buttonSets()
{
    QFETCH(int, set);
    QFETCH(QList<int>, codes);
    QFETCH(QStringList, texts);
    QFETCH(int, dismiss);
    // The order matches the data rows' set column: 0 is the retry set and 4 the ok-only set.
    const DialogButtonSet *sets[] = {&DialogButtonSets::cancelSkipAllSkipRetry(), &DialogButtonSets::cancelOk(),
                                     &DialogButtonSets::cancelRetry(), &DialogButtonSets::cancelProceed(),
                                     &DialogButtonSets::ok()};
    const DialogButtonSet &buttons = *sets[set];
    // All four slots are checked, the unused ones included.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(buttons.buttons.at(std::size_t(i)).code, codes.at(i));
        QCOMPARE(buttons.buttons.at(std::size_t(i)).text, texts.at(i));
        QCOMPARE(buttons.buttons.at(std::size_t(i)).isButton(), codes.at(i) != 20);
    }
    QCOMPARE(buttons.dismissCode, dismiss);
}

void TestDialogPieces::counterTexts_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("left");
    // One tick shows the start value and leaves one second less: 3725 s is 1 h 2 min 5 s, shown as
    // 01:02:05, with 3724 left.
    QTest::newRow("hours") << 3725 << "01:02:05" << 3724;
    QTest::newRow("under a minute") << 59 << "00:59" << 58;
    QTest::newRow("one hour") << 3600 << "01:00:00" << 3599;
    // 86461 s is one day plus 61 s; the hours are taken modulo a day, so the hour part is 0 and
    // the short mm:ss form 01:01 is shown.
    QTest::newRow("a day wraps the hours") << 86400 + 61 << "01:01" << 86400 + 60;
    // Zero does not go negative: the remaining count stays 0.
    QTest::newRow("zero") << 0 << "00:00" << 0;
}

void TestDialogPieces::counterTexts()
{
    QFETCH(int, seconds);
    QFETCH(QString, shown);
    QFETCH(int, left);
    QLabel label;
    ConfirmDlgDownCounter counter(&label, seconds);
    // The label is read after one tick, which writes the current value and counts down by one.
    counter.tick();
    QCOMPARE(label.text(), shown);
    QCOMPARE(counter.remainingSeconds(), left);
}

void TestDialogPieces::counterTimesOutOnce()
{
    QLabel label;
    ConfirmDlgDownCounter counter(&label, 2);
    QSignalSpy timeouts(&counter, &ConfirmDlgDownCounter::timeout);
    // Counts down from 2; the spy waits up to 5000 ms for the timeout.
    counter.start(5);
    QVERIFY(timeouts.wait(5000));
    QCOMPARE(label.text(), QStringLiteral("00:00"));
    QVERIFY(!counter.isRunning());
    // Further ticks (and a restart) do not report it again.
    counter.tick();
    // A restart after the count reached zero stops again without a second timeout, which the count
    // of 1 below confirms.
    counter.start(5);
    QTRY_VERIFY(!counter.isRunning());
    QCOMPARE(timeouts.count(), 1);
}

void TestDialogPieces::proxyEmissionOrder_data()
{
    QTest::addColumn<QVariant>("start");
    QTest::addColumn<QVariant>("triggered");
    QTest::addColumn<QStringList>("expected");
    // Triggering with the state the proxy already has emits only triggered; a new state emits
    // stateChanged first and then triggered.
    QTest::newRow("same state") << QVariant(true) << QVariant(true) << QStringList{"triggered:true"};
    QTest::newRow("new state") << QVariant(false) << QVariant(true)
                               << QStringList{"stateChanged:true", "triggered:true"};
}

void TestDialogPieces::proxyEmissionOrder()
{
    QFETCH(QVariant, start);
    QFETCH(QVariant, triggered);
    QFETCH(QStringList, expected);
    // Built enabled, so the two setEnabled(true) calls below are expected to emit nothing.
    ActionProxy proxy(start, true);
    QStringList seen;
    connect(&proxy, &ActionProxy::stateChanged, this,
            [&](const QVariant &state) { seen << QStringLiteral("stateChanged:") + state.toString(); });
    connect(&proxy, &ActionProxy::triggered, this,
            [&](const QVariant &state) { seen << QStringLiteral("triggered:") + state.toString(); });
    QSignalSpy enabled(&proxy, &ActionProxy::enabledChanged);
    proxy.trigger(triggered);
    QCOMPARE(seen, expected);
    QCOMPARE(proxy.state(), triggered);

    proxy.setEnabled(true);
    proxy.setEnabled(true);
    QCOMPARE(enabled.count(), 0);
    proxy.setEnabled(false);
    proxy.setEnabled(false);
    // Only the first false is a change; the repeat emits nothing.
    QCOMPARE(enabled.count(), 1);
    seen.clear();
    // Setting the state that trigger already set emits no stateChanged.
    proxy.setState(triggered);
    QVERIFY(seen.isEmpty());
}

void TestDialogPieces::aggregatorStartsAsDocumented()
{
    const ActionAgregator aggregator;
    for (int i = 0; i < ActionAgregator::ProxyCount; ++i) {
        // Proxies 0 to 3 start with state true and the rest with false; only proxies 0 to 2 start
        // enabled.
        QCOMPARE(aggregator.proxy(i).state(), QVariant(i < 4));
        QCOMPARE(aggregator.proxy(i).isEnabled(), i < 3);
    }
}

void TestDialogPieces::containerMakesOneAggregator()
{
    auto &container = tools::SingletonContainer<ActionAgregator>::container();
    // The container lives for the whole process, so it must still be empty here; no earlier test
    // may create it.
    QVERIFY(!container.instance());
    container.create();
    const auto first = container.instance();
    QVERIFY(first);
    // A second create keeps the first instance instead of replacing it.
    container.create();
    QCOMPARE(container.instance().get(), first.get());
}

OSPRAY_TEST_MAIN(TestDialogPieces)
#include "tst_dialogpieces.moc"
