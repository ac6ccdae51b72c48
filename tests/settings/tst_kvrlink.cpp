#include "TestMain.h"

#include "settings/KvrLink.h"

#include <QVariantMap>

namespace {

const QString kAuthority = QStringLiteral("0123456789abcdef0123456789abcdef.text@company.example.invalid");

QString b64(const QByteArray &text)
{
    return QString::fromLatin1(text.toBase64());
}

QString withParams(const QString &head, const QByteArray &params)
{
    return head + QStringLiteral("?params=") + b64(params);
}

QVariantMap fieldsOf(const KvrLink &link)
{
    return {
        {"plx_token", link.plx_token}, {"scheme", link.scheme},       {"authority", link.authority},
        {"token", link.token},         {"id", link.id},               {"turnParams", link.turnParams},
        {"version", link.version},     {"os_type", link.os_type},     {"host", link.host},
        {"port", link.port},           {"password", link.password},   {"tls_mode", link.tls_mode},
        {"tool_type", link.tool_type}, {"rbac", link.rbac},           {"features", link.features},
        {"jid", link.jid},             {"link_ver", link.link_ver},
    };
}

QString zwsp()
{
    return QString(QChar(0x200B));
}

QString zwnj()
{
    return QString(QChar(0x200C));
}

} // namespace

class TestKvrLink : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void failedParseKeepsParameterFields();
    void malformed_data();
    void malformed();
    void portNumber_data();
    void portNumber();
    void toStringDropsQuery();
    void metaType();
};

