/*
 * Unit tests for the three log providers (audit, vantor, telvo) through their shared LogProvider
 * interface. They check that ids are distinct, and that log() emits sendEvent at once with the
 * enriched record. They also check the audit logger's strictly increasing createdAt and its
 * derived search fields, how each provider reads and removes stored values, the vantor record
 * layout, the options each provider passes on through sendOptions, and how enabling and
 * deinitializing work. Records are read back from QSignalSpy arguments, where argument 0 is the
 * provider id and argument 1 the JSON object.
 */
#include "TestMain.h"

#include "telemetry/AuditLogger.h"
#include "telemetry/TelvoLogger.h"
#include "telemetry/VantorLogger.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <set>
#include <thread>
#include <vector>

using telemetry::audit::AuditLogger;
using telemetry::internal::LogProvider;
using telemetry::telvo::TelvoLogger;
using telemetry::vantor::VantorLogger;

namespace {

// Malformed test JSON aborts the run with qFatal instead of quietly turning into an empty object
// that could make a test pass by accident.
QJsonObject json(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", text);
    return document.object();
}

// Compact QJsonDocument output has sorted keys and no spaces, so whole records can be compared as
// byte strings.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A clock that returns the given values in turn, then the last one.
AuditLogger::Clock sequence(QVector<qint64> values)
{
    // The index sits in a shared_ptr, so every copy of the lambda moves one shared counter. For
    // example, {1000,900,1001} yields 1000, 900, 1001, then 1001 on every later call.
    auto index = std::make_shared<int>(0);
    return [values, index] { return values.at(qMin((*index)++, values.size() - 1)); };
}

// Takes argument 1 of the newest emission, which is the record for both sendEvent and sendOptions.
QJsonObject lastRecord(const QSignalSpy &spy)
{
    return spy.last().at(1).toJsonObject();
}

} // namespace

class TestLogProviders : public QObject
{
    Q_OBJECT

private slots:
    void idsAreDistinctAndRegistered();
    void auditCreatedAt_data();
    void auditCreatedAt();
    void auditCreatedAtFromThreads();
    void auditStoredValuesWin();
    void auditExtraInfo_data();
    void auditExtraInfo();
    void auditValueSearch_data();
    void auditValueSearch();
    void removeValues();
    void valueOfMissingKey();
    void vantorRecord();
    void vantorPrecedenceAndPriority();
    void vantorLogInfo();
    void options_data();
    void options();
    void disabledProvidersDropRecords();
    void deinitialize();
    void instancesAreSingletons();
};

void TestLogProviders::idsAreDistinctAndRegistered()
{
    AuditLogger a;
    VantorLogger v;
    TelvoLogger t;
    // Three fresh providers and the audit singleton must give four different ids, so ids are not
    // shared per provider type.
    const std::set<LogProvider::_id> ids{a.id(), v.id(), t.id(), AuditLogger::instance().id()};
    QCOMPARE(int(ids.size()), 4);
    // The id alias is registered with the meta-type system as an unsigned int, which queued signal
    // delivery needs.
    QCOMPARE(QMetaType::type("LogProvider::_id"), int(QMetaType::UInt));

    QSignalSpy spy(&t, &LogProvider::sendEvent);
    t.log(json(R"({"a":1})"));
    // The count is checked right after log() with no event loop, so sendEvent is emitted
    // synchronously.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).value<LogProvider::_id>(), t.id());
}

void TestLogProviders::auditCreatedAt_data()
{
    QTest::addColumn<QVector<qint64>>("clock");
    QTest::addColumn<QVector<qint64>>("expected");
    // Each createdAt is at least the previous one plus one: clock 1000,1000,1000 gives
    // 1000,1001,1002.
    QTest::newRow("same-millisecond") << QVector<qint64>{1000, 1000, 1000} << QVector<qint64>{1000, 1001, 1002};
    // Clock 900 after 1000 gives 1001, and the later clock 1001 is not above that, so it becomes
    // 1002.
    QTest::newRow("clock-goes-back") << QVector<qint64>{1000, 900, 1001} << QVector<qint64>{1000, 1001, 1002};
    // When the clock is always ahead of the last value, its readings are used as they are.
    QTest::newRow("clock-moves-on") << QVector<qint64>{1000, 2000, 2500} << QVector<qint64>{1000, 2000, 2500};
}

