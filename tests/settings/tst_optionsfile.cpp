/*
 * Tests WindowOptions, which reads four settings from the [Main] section of the INI file at a
 * given path and writes each change back through its setters, and ConfigFilePath. Each test gets a
 * fresh folder and names the file by its path there, so only the two path tests change the current
 * directory, and scope guards restore it. The cases cover defaults, how stored text maps to yes or
 * no and to a skin, in-place edits that keep comments, line breaks and other sections, files that
 * must be neither read nor replaced, and UTF-16 files rewritten in their own byte order.
 */
#include "TestData.h"
#include "settings/ConfigFile.h"
#include "settings/WindowOptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace sarnivo;

using sarnivo::test::ReadFileBytes;
using sarnivo::test::WriteFileBytes;

namespace {

// What takes Config.ini's place in the unreadable cases.
enum class InPlace { Folder, Fifo, NoReadPermission, LinkToDevZero, TooLarge };

// The text in UTF-16 of that byte order, after its byte order mark.
QByteArray utf16(const QString& text, QStringEncoder::Encoding encoding)
{
    // WriteBom makes the output start with a byte order mark, so both the file the test writes and
    // the expected rewrite include it.
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder(text);
}

} // namespace

// Registers InPlace with the meta-type system so it can travel in a QTest data column.
Q_DECLARE_METATYPE(InPlace)

// Each test gets a fresh folder; Config.ini is named by its path there.
class TestOptionsFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void withoutFile_defaultsThenFirstWriteCreatesIt();
    void storedValues_data();
    void storedValues();
    void setters_writeAndReadBack();
    void unreadableFile_givesDefaultsAndIsLeftAlone_data();
    void unreadableFile_givesDefaultsAndIsLeftAlone();
    void utf16File_isReadAndWrittenInKind_data();
    void utf16File_isReadAndWrittenInKind();
    void configFilePath_followsTheCurrentDirectory();
    void noCurrentDirectory_givesDefaultsAndWritesNothing();

private:
    QString configPath() const { return m_dir->filePath(u"Config.ini"_s); }

    std::optional<QTemporaryDir> m_dir;
};

void TestOptionsFile::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestOptionsFile::cleanup()
{
    m_dir.reset();
}

void TestOptionsFile::withoutFile_defaultsThenFirstWriteCreatesIt()
{
    WindowOptions options(configPath());
    // The object reports the path it was given, and the four getters below give the defaults: yes,
    // yes, yes and skin 1.
    QCOMPARE(options.settingsPath(), configPath());
    QCOMPARE(options.stayOnTop(), true);
    QCOMPARE(options.doubleClickOpens(), true);
    QCOMPARE(options.keepHistory(), true);
    QCOMPARE(options.skin(), 1);
    // Constructing the object and reading its values does not create the file.
    QVERIFY(!QFileInfo::exists(configPath()));

    QVERIFY(options.setStayOnTop(false));
    // The first setter creates the file holding only the key it set; the other options keep their
    // defaults.
    QCOMPARE(ReadFileBytes(configPath()), "[Main]\nOnTop=0\n"_ba);
    QCOMPARE(options.stayOnTop(), false);
    QCOMPARE(options.doubleClickOpens(), true);
}

void TestOptionsFile::storedValues_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("skin");

    // Exactly "1" is yes; the skin by the integer rule, 0 for one out of range.
    QTest::newRow("1") << "1"_ba << true << 1;
    QTest::newRow("3") << "3"_ba << false << 3;
    QTest::newRow("0x3") << "0x3"_ba << false << 3;
    QTest::newRow("$5") << "$5"_ba << false << 5;
    QTest::newRow("0") << "0"_ba << false << 0;
    // Six lies outside the accepted skins and reads as 0, while text that does not parse (the rows
    // from "abc" on) gives the default 1.
    QTest::newRow("6") << "6"_ba << false << 0;
    QTest::newRow("-1") << "-1"_ba << false << 0;
    QTest::newRow("abc") << "abc"_ba << false << 1;
    QTest::newRow("empty") << QByteArray() << false << 1;
    QTest::newRow("3 and a letter") << "3b"_ba << false << 1;
    QTest::newRow("01") << "01"_ba << false << 1;
    QTest::newRow("true") << "true"_ba << false << 1;
    // The stored text "1" with double quotes around it still counts as yes, so the quotes are not
    // part of the compared value.
    QTest::newRow("quoted 1") << "\"1\""_ba << true << 1;
}

