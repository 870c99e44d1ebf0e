/*
 * Tests the free functions ReadIniStr, ReadIniInt, WriteIniStr and ConfigFilePath, which work on
 * Config.ini in the process's current directory. The cases check the defaults returned when no
 * file exists, how stored text reads back as a string and as an integer, and that the path is
 * worked out again on each call. They also check the failure results when Config.ini is a folder,
 * when the current directory has been deleted, or when the folder cannot be written.
 */
#include "TestData.h"
#include "settings/IniHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace sarnivo;

using sarnivo::test::ReadFileBytes;
using sarnivo::test::WriteFileBytes;

namespace {

// Section and key names shared by the reads and writes, so each pair of calls addresses the same
// entry.
const QString kMain = u"Main"_s;
const QString kOnTop = u"OnTop"_s;
const QString kSkin = u"Skin"_s;

} // namespace

// Each test runs with a fresh temporary folder as the current directory.
class TestIniHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void withoutFile_defaultsThenFirstWriteCreatesIt();
    void storedValues_data();
    void storedValues();
    void eachCall_usesTheCurrentDirectoryOfThatMoment();
    void configIsDirectory_givesFailureResults();
    void deletedCurrentDirectory_givesFailureResults();
    void unwritableCurrentDirectory_writeFails();

private:
    // The directory the test run started in; cleanup returns to it before the temporary folder is
    // deleted.
    QString m_savedCurrent;
    // Held in an optional so that init can build a new folder for each test with emplace and
    // cleanup can delete it with reset.
    std::optional<QTemporaryDir> m_dir;
};

void TestIniHelper::init()
{
    m_savedCurrent = QDir::currentPath();
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestIniHelper::cleanup()
{
    // Leaves the temporary folder before it is removed, so the process is not left with a deleted
    // folder as its current directory.
    QVERIFY(QDir::setCurrent(m_savedCurrent));
    m_dir.reset();
}

void TestIniHelper::withoutFile_defaultsThenFirstWriteCreatesIt()
{
    QCOMPARE(ReadIniStr(kMain, kOnTop, u"1"_s), u"1"_s);
    QCOMPARE(ReadIniInt(kMain, kSkin, 1), 1);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(u"Config.ini"_s)));

    QVERIFY(WriteIniStr(kMain, kOnTop, u"0"_s));
    // The new file holds just the section header and the one key, with LF line breaks and no blank
    // lines.
    QCOMPARE(ReadFileBytes(m_dir->filePath(u"Config.ini"_s)), QByteArray("[Main]\nOnTop=0\n"));
    QCOMPARE(ReadIniStr(kMain, kOnTop, u"1"_s), u"0"_s);
}

void TestIniHelper::storedValues_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");

    // Each row stores the same text under OnTop and Skin. The text is read back unchanged as a
    // string, and ReadIniInt with default 1 gives the number, which is 1 when the text is not an
    // integer.
    QTest::newRow("3") << QByteArray("3") << u"3"_s << 3;
    QTest::newRow("0x3") << QByteArray("0x3") << u"0x3"_s << 3;
    QTest::newRow("$3") << QByteArray("$3") << u"$3"_s << 3;
    QTest::newRow("-1") << QByteArray("-1") << u"-1"_s << -1;
    QTest::newRow("abc") << QByteArray("abc") << u"abc"_s << 1;
    QTest::newRow("empty") << QByteArray() << QString() << 1;
    QTest::newRow("3 and a letter") << QByteArray("3b") << u"3b"_s << 1;
    QTest::newRow("01") << QByteArray("01") << u"01"_s << 1;
    QTest::newRow("true") << QByteArray("true") << u"true"_s << 1;
}

void TestIniHelper::storedValues()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    QFETCH(int, number);

    // Both keys get the same bytes, so a single row checks the string read and the integer read
    // together.
    QVERIFY(WriteFileBytes(u"Config.ini"_s, "[Main]\nOnTop=" + stored + "\nSkin=" + stored + '\n'));
    QCOMPARE(ReadIniStr(kMain, kOnTop, u"1"_s), text);
    QCOMPARE(ReadIniInt(kMain, kSkin, 1), number);
}