void TestLogProviders::auditCreatedAt()
{
    QFETCH(QVector<qint64>, clock);
    QFETCH(QVector<qint64>, expected);

    AuditLogger audit;
    audit.setClock(sequence(clock));
    QSignalSpy spy(&audit, &LogProvider::sendEvent);
    for (int i = 0; i < clock.size(); ++i)
        audit.log(json(R"({"createdAt":5,"action":"x"})")); // the event's own createdAt is overwritten
    QCOMPARE(spy.count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QJsonValue createdAt = spy.at(i).at(1).toJsonObject().value("createdAt");
        // createdAt is held as a JSON double, so it is converted back to an integer before
        // comparing.
        QCOMPARE(qint64(createdAt.toDouble()), expected.at(i));
    }

    // After a reset the sequence starts again from the clock.
    audit.resetLastCreatedAt();
    audit.setClock([] { return qint64(10); });
    audit.log(json(R"({})"));
    // 10 is far below the last value of 1002 or more, so the reset must have cleared the
    // remembered createdAt.
    QCOMPARE(lastRecord(spy).value("createdAt").toDouble(), 10.0);
}

void TestLogProviders::auditCreatedAtFromThreads()
{
    AuditLogger audit;
    audit.setClock([] { return qint64(42); });
    std::vector<qint64> seen;
    std::mutex seenMutex;
    // A direct connection runs the slot on each logging thread, so the mutex is needed around the
    // shared vector.
    connect(&audit, &LogProvider::sendEvent, &audit,
            [&](LogProvider::_id, const QJsonObject &record) {
                std::lock_guard<std::mutex> lock(seenMutex);
                seen.push_back(qint64(record.value("createdAt").toDouble()));
            },
            Qt::DirectConnection);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&audit] {
            for (int i = 0; i < 200; ++i)
                audit.log(QJsonObject{{"i", i}});
        });
    for (auto &thread : threads)
        thread.join();
    // 8 threads times 200 records gives 1600 records.
    QCOMPARE(int(seen.size()), 1600);
    QCOMPARE(int(std::set<qint64>(seen.begin(), seen.end()).size()), 1600);
    // With a constant clock of 42, 1600 distinct values with a maximum of 42 + 1599 can only be
    // the unbroken run 42..1641, so no number was skipped or used twice.
    QCOMPARE(*std::max_element(seen.begin(), seen.end()), qint64(42 + 1599));
}

void TestLogProviders::auditStoredValuesWin()
{
    AuditLogger audit;
    audit.setClock([] { return qint64(1700000000000); });
    audit.setValues(json(R"({"deviceName":"stored","deviceId":7})"));
    // A second setValues merges into the stored values: deviceId becomes 8 and deviceName stays
    // "stored".
    audit.setValues(json(R"({"deviceId":8})"));
    QSignalSpy spy(&audit, &LogProvider::sendEvent);
    audit.log(json(R"({"deviceName":"event","action":"connect"})"));
    // The event's own deviceName "event" loses to the stored value.
    QCOMPARE(compact(lastRecord(spy)),
             QByteArray(R"({"action":"connect","createdAt":1700000000000,"deviceId":8,"deviceName":"stored"})"));
}

