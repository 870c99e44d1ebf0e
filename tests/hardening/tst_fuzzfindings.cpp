// Inputs the fuzzers (fuzz/) found, kept here so that they stay fixed.
#include "settings/IniFile.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestFuzzFindings : public QObject
{
    Q_OBJECT

private slots:
    void iniWrite_readsBackWhatWasWritten_data();
    void iniWrite_readsBackWhatWasWritten();
};

void TestFuzzFindings::iniWrite_readsBackWhatWasWritten_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // fuzz_ini_file: U+FEFF at the start of a name or value was written out
    // but dropped when the line was decoded on read, so the key was never
    // found again.
    QTest::newRow("section starts with U+FEFF (found)")
        << QByteArray() << u" \uFEFFp!"_s << u"Skin"_s << u"3"_s;
    QTest::newRow("key starts with U+FEFF")
        << "[Main]\n"_ba << u"Main"_s << u"\uFEFFSkin"_s << u"3"_s;
    QTest::newRow("value starts with U+FEFF")
        << "[Main]\n"_ba << u"Main"_s << u"Skin"_s << u"\uFEFF3"_s;
}

void TestFuzzFindings::iniWrite_readsBackWhatWasWritten()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    const std::optional<QByteArray> written = sarnivo::SetIniValue(file, section, key, value);
    QVERIFY(written);
    QCOMPARE(sarnivo::FindIniValue(*written, section, key), std::optional<QString>(value));
}

QTEST_GUILESS_MAIN(TestFuzzFindings)
#include "tst_fuzzfindings.moc"