void TestIniHelper::eachCall_usesTheCurrentDirectoryOfThatMoment()
{
    QTemporaryDir other;
    QVERIFY(other.isValid());
    QVERIFY(WriteFileBytes(other.filePath(u"Config.ini"_s), "[Main]\nOnTop=0\nSkin=4\n"));

    QCOMPARE(ConfigFilePath(), m_dir->path() + u"/Config.ini"_s);
    QCOMPARE(ReadIniStr(kMain, kOnTop, u"1"_s), u"1"_s);

    QVERIFY(QDir::setCurrent(other.path()));
    QCOMPARE(ConfigFilePath(), other.path() + u"/Config.ini"_s);
    // After the switch, reads see the other folder's file, so no earlier lookup is reused.
    QCOMPARE(ReadIniStr(kMain, kOnTop, u"1"_s), u"0"_s);
    QCOMPARE(ReadIniInt(kMain, kSkin, 1), 4);

    QVERIFY(QDir::setCurrent(m_dir->path()));
    QVERIFY(WriteIniStr(kMain, kSkin, u"2"_s));
    // A write after switching back creates a fresh file in the first folder holding only that key,
    // and the other folder's file stays byte for byte the same.
    QCOMPARE(ReadFileBytes(m_dir->filePath(u"Config.ini"_s)), QByteArray("[Main]\nSkin=2\n"));
    QCOMPARE(ReadFileBytes(other.filePath(u"Config.ini"_s)), QByteArray("[Main]\nOnTop=0\nSkin=4\n"));
}

void TestIniHelper::configIsDirectory_givesFailureResults()
{
    QVERIFY(QDir().mkdir(u"Config.ini"_s));

    // The failure results, not the defaults: "" is not "1", -1 is no skin.
    QCOMPARE(ReadIniStr(kMain, kOnTop, u"1"_s), QString());
    QCOMPARE(ReadIniInt(kMain, kSkin, 1), -1);
    // Writing fails, and the next check confirms the folder is still there and was not replaced by
    // a file.
    QVERIFY(!WriteIniStr(kMain, kOnTop, u"0"_s));
    QVERIFY(QFileInfo(m_dir->filePath(u"Config.ini"_s)).isDir());
}

void TestIniHelper::deletedCurrentDirectory_givesFailureResults()
{
    QTemporaryDir gone;
    QVERIFY(gone.isValid());
    QVERIFY(QDir::setCurrent(gone.path()));
    QVERIFY(gone.remove());
    // Without a current directory the path must not fall back to "/Config.ini".
    const QString atRoot = u"/Config.ini"_s;
    // Remembers whether the root already had a Config.ini, so the final check only detects a file
    // created by these calls.
    const bool rootHadConfig = QFileInfo::exists(atRoot);

    QCOMPARE(ConfigFilePath(), QString());
    QCOMPARE(ReadIniStr(kMain, kOnTop, u"1"_s), QString());
    QCOMPARE(ReadIniInt(kMain, kSkin, 1), -1);
    QVERIFY(!WriteIniStr(kMain, kOnTop, u"0"_s));
    QCOMPARE(QFileInfo::exists(atRoot), rootHadConfig);
}

void TestIniHelper::unwritableCurrentDirectory_writeFails()
{
    const auto permissions = QFile::permissions(m_dir->path());
    // Keeps read and execute so the folder can still be listed and entered, and removes only write
    // permission.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
    // Puts the permissions back when the test ends so that cleanup can delete the folder.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(m_dir->path(), permissions); });
    // Permission bits do not stop root, so the test asks the system whether writing is still
    // allowed and skips if it is.
    if (::access(QFile::encodeName(m_dir->path()).constData(), W_OK) == 0)
        QSKIP("This process writes into read-only folders (running as root); the failure path "
              "is covered by configIsDirectory and deletedCurrentDirectory.");

    QVERIFY(!WriteIniStr(kMain, kOnTop, u"0"_s));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(u"Config.ini"_s)));
}

QTEST_GUILESS_MAIN(TestIniHelper)
#include "tst_inihelper.moc"
