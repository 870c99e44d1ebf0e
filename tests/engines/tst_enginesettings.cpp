/*
 * Tests how engine settings are read from and written to an INI file. ReadEngineSettings turns the
 * [Engines] section into a list of built-in engines with base addresses, and WriteEngineOrder
 * stores an Order key. Each test puts bytes into a temporary Config.ini, calls the function under
 * test, and compares the result, flattened by describe into "id=address" lines, with kDefault or a
 * variant of it. Read cases cover a missing section or file, messy Order lists, moved addresses
 * and values refused as addresses; write cases check that the order reads back and the rest of the
 * file stays.
 */
#include "TestData.h"
#include "engines/EngineSettings.h"
#include "settings/IniFile.h"
#include "sources/SourcesFile.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

using sarnivo::test::WriteFileBytes;

namespace {

// Each engine as "id=base address", in order.
QStringList describe(const QList<ConfiguredEngine>& engines)
{
    QStringList lines;
    for (const ConfiguredEngine& configured : engines)
        lines << configured.engine.id() + u'=' + configured.baseAddress.toString();
    return lines;
}

// The expected list whenever the file changes nothing: each built-in engine at its own address, in
// this order.
const QStringList kDefault = {
    u"baidu=https://www.baidu.com"_s,
    u"bing=https://cn.bing.com"_s,
    u"sogou=https://www.sogou.com"_s,
    u"so360=https://www.so.com"_s,
    u"duckduckgo=https://html.duckduckgo.com"_s,
};

QStringList defaultWith(const QString& id, const QString& base)
{
    QStringList lines = kDefault;
    for (QString& line : lines) {
        if (line.startsWith(id + u'='))
            line = id + u'=' + base;
    }
    return lines;
}

} // namespace

class TestEngineSettings : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void missingFile_givesDefault();
    void writtenOrder_readsBack_data();
    void writtenOrder_readsBack();
    void writeOrder_intoAFolder_fails();
};

void TestEngineSettings::read_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("engines");

    QTest::newRow("no section") << QByteArray("[Window]\nbing=http://x.example\n") << kDefault;
    QTest::newRow("order") << QByteArray("[Engines]\nOrder=duckduckgo,bing\n")
                           << QStringList({u"duckduckgo=https://html.duckduckgo.com"_s,
                                           u"bing=https://cn.bing.com"_s});
    // Section and key names match without regard to case, CRLF line ends are read, and ids are
    // trimmed and matched without regard to case: " Sogou , google,, bing,sogou ," gives sogou
    // then bing, with google unknown, the blanks dropped and the second sogou dropped as a repeat.
    QTest::newRow("order: blanks, case, unknown and repeated ids")
        << QByteArray("[engines]\r\norder = Sogou , google,, bing,sogou ,\r\n")
        << QStringList({u"sogou=https://www.sogou.com"_s, u"bing=https://cn.bing.com"_s});
    // An Order with no known id falls back to the default rather than an empty list.
    QTest::newRow("order: nothing known")
        << QByteArray("[Engines]\nOrder=google,,yahoo\n") << kDefault;
    QTest::newRow("order: empty") << QByteArray("[Engines]\nOrder=\n") << kDefault;
    QTest::newRow("moved engine, port") << QByteArray("[Engines]\nbing=http://127.0.0.1:8080\n")
                                        << defaultWith(u"bing"_s, u"http://127.0.0.1:8080"_s);
    // The expected address has its scheme and host in lower case and no closing slash.
    QTest::newRow("moved engine, upper case, closing slash")
        << QByteArray("[Engines]\nso360=HTTPS://SO.Example/\n")
        << defaultWith(u"so360"_s, u"https://so.example"_s);
    QTest::newRow("moved engine kept in its place in the order")
        << QByteArray("[Engines]\nOrder=sogou,duckduckgo\nduckduckgo=http://localhost:81\n")
        << QStringList({u"sogou=https://www.sogou.com"_s, u"duckduckgo=http://localhost:81"_s});
    QTest::newRow("unknown engine's address")
        << QByteArray("[Engines]\ngoogle=https://g.example\n") << kDefault;

    // Each value must be refused, leaving bing at its built-in address: another scheme, no scheme,
    // no host, a path, a query, user info, a port over 65535, a blank in the host, and an empty
    // value.
    const char* const notAnAddress[] = {
        "ftp://bing.example",         "www.bing.example",         "https://",
        "https://bing.example/path",  "https://bing.example?q=1", "http://user@bing.example",
        "https://bing.example:99999", "https://bing .example",    "",
    };
    for (const char* value : notAnAddress)
        QTest::addRow("not an address: %s", value) << QByteArray("[Engines]\nbing=") + value + "\n"
                                                   << kDefault;
}

void TestEngineSettings::read()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, engines);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Config.ini"_s);
    QVERIFY(WriteFileBytes(path, ini));
    QCOMPARE(describe(ReadEngineSettings(path, BuiltInEngines())), engines);
}

void TestEngineSettings::missingFile_givesDefault()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(describe(ReadEngineSettings(dir.filePath(u"Config.ini"_s), BuiltInEngines())),
             kDefault);
    // A folder where the file should be cannot be read.
    QCOMPARE(describe(ReadEngineSettings(dir.path(), BuiltInEngines())), kDefault);
}

void TestEngineSettings::writtenOrder_readsBack_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("engines");

    // The [Window] key lets the test see that writing the order leaves other sections alone; the
    // bing address must survive beside the new order.
    const QByteArray moved = "[Window]\nTop=1\n[Engines]\nbing=http://127.0.0.1:8080\n";
    QTest::newRow("new file") << QByteArray() << QStringList{u"so360"_s, u"baidu"_s}
                              << QStringList{u"so360=https://www.so.com"_s,
                                             u"baidu=https://www.baidu.com"_s};
    QTest::newRow("beside a moved engine")
        << moved << QStringList{u"duckduckgo"_s, u"bing"_s}
        << QStringList{u"duckduckgo=https://html.duckduckgo.com"_s,
                       u"bing=http://127.0.0.1:8080"_s};
    QTest::newRow("over an earlier order")
        << QByteArray("[Engines]\nOrder=sogou,bing\n") << QStringList{u"bing"_s}
        << QStringList{u"bing=https://cn.bing.com"_s};
    // An empty id list reads back as the default, as an empty Order does when read.
    QTest::newRow("no engines: the default again")
        << QByteArray("[Engines]\nOrder=sogou\n") << QStringList() << kDefault;
}

void TestEngineSettings::writtenOrder_readsBack()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, engines);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Config.ini"_s);
    // For the "new file" row nothing is written first, so WriteEngineOrder must create the file
    // itself.
    if (!ini.isEmpty())
        QVERIFY(WriteFileBytes(path, ini));
    QVERIFY(WriteEngineOrder(path, ids));
    QCOMPARE(describe(ReadEngineSettings(path, BuiltInEngines())), engines);
    // Order holds the ids exactly as given, joined by commas.
    QCOMPARE(IniFile(path).find(u"Engines"_s, u"Order"_s), std::optional(ids.join(u',')));
    // The rest of the file is as it was.
    QCOMPARE(IniFile(path).find(u"Window"_s, u"Top"_s),
             ini.contains("Top=1") ? std::optional(u"1"_s) : std::nullopt);
}

void TestEngineSettings::writeOrder_intoAFolder_fails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder at the path cannot be written to, so WriteEngineOrder must report failure.
    QVERIFY(!WriteEngineOrder(dir.path(), {u"bing"_s}));
}

QTEST_APPLESS_MAIN(TestEngineSettings)

#include "tst_enginesettings.moc"
