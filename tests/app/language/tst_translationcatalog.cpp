// The shipped translation sources against the sources of the program: lupdate
// over src/ (as the ospray_lupdate target runs it) finds every text, and every
// language holds a finished translation of each that keeps its placeholders,
// line breaks and markup.
#include "TestMain.h"

#include "app/language/LanguageTable.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// One message of a .ts file reduced to what the checks use: the text of its translation element
// and that element's type attribute.
struct Message
{
    QString translation;
    QString type; // "unfinished", "obsolete", "vanished" or empty
};

// (context, source) -> message.
using Catalog = QMap<QPair<QString, QString>, Message>;

// Streams the XML once and files each translation under the pair of the latest context name and
// its message's source; language receives the TS element's language attribute. Returns false with
// error set if the file cannot be opened, a message carries numerus, a pair comes twice, or the
// XML is malformed. A message with no translation element never enters the catalog.
bool readCatalog(const QString &path, Catalog *catalog, QString *language, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    // Each name element sets context, and the value is kept across messages, so every message is
    // filed under the context read before it.
    QString context;
    QString source;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("TS")) {
            *language = xml.attributes().value(QLatin1String("language")).toString();
        } else if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // Cleared at the start of each message so a message missing its source or type does
            // not take them from the one before.
            source.clear();
            message = Message();
            if (xml.attributes().hasAttribute(QLatin1String("numerus"))) {
                *error = QStringLiteral("plural forms are not expected");
                return false;
            }
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            message.translation = xml.readElementText();
            // QMap::insert would quietly overwrite the first entry; this check turns a repeated
            // pair into an error instead.
            if (catalog->contains({context, source})) {
                *error = QStringLiteral("\"%1\" twice in %2").arg(source, context);
                return false;
            }
            catalog->insert({context, source}, message);
        }
    }
    if (xml.hasError()) {
        *error = xml.errorString();
        return false;
    }
    return true;
}

// Every %N or %LN marker, sorted so order does not count and a translation may reorder arguments:
// "%2 of %1" and "%1 of %2" both give ["%1", "%2"]. Repeats are kept, so a marker used twice must
// stay twice.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%L?\\d+"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// Every tag in the order it appears, unsorted, so a translation must keep the tags, their spelling
// and their order.
QStringList markup(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("<[^>]*>"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

QString translationsDir()
{
    return testsupport::TestEnvironment::sourceDir() + QStringLiteral("/src/resources/translations");
}

} // namespace

class TestTranslationCatalog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyLanguageShipsAFile();
    void everyTextTranslated_data();
    void everyTextTranslated();

private:
    // The texts lupdate finds in src/, built once in initTestCase and compared against every
    // language file.
    Catalog mSources;
};

void TestTranslationCatalog::initTestCase()
{
    // The directory and the .ts file in it are removed when initTestCase returns, after
    // readCatalog has read the file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ts = dir.filePath(QStringLiteral("sources.ts"));
    // SkipEmptyParts keeps doubled or trailing spaces in the option string from becoming empty
    // arguments.
    QStringList arguments = QString::fromLatin1(OSPRAY_LUPDATE_OPTIONS).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    arguments << testsupport::TestEnvironment::sourceDir() + QStringLiteral("/src") << QStringLiteral("-ts") << ts;
    QProcess lupdate;
    // The channels are merged so that warnings lupdate writes to stderr are also checked by the
    // line loop below.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(OSPRAY_LUPDATE), arguments);
    QVERIFY2(lupdate.waitForFinished(60000), qPrintable(lupdate.errorString()));
    const QString output = QString::fromLocal8Bit(lupdate.readAll());
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, qPrintable(output));
    // Anything but its progress lines is lupdate pointing at a text it could
    // not file (a tr() it cannot place, a context it cannot name).
    static const QRegularExpression progress(
        QStringLiteral("^\\s*(Scanning directory .*|Updating .*|Found \\d+ source text\\(s\\).*)?$"));
    // Splitting on '\n' leaves an empty last piece; the optional group in the pattern lets empty
    // and blank lines pass.
    for (const QString &line : output.split(QLatin1Char('\n')))
        QVERIFY2(progress.match(line).hasMatch(), qPrintable(QStringLiteral("lupdate: ") + line));

    QString language;
    QString error;
    QVERIFY2(readCatalog(ts, &mSources, &language, &error), qPrintable(error));
    // A floor on the count: a wrong path or option could make lupdate find few or no texts, and
    // the line checks alone would not catch that.
    QVERIFY(mSources.size() > 70);
    qInfo("lupdate finds %d texts in src/", mSources.size());
}