void TestLogProviders::auditExtraInfo_data()
{
    QTest::addColumn<QByteArray>("extraInfo");
    QTest::addColumn<QVariant>("expected"); // invalid: no extraInfoSearch member

    QTest::newRow("order-1-then-0")
        << QByteArray(R"({"a":{"label":"Audio","value":true,"order":1},"b":{"label":"Clip","value":"on","order":0}})")
        << QVariant("Clip on Audio enable");
    QTest::newRow("false-is-disable") << QByteArray(R"({"a":{"label":"Audio","value":false,"order":0}})")
                                      << QVariant("Audio disable");
    QTest::newRow("whole-number") << QByteArray(R"({"a":{"label":"Q","value":7,"order":0}})") << QVariant("Q 7");
    // Numbers that are not whole, or, as in the next row, too large, are written as 0.
    QTest::newRow("fraction-is-0") << QByteArray(R"({"a":{"label":"Q","value":2.5,"order":0}})") << QVariant("Q 0");
    QTest::newRow("huge-number-is-0") << QByteArray(R"({"a":{"label":"Q","value":1e300,"order":0}})")
                                      << QVariant("Q 0");
    // A value that is neither text, bool nor number is written as empty, leaving only the label
    // and the separating space.
    QTest::newRow("non-text-value") << QByteArray(R"({"a":{"label":"Q","value":[1],"order":0}})") << QVariant("Q ");
    QTest::newRow("raw-members-sorted")
        << QByteArray(R"({"a":{"label":"L","value":"v","order":0,"raw":{"k2":"v2","k1":"v1","k3":3}}})")
        << QVariant("L v k1 v1 k2 v2 k3 ");
    QTest::newRow("missing-order-is-0") << QByteArray(R"({"a":{"label":"A","value":"x"},"b":{"label":"B","value":"y","order":1}})")
                                        << QVariant("A x B y");
    QTest::newRow("empty-first-position")
        << QByteArray(R"({"a":{"label":"A","value":"x","order":1},"b":{"label":"B","value":"y","order":1}})")
        << QVariant("B y");
    QTest::newRow("empty-middle-position")
        << QByteArray(R"({"a":{"label":"A","value":"x","order":0},"b":{"label":"B","value":"y","order":2},)"
                      R"("c":{"label":"C","value":"z","order":2}})")
        << QVariant("A x  C z");
    QTest::newRow("order-too-big-dropped")
        << QByteArray(R"({"a":{"label":"A","value":"x","order":2},"b":{"label":"B","value":"y","order":0}})")
        << QVariant("B y ");
    QTest::newRow("negative-order-dropped")
        << QByteArray(R"({"a":{"label":"A","value":"x","order":-1},"b":{"label":"B","value":"y","order":1}})")
        << QVariant("B y");
    // When no member is left, or the input is empty or not an object, extraInfoSearch is left out
    // while extraInfo itself is kept.
    QTest::newRow("all-dropped") << QByteArray(R"({"a":{"label":"A","value":"x","order":9}})") << QVariant();
    QTest::newRow("empty-object") << QByteArray(R"({})") << QVariant();
    QTest::newRow("not-an-object") << QByteArray(R"("text")") << QVariant();
    // A member that is not an object still fills its position, with an empty label and value
    // joined by one space.
    QTest::newRow("member-not-an-object") << QByteArray(R"({"a":5})") << QVariant(" ");
}

void TestLogProviders::auditExtraInfo()
{
    QFETCH(QByteArray, extraInfo);
    QFETCH(QVariant, expected);

    AuditLogger audit;
    QSignalSpy spy(&audit, &LogProvider::sendEvent);
    // The extraInfo text is spliced in as the single member of an event object.
    audit.log(json(QByteArray(R"({"extraInfo":)" + extraInfo + "}").constData()));
    const QJsonObject record = lastRecord(spy);
    QVERIFY(record.contains("extraInfo"));
    if (!expected.isValid()) {
        QVERIFY(!record.contains("extraInfoSearch"));
        return;
    }
    QCOMPARE(record.value("extraInfoSearch").toString(), expected.toString());
}

