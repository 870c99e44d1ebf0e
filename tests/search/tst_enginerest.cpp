/*
 * Tests EngineRest, which keeps each engine's block count and rest end time in an ini file under a
 * fresh temporary folder. The clock is passed in as a function, so tests move time by changing
 * m_now. A block starts a rest that doubles each time up to a day, and an answer clears the
 * engine's rest and count. Two objects over one file see each other's writes. A file that cannot
 * be read as rest data counts as empty and is replaced on the next block, and the default path
 * follows XDG_STATE_HOME.
 */
#include "TestData.h"

#include "search/EngineRest.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

using namespace sarnivo;

class TestEngineRest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void restDoublesAtEachBlock_upToADay();
    void answer_endsTheRestAndTheCount();
    void twoPrograms_shareOneFile();
    void foreignFile_isIgnoredAndReplaced_data();
    void foreignFile_isIgnoredAndReplaced();
    void defaultFile_isInTheStateFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QDateTime m_now;
    QString path() const { return m_dir->filePath(u"state/engines.ini"_s); }
    EngineRest rest()
    {
        // The lambda reads m_now on every call, so advancing m_now moves the clock of every
        // EngineRest built here.
        return EngineRest(path(), [this] { return m_now; });
    }
};

void TestEngineRest::init()
{
    // A new temporary folder for each test means no state file carries over between tests.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_now = QDateTime(QDate(2026, 12, 13), QTime(10, 32), Qt::UTC);
}

// 10 minutes, then twice as long at each further block, never more than a day.
void TestEngineRest::restDoublesAtEachBlock_upToADay()
{
    EngineRest engines = rest();
    QVERIFY(!engines.restsUntil(u"baidu"_s).isValid());
    // The rest is 10 minutes times 2 to the power of (block count minus 1): 10, 20, up to 1280.
    // The next step would be 2560, which is capped at 1440, one day, and stays there.
    const QList<int> minutes = {10, 20, 40, 80, 160, 320, 640, 1280, 1440, 1440};
    for (const int length : minutes) {
        QVERIFY(engines.blocked(u"baidu"_s));
        QCOMPARE(engines.restsUntil(u"baidu"_s), m_now.addSecs(length * 60));
        // Blocked again the moment the rest ends, as a search would find it.
        m_now = m_now.addSecs(length * 60);
        QVERIFY(!engines.restsUntil(u"baidu"_s).isValid());
    }
    QVERIFY(!engines.restsUntil(u"bing"_s).isValid());
}

void TestEngineRest::answer_endsTheRestAndTheCount()
{
    EngineRest engines = rest();
    QVERIFY(engines.blocked(u"bing"_s));
    QVERIFY(engines.blocked(u"bing"_s));
    QVERIFY(engines.blocked(u"sogou"_s));
    // The answer clears only bing's rest and count; sogou's rest is untouched.
    QVERIFY(engines.answered(u"bing"_s));
    QVERIFY(!engines.restsUntil(u"bing"_s).isValid());
    QCOMPARE(engines.restsUntil(u"sogou"_s), m_now.addSecs(10 * 60));
    // The next block starts over at ten minutes.
    QVERIFY(engines.blocked(u"bing"_s));
    QCOMPARE(engines.restsUntil(u"bing"_s), m_now.addSecs(10 * 60));
}

// The window and the command line each keep their own object over one file.
void TestEngineRest::twoPrograms_shareOneFile()
{
    EngineRest window = rest();
    EngineRest commandLine = rest();
    QVERIFY(window.blocked(u"so360"_s));
    QCOMPARE(commandLine.restsUntil(u"so360"_s), m_now.addSecs(10 * 60));
    QVERIFY(commandLine.blocked(u"so360"_s));
    // commandLine's block is the second one recorded in the shared file, so window now reads a
    // 20-minute rest.
    QCOMPARE(window.restsUntil(u"so360"_s), m_now.addSecs(20 * 60));
    QVERIFY(commandLine.answered(u"so360"_s));
    QVERIFY(!window.restsUntil(u"so360"_s).isValid());
}

void TestEngineRest::foreignFile_isIgnoredAndReplaced_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("a settings file") << QByteArray("[Engines]\nOrder=bing\nbing=http://x\n");
    QTest::newRow("a time that is none") << QByteArray("[bing]\nuntil=soon\nblocks=1\n");
    QTest::newRow("a count that is none") << QByteArray("[bing]\nuntil=2099-01-01T00:00:00Z\n"
                                                        "blocks=-3\n");
    QTest::newRow("half an entry") << QByteArray("[bing]\nuntil=2099-01-01T00:00:00Z\n");
    // The explicit length keeps the leading zero byte in the data instead of ending the string
    // there.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe[bing]\x01", 8);
}

// A file that is not one of ours rests nothing, and the next block writes
// one that is.
void TestEngineRest::foreignFile_isIgnoredAndReplaced()
{
    QFETCH(QByteArray, content);

    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    QVERIFY(test::WriteFileBytes(path(), content));
    EngineRest engines = rest();
    QVERIFY(!engines.restsUntil(u"bing"_s).isValid());
    QVERIFY(engines.blocked(u"sogou"_s));
    QCOMPARE(engines.restsUntil(u"sogou"_s), m_now.addSecs(10 * 60));
    QVERIFY(!engines.restsUntil(u"bing"_s).isValid());
    // Different bytes afterwards show the block rewrote the file in its own format.
    QVERIFY(test::ReadFileBytes(path()) != content);
}

void TestEngineRest::defaultFile_isInTheStateFolder()
{
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", m_dir->path().toUtf8());
    const QString file = EngineRest::DefaultFilePath();
    // The old value is put back before the compare, so a failing compare cannot leave the override
    // set for later tests.
    if (saved.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", saved);
    QCOMPARE(file, m_dir->path() + u"/sarnivo/engines.ini"_s);
}

QTEST_GUILESS_MAIN(TestEngineRest)
#include "tst_enginerest.moc"