void TestOptionsFile::storedValues()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, yes);
    QFETCH(int, skin);

    // The same text goes under all four keys, so one row checks the yes/no reading and the skin
    // reading together.
    QVERIFY(WriteFileBytes(configPath(), "[Main]\nOnTop=" + stored + "\nisDoubleClickOpen=" + stored
                                             + "\nKeepHistory=" + stored + "\nSkin=" + stored
                                             + '\n'));
    const WindowOptions options(configPath());
    QCOMPARE(options.stayOnTop(), yes);
    QCOMPARE(options.doubleClickOpens(), yes);
    QCOMPARE(options.keepHistory(), yes);
    QCOMPARE(options.skin(), skin);
}

void TestOptionsFile::setters_writeAndReadBack()
{
    // The starting file has a comment line and CR LF breaks, which the writes must keep.
    QVERIFY(WriteFileBytes(configPath(), "; mine\r\n[Main]\r\nSkin=2\r\n"));
    WindowOptions options(configPath());

    QVERIFY(options.setDoubleClickOpens(false));
    QVERIFY(options.setSkin(5));
    // Skins 0 and 6 are refused, and the file keeps 5, as the check below shows.
    QVERIFY(!options.setSkin(0));
    QVERIFY(!options.setSkin(6));
    QVERIFY(options.setStayOnTop(true));
    QVERIFY(options.setKeepHistory(false));

    QCOMPARE(options.doubleClickOpens(), false);
    QCOMPARE(options.skin(), 5);
    QCOMPARE(options.stayOnTop(), true);
    QCOMPARE(options.keepHistory(), false);
    // Skin is replaced where it stood. The new keys are added after it in the order their setters
    // first ran, and the comment and CR LF breaks are kept.
    QCOMPARE(
        ReadFileBytes(configPath()),
        "; mine\r\n[Main]\r\nSkin=5\r\nisDoubleClickOpen=0\r\nOnTop=1\r\nKeepHistory=0\r\n"_ba);
}

void TestOptionsFile::unreadableFile_givesDefaultsAndIsLeftAlone_data()
{
    QTest::addColumn<InPlace>("inPlace");
    QTest::newRow("a folder") << InPlace::Folder;
    QTest::newRow("a FIFO") << InPlace::Fifo;
    QTest::newRow("no read permission") << InPlace::NoReadPermission;
    QTest::newRow("a link to /dev/zero") << InPlace::LinkToDevZero;
    QTest::newRow("over 16 MiB") << InPlace::TooLarge;
}

void TestOptionsFile::unreadableFile_givesDefaultsAndIsLeftAlone()
{
    QFETCH(InPlace, inPlace);

    // Values that are not the defaults, in case any of them gets read.
    const QByteArray stored = "[Main]\nOnTop=0\nisDoubleClickOpen=0\nKeepHistory=0\nSkin=3\n";
    // The path in the local 8-bit encoding, as the POSIX calls below need it.
    const QByteArray path = QFile::encodeName(configPath());
    switch (inPlace) {
    case InPlace::Folder:
        QVERIFY(QDir(m_dir->path()).mkdir(u"Config.ini"_s));
        break;
    case InPlace::Fifo:
        // A FIFO that nobody writes to: opening it to read would wait forever.
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        break;
    case InPlace::NoReadPermission:
        QVERIFY(WriteFileBytes(configPath(), stored));
        // Write permission only, so opening the file to read fails.
        QVERIFY(QFile::setPermissions(configPath(), QFile::WriteOwner));
        // Permission bits do not stop root, so the test asks the system whether reading is still
        // allowed and skips if it is.
        if (::access(path.constData(), R_OK) == 0)
            QSKIP("This process reads files without read permission (running as root).");
        break;
    case InPlace::LinkToDevZero:
        // A symbolic link to a device that never ends; reading it whole would never finish.
        QVERIFY(QFile::link(u"/dev/zero"_s, configPath()));
        break;
    case InPlace::TooLarge: {
        // The stored values first, then past the limit: not to be read at all.
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(stored), stored.size());
        // 16 * 1024 * 1024 + 1 = 16777217 bytes, one past 16 MiB. The readable values sit at the
        // start, so reading them would show up as non-default results.
        QVERIFY(file.resize(16 * 1024 * 1024 + 1));
        break;
    }
    }
    struct stat before;
    // lstat looks at the entry itself, not at what a link points to, so the link case is compared
    // as a link.
    QCOMPARE(::lstat(path.constData(), &before), 0);

    WindowOptions options(configPath());
    QCOMPARE(options.stayOnTop(), true);
    QCOMPARE(options.doubleClickOpens(), true);
    QCOMPARE(options.keepHistory(), true);
    QCOMPARE(options.skin(), 1);

    // Each setter reports failure instead of overwriting what stands in the file's place.
    QVERIFY(!options.setStayOnTop(false));
    QVERIFY(!options.setKeepHistory(false));
    QVERIFY(!options.setSkin(2));
    struct stat after;
    QCOMPARE(::lstat(path.constData(), &after), 0);
    // Same inode, type and size: the entry was neither replaced by a new file nor changed.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
    // System is included so that a FIFO or link is listed too; the single entry means no temporary
    // or backup file was left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{u"Config.ini"_s});
    if (inPlace == InPlace::NoReadPermission)
        QVERIFY(QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner));
}