void TestLogProviders::auditValueSearch_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QVariant>("oldSearch");
    QTest::addColumn<QVariant>("newSearch");
    // String members are joined in key order, a then b, giving "1 2" although b comes first in the
    // source text.
    QTest::newRow("texts") << QByteArray(R"({"oldValue":{"b":"2","a":"1"},"newValue":{"a":"x"}})") << QVariant("1 2")
                           << QVariant("x");
    // With no text member at all, the search field is left out entirely.
    QTest::newRow("numbers-only") << QByteArray(R"({"oldValue":{"a":1,"b":true}})") << QVariant() << QVariant();
    QTest::newRow("number-between") << QByteArray(R"({"newValue":{"a":"x","b":1,"c":"y"}})") << QVariant()
                                    << QVariant("x  y");
    // A leading non-text member is not turned into a leading space.
    QTest::newRow("leading-number") << QByteArray(R"({"newValue":{"a":1,"b":"y"}})") << QVariant() << QVariant("y");
    QTest::newRow("not-objects") << QByteArray(R"({"oldValue":"x","newValue":[1]})") << QVariant() << QVariant();
}

void TestLogProviders::auditValueSearch()
{
    QFETCH(QByteArray, event);
    QFETCH(QVariant, oldSearch);
    QFETCH(QVariant, newSearch);

    AuditLogger audit;
    QSignalSpy spy(&audit, &LogProvider::sendEvent);
    audit.log(json(event.constData()));
    const QJsonObject record = lastRecord(spy);
    QCOMPARE(record.contains("oldValueSearch"), oldSearch.isValid());
    QCOMPARE(record.contains("newValueSearch"), newSearch.isValid());
    if (oldSearch.isValid())
        QCOMPARE(record.value("oldValueSearch").toString(), oldSearch.toString());
    if (newSearch.isValid())
        QCOMPARE(record.value("newValueSearch").toString(), newSearch.toString());
}

void TestLogProviders::removeValues()
{
    AuditLogger audit;
    VantorLogger vantor;
    for (LogProvider *provider : {static_cast<LogProvider *>(&audit), static_cast<LogProvider *>(&vantor)})
        provider->setValues(json(R"({"a":"1","b":"2","c":"3"})"));

    // Keys that are not stored, such as "missing", are ignored without error.
    audit.removeValues({"a"});
    vantor.removeValues({"a", "missing"});
    // A missing key reads as Null for the audit logger but as an empty string for the vantor
    // logger.
    QCOMPARE(audit.value("a"), QJsonValue(QJsonValue::Null));
    QCOMPARE(vantor.value("a"), QJsonValue(QString()));
    QCOMPARE(audit.value("b"), QJsonValue("2"));

    audit.removeValues({});
    vantor.removeValues({});
    // An empty list makes the audit logger drop every stored value, while the vantor logger treats
    // it as removing nothing.
    QCOMPARE(audit.value("b"), QJsonValue(QJsonValue::Null));
    QCOMPARE(audit.value("c"), QJsonValue(QJsonValue::Null));
    QCOMPARE(vantor.value("b"), QJsonValue("2"));
    QCOMPARE(vantor.value("c"), QJsonValue("3"));
}

void TestLogProviders::valueOfMissingKey()
{
    TelvoLogger telvo;
    telvo.setValues(json(R"({"a":"1"})"));
    QCOMPARE(AuditLogger().value("x"), QJsonValue(QJsonValue::Null));
    QCOMPARE(VantorLogger().value("x"), QJsonValue(QString()));
    // The telvo logger returns Null even for a key that was stored.
    QCOMPARE(telvo.value("a"), QJsonValue(QJsonValue::Null));
}

void TestLogProviders::vantorRecord()
{
    VantorLogger vantor;
    vantor.setClock([] { return qint64(1700000000123); });
    vantor.setOsName("Debian GNU/Linux 12");
    // The seven source-info strings feed the vendor, product, application, version and host fields
    // of the record; the user entry never appears in the output (checked below).
    vantor.setSourceInfo({"TALVEX", "Talvex Farolink", "Ospray", "1.2.3", "DOMAIN\\user", "host-1", ""});
    QSignalSpy spy(&vantor, &LogProvider::sendEvent);
    vantor.log(json(R"({"event":"start"})"));
    // Top level holds host, source "Default", time and vendor; keyValue holds the event members
    // together with agent_time, the OS name under co_4 with label device_os, type "event" and
    // priority 1 for this first record.
    QCOMPARE(compact(lastRecord(spy)),
             QByteArray(R"({"host":"host-1","keyValue":{"agent_time":1700000000123,"app_name":"Ospray",)"
                        R"("co_4":"Debian GNU/Linux 12","co_4label":"device_os","event":"start","externalId":"",)"
                        R"("priority":1,"prod_name":"Talvex Farolink","prod_version":"1.2.3","src_host":"host-1",)"
                        R"("type":"event"},"log":"","source":"Default","time":1700000000123,"vendor":"TALVEX",)"
                        R"("version":"1.2.3"})"));
    QVERIFY(!compact(lastRecord(spy)).contains("DOMAIN"));
}