void TestKvrLink::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariantMap>("expected"); // only the fields named here are compared

    const QString head = QStringLiteral("kvr://") + kAuthority;
    const QByteArray all = "token=tok1&version=6.43&turnParams=u%3Dx%26p%3Dy%2525&os_type=win&host=xmpp.example.invalid"
                           "&port=5222&password=pw&tls_mode=2&plx_token=plx&tool_type=7&link_ver=3&rbac=4294967295"
                           "&features=24576&jid=agent@example.invalid";
    QTest::newRow("all-fields") << withParams(head, all) << true
                                << QVariantMap{{"scheme", "kvr"},
                                               {"authority", kAuthority},
                                               {"id", "0123456789abcdef0123456789abcdef"},
                                               {"token", "tok1"},
                                               {"version", "6.43"},
                                               {"turnParams", "u=x&p=y%25"},
                                               {"os_type", "win"},
                                               {"host", "xmpp.example.invalid"},
                                               {"port", "5222"},
                                               {"password", "pw"},
                                               {"tls_mode", "2"},
                                               {"plx_token", "plx"},
                                               {"tool_type", "7"},
                                               {"link_ver", 3},
                                               {"rbac", quint64(4294967295u)},
                                               {"features", quint64(24576)},
                                               {"jid", "agent@example.invalid"}};

    for (const char *scheme : {"kvr", "kvrc", "pmx", "pmxc", "ldq", "ldqc"}) {
        QTest::addRow("scheme-%s", scheme)
            << withParams(QString::fromLatin1(scheme) + "://" + kAuthority, "token=t") << true
            << QVariantMap{{"scheme", scheme}, {"token", "t"}};
    }
    QTest::newRow("upper-case-scheme") << withParams("KVR://" + kAuthority, "token=t") << false
                                       << QVariantMap{{"scheme", ""}, {"authority", ""}};
    QTest::newRow("unknown-scheme") << withParams("http://" + kAuthority, "token=t") << false
                                    << QVariantMap{{"scheme", ""}};
    QTest::newRow("port-in-host") << withParams(head + ":5222", "token=t") << false
                                  << QVariantMap{{"scheme", ""}, {"authority", ""}};
    QTest::newRow("path") << withParams(head + "/x", "token=t") << false << QVariantMap{{"scheme", ""}};
    QTest::newRow("trailing-slash") << withParams(head + "/", "token=t") << true
                                    << QVariantMap{{"authority", kAuthority}, {"token", "t"}};
    QTest::newRow("trailing-newline") << withParams(head, "token=t") + "\n" << false << QVariantMap{{"scheme", ""}};
    QTest::newRow("no-query") << head << false
                              << QVariantMap{{"scheme", "kvr"}, {"authority", kAuthority}, {"token", ""}};
    QTest::newRow("no-params-item") << head + "?other=1" << false
                                    << QVariantMap{{"scheme", "kvr"}, {"id", "0123456789abcdef0123456789abcdef"}};
    QTest::newRow("empty-params") << head + "?params=" << false << QVariantMap{{"scheme", "kvr"}};
    QTest::newRow("params-not-base64-text") << head + "?params=%00%01" << false << QVariantMap{{"scheme", "kvr"}};
    QTest::newRow("params-zero-byte-first") << withParams(head, QByteArray("\0token=t", 8)) << false
                                            << QVariantMap{{"scheme", "kvr"}};
    QTest::newRow("params-text-stops-at-zero") << withParams(head, QByteArray("token=t\0&x=y", 12)) << true
                                               << QVariantMap{{"token", "t"}};
    // The pattern lets a value run over the "=", so an empty value passes it.
    QTest::newRow("empty-value-middle") << withParams(head, "token=&version=1") << true
                                        << QVariantMap{{"token", ""}, {"version", "1"}};
    QTest::newRow("empty-value-end") << withParams(head, "version=1&token=") << true
                                     << QVariantMap{{"version", "1"}, {"token", ""}};
    QTest::newRow("empty-item") << withParams(head, "token=t&&version=1") << false << QVariantMap{{"token", ""}};
    QTest::newRow("caret-in-name") << withParams(head, "^token=t") << false << QVariantMap{{"token", ""}};
    QTest::newRow("one-char-item") << withParams(head, "token=t&v") << false << QVariantMap{{"token", ""}};
    QTest::newRow("no-equals-item") << withParams(head, "tokent&version=1") << true
                                    << QVariantMap{{"token", ""}, {"version", "1"}};

    // "params" whose Base64 carries "+", "/" and "=" ("??>" encodes to "Pz8+", "???" to "Pz8/").
    const QByteArray plusSlash = "token=?" "?>?" "??&x=ab";
    const QString rawBase64 = b64(plusSlash);
    QVERIFY(rawBase64.contains('+') && rawBase64.contains('/') && rawBase64.contains('='));
    QTest::newRow("base64-plus-kept") << head + "?params=" + rawBase64 << true
                                      << QVariantMap{{"token", "?" "?>?" "??"}};
    QString percentBase64 = rawBase64;
    percentBase64.replace("+", "%2B").replace("/", "%2F").replace("=", "%3D");
    QTest::newRow("base64-percent-encoded") << head + "?params=" + percentBase64 << true
                                            << QVariantMap{{"token", "?" "?>?" "??"}};

    QTest::newRow("rbac-too-big") << withParams(head, "rbac=4294967296&features=-1") << true
                                  << QVariantMap{{"rbac", quint64(0)}, {"features", quint64(0)}};
    QTest::newRow("rbac-not-number") << withParams(head, "rbac=abc&features=0x10&link_ver=x") << true
                                     << QVariantMap{{"rbac", quint64(0)}, {"features", quint64(0)}, {"link_ver", 0}};

    QTest::newRow("id-without-dot") << withParams("kvr://agent@company.example.invalid", "token=t") << true
                                    << QVariantMap{{"id", "agent@company"},
                                                   {"authority", "agent@company.example.invalid"}};
    QTest::newRow("host-underscores") << withParams("kvr://a.b@com__pany-x.example", "token=t") << true
                                      << QVariantMap{{"id", "a"}};
    QTest::newRow("user-double-hyphen") << withParams("kvr://a--b.c@company.example", "token=t") << false
                                        << QVariantMap{};
    QTest::newRow("zero-width-later-user-label")
        << withParams("kvr://a.b-" + zwsp() + "c-" + zwnj() + "@company.example", "token=t") << true
        << QVariantMap{{"id", "a"}, {"token", "t"}};
    QTest::newRow("zero-width-later-host-label")
        << withParams("kvr://a.b@company.ex-" + zwnj() + zwsp() + "ample", "token=t") << true
        << QVariantMap{{"id", "a"}, {"token", "t"}};
    QTest::newRow("zero-width-first-label") << withParams("kvr://a-" + zwsp() + "b@company.example", "token=t")
                                            << false << QVariantMap{{"scheme", ""}};
    QTest::newRow("zero-width-without-hyphen") << withParams("kvr://a.b" + zwsp() + "@company.example", "token=t")
                                               << false << QVariantMap{{"scheme", ""}};
}

void TestKvrLink::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QVariantMap, expected);

    KvrLink link;
    QCOMPARE(link.parse(text), ok);
    const QVariantMap actual = fieldsOf(link);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(actual.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(actual.value(it.key()).toString(), it.value().toString());
    }
}