void TestOptionsFile::utf16File_isReadAndWrittenInKind_data()
{
    QTest::addColumn<QStringEncoder::Encoding>("encoding");
    QTest::addColumn<QString>("lineBreak");

    // Both byte orders with CR LF, and little-endian with LF, so the byte order and the line break
    // are each varied on their own.
    QTest::newRow("little-endian, CR LF") << QStringEncoder::Utf16LE << u"\r\n"_s;
    QTest::newRow("big-endian, CR LF") << QStringEncoder::Utf16BE << u"\r\n"_s;
    QTest::newRow("little-endian, LF") << QStringEncoder::Utf16LE << u"\n"_s;
}

void TestOptionsFile::utf16File_isReadAndWrittenInKind()
{
    QFETCH(QStringEncoder::Encoding, encoding);
    QFETCH(QString, lineBreak);

    // As Notepad saves it, with a comment and a section of someone else's.
    const QStringList lines = {u"; 设置"_s, u"[Main]"_s, u"OnTop=0"_s, u"Skin=4"_s,
                               QString(),   u"[其他]"_s, u"名字=值"_s};
    // The whole text is encoded with a byte order mark in the row's byte order.
    QVERIFY(WriteFileBytes(configPath(), utf16(lines.join(lineBreak) + lineBreak, encoding)));

    WindowOptions options(configPath());
    QCOMPARE(options.stayOnTop(), false);
    QCOMPARE(options.skin(), 4);
    QCOMPARE(options.doubleClickOpens(), true);

    QVERIFY(options.setSkin(2));
    QVERIFY(options.setDoubleClickOpens(false));
    // Expected result: Skin changed in place and isDoubleClickOpen added at the end of [Main],
    // before the blank line. Everything else, including the Chinese comment and the other section,
    // must stay byte-identical in the same encoding and line breaks.
    QStringList changed = lines;
    changed[3] = u"Skin=2"_s;
    changed.insert(4, u"isDoubleClickOpen=0"_s);
    QCOMPARE(ReadFileBytes(configPath()), utf16(changed.join(lineBreak) + lineBreak, encoding));
    QCOMPARE(options.skin(), 2);
    QCOMPARE(options.doubleClickOpens(), false);
}

void TestOptionsFile::configFilePath_followsTheCurrentDirectory()
{
    // The window's settings file is Config.ini in the current directory of
    // the moment the path is asked for.
    const QString saved = QDir::currentPath();
    // Restores the starting directory however the test ends.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(saved); });
    QTemporaryDir other;
    QVERIFY(other.isValid());
    QVERIFY(WriteFileBytes(other.filePath(u"Config.ini"_s), "[Main]\nOnTop=0\nSkin=4\n"));

    QVERIFY(QDir::setCurrent(m_dir->path()));
    QCOMPARE(ConfigFilePath(), configPath());
    // The first folder has no Config.ini, so the skin is the default 1; the other folder's file
    // gives 4.
    QCOMPARE(WindowOptions(ConfigFilePath()).skin(), 1);

    QVERIFY(QDir::setCurrent(other.path()));
    QCOMPARE(ConfigFilePath(), other.filePath(u"Config.ini"_s));
    QCOMPARE(WindowOptions(ConfigFilePath()).skin(), 4);
}

void TestOptionsFile::noCurrentDirectory_givesDefaultsAndWritesNothing()
{
    const QString saved = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(saved); });
    QTemporaryDir gone;
    QVERIFY(gone.isValid());
    QVERIFY(QDir::setCurrent(gone.path()));
    QVERIFY(gone.remove());
    // Without a current directory the path must not fall back to "/Config.ini".
    const QString atRoot = u"/Config.ini"_s;
    const bool rootHadConfig = QFileInfo::exists(atRoot);

    // With the current directory deleted, the path is empty rather than pointing at the root.
    QCOMPARE(ConfigFilePath(), QString());
    // An object built on the empty path gives the defaults, refuses to write, and creates nothing
    // at the root.
    WindowOptions options(ConfigFilePath());
    QCOMPARE(options.stayOnTop(), true);
    QCOMPARE(options.skin(), 1);
    QVERIFY(!options.setStayOnTop(false));
    QCOMPARE(QFileInfo::exists(atRoot), rootHadConfig);
}

QTEST_GUILESS_MAIN(TestOptionsFile)
#include "tst_optionsfile.moc"