void TestLogProviders::vantorPrecedenceAndPriority()
{
    VantorLogger vantor;
    vantor.setSourceInfo({"V", "P", "A", "1", "u", "h", "x"});
    vantor.setValues(json(R"({"session_id":"stored","src_host":"stored-host","device_name":"dev"})"));
    QSignalSpy spy(&vantor, &LogProvider::sendEvent);
    vantor.log(json(R"({"session_id":"event","priority":99})"));
    vantor.log(json(R"({})"));
    QCOMPARE(spy.count(), 2);
    const QJsonObject first = spy.at(0).at(1).toJsonObject().value("keyValue").toObject();
    // Precedence runs event over stored values over source-info values, as the next two checks
    // show.
    QCOMPARE(first.value("session_id").toString(), QStringLiteral("event"));     // event over stored
    QCOMPARE(first.value("src_host").toString(), QStringLiteral("stored-host")); // stored over base
    QCOMPARE(first.value("device_name").toString(), QStringLiteral("dev"));
    QCOMPARE(first.value("priority").toInt(), 99);
    QCOMPARE(spy.at(0).at(1).toJsonObject().value("host").toString(), QStringLiteral("h"));
    const QJsonObject second = spy.at(1).at(1).toJsonObject().value("keyValue").toObject();
    // A record with no priority of its own carries 2 here; the event's 99 applies only to its own
    // record.
    QCOMPARE(second.value("priority").toInt(), 2);
    QCOMPARE(second.value("session_id").toString(), QStringLiteral("stored"));
}

void TestLogProviders::vantorLogInfo()
{
    VantorLogger vantor;
    QSignalSpy spy(&vantor, &LogProvider::sendEvent);
    vantor.logInfo(json(R"({"type":"execute","action":"curtain"})"));
    const QJsonObject keyValue = lastRecord(spy).value("keyValue").toObject();
    // logInfo forces type "info" over the event's own "execute" and keeps its other members.
    QCOMPARE(keyValue.value("type").toString(), QStringLiteral("info"));
    QCOMPARE(keyValue.value("action").toString(), QStringLiteral("curtain"));
}