void TestKvrLink::failedParseKeepsParameterFields()
{
    KvrLink link;
    QVERIFY(link.parse(withParams("kvr://" + kAuthority, "token=first&rbac=5")));
    QVERIFY(!link.parse("pmx://other.x@company.example?params=" + b64("token=t&&x=y")));
    QCOMPARE(link.scheme, QStringLiteral("pmx"));
    QCOMPARE(link.authority, QStringLiteral("other.x@company.example"));
    QCOMPARE(link.id, QStringLiteral("other"));
    QCOMPARE(link.token, QStringLiteral("first"));
    QCOMPARE(link.rbac, quint64(5));

    // rbac and features keep their value when the new text does not convert.
    QVERIFY(link.parse(withParams("kvr://" + kAuthority, "rbac=zz&token=second")));
    QCOMPARE(link.rbac, quint64(5));
    QCOMPARE(link.token, QStringLiteral("second"));
}

void TestKvrLink::malformed_data()
{
    QTest::addColumn<QString>("text");
    const QString head = QStringLiteral("kvr://") + kAuthority;
    QTest::newRow("empty") << QString();
    QTest::newRow("scheme-only") << QStringLiteral("kvr://");
    QTest::newRow("no-host") << QStringLiteral("kvr://abc@?params=") + b64("a=b");
    QTest::newRow("no-user") << QStringLiteral("kvr://@host?params=") + b64("a=b");
    QTest::newRow("double-at") << QStringLiteral("kvr://a@b@c?params=") + b64("a=b");
    QTest::newRow("query-mark-only") << head + "?";
    QTest::newRow("params-garbage") << head + "?params=%%%%";
    QTest::newRow("params-only-ampersands") << withParams(head, "&&&");
    QTest::newRow("params-caret-name") << withParams(head, "^=x");
    QTest::newRow("long-failing-host") << "kvr://a@" + QString(5000, 'a') + "!";
    QTest::newRow("long-failing-params") << withParams(head, QByteArray(20000, 'a') + "&");
    QTest::newRow("unicode-user") << withParams(QStringLiteral("kvr://\u00e9t\u00e9@company.example"), "a=b");
}

void TestKvrLink::malformed()
{
    QFETCH(QString, text);
    KvrLink link;
    QVERIFY(!link.parse(text));
    QVERIFY(link.token.isEmpty());
    QVERIFY(link.password.isEmpty());
}

void TestKvrLink::portNumber_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("warns");
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("zero") << "0" << 0 << false;
    QTest::newRow("typical") << "5222" << 5222 << false;
    QTest::newRow("top") << "65535" << 65535 << false;
    QTest::newRow("above-top") << "65536" << 0 << true;
    QTest::newRow("would-wrap-to-1") << "65537" << 0 << true;
    QTest::newRow("negative") << "-1" << 0 << true;
    QTest::newRow("not-a-number") << "http" << 0 << true;
}

void TestKvrLink::portNumber()
{
    QFETCH(QString, port);
    QFETCH(int, expected);
    QFETCH(bool, warns);

    KvrLink link;
    QVERIFY(link.parse(withParams("kvr://" + kAuthority, "port=" + port.toUtf8() + "&token=t")) || port.isEmpty());
    if (port.isEmpty())
        link.port.clear();
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, "Link port is not a number from 0 to 65535, using 0");
    QCOMPARE(int(link.portNumber()), expected);
}

void TestKvrLink::toStringDropsQuery()
{
    KvrLink link;
    QVERIFY(link.parse(withParams("kvrc://" + kAuthority + "/", "token=t")));
    QCOMPARE(link.toString(), QStringLiteral("kvrc://") + kAuthority);
    QCOMPARE(KvrLink().toString(), QStringLiteral("://"));
}

void TestKvrLink::metaType()
{
    KvrLink::registerMetaType();
    QCOMPARE(QMetaType::type("KvrLink"), qMetaTypeId<KvrLink>());
    KvrLink link;
    link.link = QStringLiteral("x");
    link.valid = true;
    link.rbac = 9;
    const KvrLink copy = QVariant::fromValue(link).value<KvrLink>();
    QCOMPARE(copy.link, link.link);
    QCOMPARE(copy.valid, true);
    QCOMPARE(copy.rbac, quint64(9));
}

OSPRAY_TEST_GUILESS_MAIN(TestKvrLink)
#include "tst_kvrlink.moc"
