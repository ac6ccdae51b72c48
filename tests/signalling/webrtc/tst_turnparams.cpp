#include "TestMain.h"

#include "signalling/TurnParams.h"

// The TURN parameter text of a link, well-formed and malformed.
class TestTurnParams : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("stun");
        QTest::addColumn<QStringList>("turn"); // "url|user|password"
        QTest::addColumn<QStringList>("urls");

        QTest::newRow("empty") << "" << QStringList() << QStringList() << QStringList();
        QTest::newRow("quoted stun and turns")
            << R"("stun:stun.example.test:19302","turns:turn.example.test:5349+[alice|s3cret]")"
            << QStringList{"stun:stun.example.test:19302"} << QStringList{"turns:turn.example.test:5349|alice|s3cret"}
            << QStringList{"stun://stun.example.test:19302", "turns://alice:s3cret@turn.example.test:5349"};
        QTest::newRow("turn without plus") << "turn:10.0.0.1:3478[u|p]" << QStringList() << QStringList{"turn:10.0.0.1:3478|u|p"}
                                           << QStringList{"turn://u:p@10.0.0.1:3478"};
        QTest::newRow("blanks around host kept apart") << "turn: host:3478 +[u|p]" << QStringList()
                                                       << QStringList{"turn: host:3478 |u|p"} << QStringList{"turn://u:p@host:3478"};
        QTest::newRow("no credentials") << "turn:host:3478" << QStringList() << QStringList() << QStringList();
        QTest::newRow("empty user") << "turn:host:3478[|p]" << QStringList() << QStringList() << QStringList();
        QTest::newRow("empty password") << "turn:host:3478[u|]" << QStringList() << QStringList() << QStringList();
        QTest::newRow("text after the bracket") << "turn:host:3478[u|p]x" << QStringList() << QStringList() << QStringList();
        QTest::newRow("upper-case scheme") << "STUN:host:1,TURN:host:2[u|p]" << QStringList() << QStringList() << QStringList();
        QTest::newRow("other scheme") << "ftp:host" << QStringList() << QStringList() << QStringList();
        QTest::newRow("empty entries kept apart") << ",,\"\",stun:a:1," << QStringList{"stun:a:1"} << QStringList()
                                                  << QStringList{"stun://a:1"};
        QTest::newRow("lone quote") << "\"" << QStringList() << QStringList() << QStringList();
        QTest::newRow("credentials percent-encoded") << "turn:host:3478[us@r:1|p@ss:w/rd%41 x]" << QStringList()
                                                     << QStringList{"turn:host:3478|us@r:1|p@ss:w/rd%41 x"}
                                                     << QStringList{"turn://us%40r%3A1:p%40ss%3Aw%2Frd%2541%20x@host:3478"};
        QTest::newRow("two pluses") << "turn:host:1++[u|p]" << QStringList() << QStringList() << QStringList();
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, stun);
        QFETCH(QStringList, turn);
        QFETCH(QStringList, urls);
        QStringList stunOut;
        QList<TurnParams::TurnServer> turnOut;
        TurnParams::parse(text, &stunOut, &turnOut);
        QCOMPARE(stunOut, stun);
        QStringList turnText;
        for (const TurnParams::TurnServer &server : turnOut)
            turnText << server.url + QLatin1Char('|') + server.user + QLatin1Char('|') + server.password;
        QCOMPARE(turnText, turn);
        QCOMPARE(TurnParams::iceServerUrls(text), urls);
    }
};

OSPRAY_TEST_GUILESS_MAIN(TestTurnParams)
#include "tst_turnparams.moc"