void TestLogProviders::options_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray full = R"({"enabled":true,"host":"https://c.invalid","method":"POST","token":"secret",)"
                            R"("url":"https://c.invalid/x","user-agent":"Ospray/1.0"})";
    // The audit logger passes options on unchanged.
    QTest::newRow("audit-unchanged") << "audit" << full << full;
    // The vantor logger keeps every option and adds request_header, with User-Agent copied from
    // user-agent and tokenParam from token.
    QTest::newRow("vantor-request-header")
        << "vantor" << full
        << QByteArray(R"({"enabled":true,"host":"https://c.invalid","method":"POST","request_header":)"
                      R"({"User-Agent":"Ospray/1.0","tokenParam":"secret"},"token":"secret",)"
                      R"("url":"https://c.invalid/x","user-agent":"Ospray/1.0"})");
    // A non-text user-agent gets no User-Agent header, and a missing token gives an empty
    // tokenParam.
    QTest::newRow("vantor-no-agent") << "vantor" << QByteArray(R"({"user-agent":5})")
                                     << QByteArray(R"({"request_header":{"tokenParam":""},"user-agent":5})");
    // The telvo logger emits a new object holding only method, url and request_header (a fixed
    // JSON Content-Type, User-Agent and rd-api-key taken from token); enabled, host and token are
    // left out.
    QTest::newRow("telvo-new-object")
        << "telvo" << full
        << QByteArray(R"({"method":"POST","request_header":{"Content-Type":"application/json",)"
                      R"("User-Agent":"Ospray/1.0","rd-api-key":"secret"},"url":"https://c.invalid/x"})");
    // With no input options, method, url and rd-api-key all become empty strings.
    QTest::newRow("telvo-empty") << "telvo" << QByteArray("{}")
                                 << QByteArray(R"({"method":"","request_header":{"Content-Type":"application/json",)"
                                               R"("rd-api-key":""},"url":""})");
}

void TestLogProviders::options()
{
    QFETCH(QString, provider);
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, expected);

    AuditLogger audit;
    VantorLogger vantor;
    TelvoLogger telvo;
    LogProvider *target = provider == "audit" ? static_cast<LogProvider *>(&audit)
        : provider == "vantor"                ? static_cast<LogProvider *>(&vantor)
                                              : static_cast<LogProvider *>(&telvo);
    QSignalSpy spy(target, &LogProvider::sendOptions);
    target->setOptions(json(options.constData()));
    // setOptions emits sendOptions exactly once, synchronously, tagged with the provider's own id.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).value<LogProvider::_id>(), target->id());
    QCOMPARE(compact(spy.first().at(1).toJsonObject()), expected);
}

void TestLogProviders::disabledProvidersDropRecords()
{
    AuditLogger audit;
    VantorLogger vantor;
    TelvoLogger telvo;
    for (LogProvider *provider : std::initializer_list<LogProvider *>{&audit, &vantor, &telvo}) {
        QSignalSpy spy(provider, &LogProvider::sendEvent);
        // Only a JSON bool changes the enabled state, so the string "no" leaves the provider
        // enabled.
        provider->setOptions(json(R"({"enabled":"no"})")); // not a bool: unchanged
        QVERIFY(provider->isEnabled());
        provider->setOptions(json(R"({"enabled":false})"));
        QVERIFY(!provider->isEnabled());
        provider->log(json(R"({"a":1})"));
        // A disabled provider drops the record without emitting, and re-enabling does not bring it
        // back.
        QCOMPARE(spy.count(), 0);
        provider->setOptions(json(R"({"enabled":true})"));
        provider->log(json(R"({"a":1})"));
        QCOMPARE(spy.count(), 1);
    }
}

void TestLogProviders::deinitialize()
{
    AuditLogger audit;
    QSignalSpy flush(&audit, &LogProvider::flushQueues);
    QSignalSpy events(&audit, &LogProvider::sendEvent);
    audit.setInitialized(true);
    // deinitialize returns true only when the provider was initialized; it clears the initialized
    // and enabled flags and emits flushQueues.
    QVERIFY(audit.deinitialize());
    QCOMPARE(flush.count(), 1);
    QVERIFY(!audit.isEnabled());
    QVERIFY(!audit.isInitialized());
    audit.log(json(R"({"a":1})"));
    QCOMPARE(events.count(), 0);
    // A second call returns false but still emits flushQueues.
    QVERIFY(!audit.deinitialize());
    QCOMPARE(flush.count(), 2);
    // Usable again once enabled.
    audit.setOptions(json(R"({"enabled":true})"));
    audit.log(json(R"({"a":1})"));
    QCOMPARE(events.count(), 1);
}

void TestLogProviders::instancesAreSingletons()
{
    QCOMPARE(&AuditLogger::instance(), &AuditLogger::instance());
    QCOMPARE(&VantorLogger::instance(), &VantorLogger::instance());
    QCOMPARE(&TelvoLogger::instance(), &TelvoLogger::instance());
    // The singleton starts enabled and has no QObject parent.
    QVERIFY(AuditLogger::instance().isEnabled());
    QVERIFY(!AuditLogger::instance().parent());
}

OSPRAY_TEST_GUILESS_MAIN(TestLogProviders)
#include "tst_logproviders.moc"