void TestTranslationCatalog::everyLanguageShipsAFile()
{
    QStringList expected;
    // One file per language row, named from its suffix, so "-en" gives the name ending in
    // "-en.ts". Comparing sorted lists fails on a missing file and on an extra one.
    for (const app::LanguageRow &row : app::LanguageTable::rows())
        expected << QStringLiteral("Ospray%1.ts").arg(QString::fromUtf8(row.suffix));
    expected.sort();
    QStringList shipped = QDir(translationsDir()).entryList({QStringLiteral("*.ts")}, QDir::Files);
    shipped.sort();
    QCOMPARE(shipped, expected);
}

void TestTranslationCatalog::everyTextTranslated_data()
{
    QTest::addColumn<QString>("suffix");
    // Each row is named by its suffix without the first character, so "-en" becomes "en".
    for (const app::LanguageRow &row : app::LanguageTable::rows())
        QTest::newRow(row.suffix + 1) << QString::fromUtf8(row.suffix);
}

void TestTranslationCatalog::everyTextTranslated()
{
    QFETCH(QString, suffix);
    Catalog shipped;
    QString language;
    QString error;
    QVERIFY2(readCatalog(translationsDir() + QStringLiteral("/Ospray%1.ts").arg(suffix), &shipped, &language, &error),
             qPrintable(error));
    QVERIFY2(!language.isEmpty(), "the file names no language");
    // The English file must repeat each source exactly.
    const bool english = suffix == QLatin1String("-en");

    QStringList faults;
    // Faults are gathered instead of failing on the first one, so a single run lists every problem
    // a language has.
    for (auto it = mSources.cbegin(); it != mSources.cend(); ++it) {
        const QString where = QStringLiteral("%1 \"%2\"").arg(it.key().first, it.key().second);
        const auto found = shipped.constFind(it.key());
        if (found == shipped.cend()) {
            faults << QStringLiteral("missing: ") + where;
            continue;
        }
        const Message &message = found.value();
        const QString &source = it.key().second;
        // A set type (unfinished, obsolete, vanished) is reported, and the text is still checked
        // below.
        if (!message.type.isEmpty())
            faults << message.type + QStringLiteral(": ") + where;
        // A blank translation skips the remaining checks, which would only restate the same fault.
        if (message.translation.trimmed().isEmpty()) {
            faults << QStringLiteral("empty: ") + where;
            continue;
        }
        if (english && message.translation != source)
            faults << QStringLiteral("English differs from its source: ") + where;
        if (placeholders(message.translation) != placeholders(source))
            faults << QStringLiteral("placeholders changed: ") + where;
        if (markup(message.translation) != markup(source))
            faults << QStringLiteral("markup changed: ") + where;
        // Only the number of line breaks is compared, not their positions.
        if (message.translation.count(QLatin1Char('\n')) != source.count(QLatin1Char('\n')))
            faults << QStringLiteral("line breaks changed: ") + where;
    }
    // Texts the sources no longer have: the file is out of date.
    for (auto it = shipped.cbegin(); it != shipped.cend(); ++it) {
        if (!mSources.contains(it.key()))
            faults << QStringLiteral("stale: %1 \"%2\"").arg(it.key().first, it.key().second);
    }
    QVERIFY2(faults.isEmpty(),
             qPrintable(faults.join(QLatin1Char('\n'))
                        + QStringLiteral("\n(cmake --build build --target ospray_lupdate, then translate)")));
}

OSPRAY_TEST_GUILESS_MAIN(TestTranslationCatalog)
#include "tst_translationcatalog.moc"
