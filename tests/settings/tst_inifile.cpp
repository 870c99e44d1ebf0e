/*
 * Exercises IniFile, a reader and writer of section/key/value text files, against real files in a
 * fresh temporary folder. init creates that folder before every test and cleanup deletes it after,
 * so each test starts empty, and configPath names Config.ini inside it. Tests write raw bytes with
 * WriteFileBytes and drive IniFile through value, intValue, find, setValue and remove. They then
 * compare the bytes read back and list the folder, so a leftover extra file would show. The later
 * tests build failure conditions (a directory in the file's place, a file as parent, a file size
 * limit, removed permissions) and check that failures are reported while the old bytes stay.
 */
#include "TestData.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace sarnivo;

using sarnivo::test::ReadFileBytes;
using sarnivo::test::WriteFileBytes;

namespace {

// The fallback passed to reads; it differs from every value the test files store, so getting it
// back shows the entry was not found.
const QString kDefault = u"dflt"_s;

// Everything in the folder, so that a leftover temporary file shows.
QStringList entriesOf(const QString& folder)
{
    // Hidden and System are included so a dot-named file or any special entry is listed too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                  | QDir::System);
}

// Root (or CAP_DAC_OVERRIDE) reads and writes whatever the permission bits say.
bool permissionsIgnored(const QString& path, int accessMode)
{
    // access() checks with the real user ID. A zero return for a mode the permission bits deny
    // means the process bypasses them, and the permission tests skip themselves.
    return ::access(QFile::encodeName(path).constData(), accessMode) == 0;
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void read_data();
    void read();
    void readInt_data();
    void readInt();
    void readMissingFile_givesDefaultAndCreatesNothing();

    void write_data();
    void write();
    void writeUnstorable_data();
    void writeUnstorable();
    void successiveWrites_keepEveryOption();
    void write_keepsPermissionsAndSymlink();

    void remove_data();
    void remove();
    void removeWhatIsNotThere_writesNothing_data();
    void removeWhatIsNotThere_writesNothing();

    void tenMegabyteLine_readAndKeptByteForByte();
    void binaryFile_readsDefaultsAndKeepsItsBytes();
    void directoryNamedConfig_givesFailureResults();
    void parentIsAFile_readsDefaultWriteFails();
    void writeCutShortByFullDisk_keepsOldFile();
    void unwritableFolder_writeFailsKeepsFile();
    void unreadable_data();
    void unreadable();

private:
    QString folder() const { return m_dir->path(); }
    QString configPath() const { return m_dir->filePath(u"Config.ini"_s); }

    // std::optional lets init construct a new QTemporaryDir for each test, and lets cleanup
    // destroy it, which deletes the folder with its content.
    std::optional<QTemporaryDir> m_dir;
};

void TestIniFile::init()
{
    // emplace replaces any earlier folder with a new one; isValid fails the test if it could not
    // be created.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestIniFile::cleanup()
{
    m_dir.reset();
}

// Rows fix the read rules. Section and key names compare without case (non-ASCII too) and without
// surrounding blanks, and only ';' starts a comment. The first matching key wins, but later
// sections of the same name are searched as well. Lines before any header belong to no section,
// and one pair of matching quotes is removed after blanks are trimmed.
void TestIniFile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString main = u"Main"_s;
    const QString onTop = u"OnTop"_s;
    QTest::newRow("exact") << QByteArray("[Main]\nOnTop=0\n") << main << onTop << u"0"_s;
    QTest::newRow("section in other case")
        << QByteArray("[mAIN]\nOnTop=0") << main << onTop << u"0"_s;
    QTest::newRow("key in other case") << QByteArray("[Main]\nONTOP=0") << main << onTop << u"0"_s;
    QTest::newRow("non-ASCII names in other case")
        << QByteArray("[ÄÖ]\nÉcran=1\n") << u"äö"_s << u"écran"_s << u"1"_s;
    // Blanks and tabs around and inside the header brackets, around the key, the '=' and the value
    // are all ignored, and a CR before the LF is dropped.
    QTest::newRow("blanks around names and value")
        << QByteArray(" \t[ Main ]\t\n  OnTop \t=  0 \t\r\n") << main << onTop << u"0"_s;
    QTest::newRow("names asked with blanks")
        << QByteArray("[Main]\nOnTop=0\n") << u" Main\t"_s << u" OnTop "_s << u"0"_s;
    QTest::newRow("missing section")
        << QByteArray("[Other]\nOnTop=0\n") << main << onTop << kDefault;
    QTest::newRow("missing key") << QByteArray("[Main]\nSkin=3\n") << main << onTop << kDefault;
    QTest::newRow("key of the next section")
        << QByteArray("[Main]\n[Other]\nOnTop=0\n") << main << onTop << kDefault;
    QTest::newRow("key before any section")
        << QByteArray("OnTop=0\n[Main]\n") << main << onTop << kDefault;
    QTest::newRow("commented key")
        << QByteArray("[Main]\n;OnTop=0\n  ; OnTop=0\n") << main << onTop << kDefault;
    // '#' is an ordinary character here, so '#OnTop' is itself a key name.
    QTest::newRow("hash starts no comment")
        << QByteArray("[Main]\n#OnTop=0\n") << main << u"#OnTop"_s << u"0"_s;
    QTest::newRow("line without equals")
        << QByteArray("[Main]\nOnTop\n") << main << onTop << kDefault;
    // A line starting with '=' has an empty key, which no asked name matches, not even an empty
    // one.
    QTest::newRow("line with empty key")
        << QByteArray("[Main]\n=0\n") << main << QString() << kDefault;
    QTest::newRow("empty value") << QByteArray("[Main]\nOnTop=\n") << main << onTop << QString();
    QTest::newRow("blank value") << QByteArray("[Main]\nOnTop= \t \n") << main << onTop
                                 << QString();
    QTest::newRow("first duplicate wins")
        << QByteArray("[Main]\nOnTop=0\nontop=1\n") << main << onTop << u"0"_s;
    QTest::newRow("second section of the name")
        << QByteArray("[Main]\na=1\n[Other]\n[main]\nOnTop=0\n") << main << onTop << u"0"_s;
    QTest::newRow("equals in value")
        << QByteArray("[Main]\nurl=a=b\n") << main << u"url"_s << u"a=b"_s;
    // A line's key ends at its first '=', so 'a=b=c' holds key 'a' with value 'b=c', and asking
    // for key 'a=b' finds nothing.
    QTest::newRow("equals in asked key")
        << QByteArray("[Main]\na=b=c\n") << main << u"a=b"_s << kDefault;
    QTest::newRow("double quotes")
        << QByteArray("[Main]\nOnTop=\"0 \"\n") << main << onTop << u"0 "_s;
    QTest::newRow("single quotes") << QByteArray("[Main]\nOnTop='x'\n") << main << onTop << u"x"_s;
    QTest::newRow("one pair only")
        << QByteArray("[Main]\nOnTop=\"\"x\"\"\n") << main << onTop << u"\"x\""_s;
    QTest::newRow("quotes inside blanks")
        << QByteArray("[Main]\nOnTop=  ' a '  \n") << main << onTop << u" a "_s;
    // Quotes are removed only when both ends carry the same quote character. A lone quote, or a
    // quote at one end only, is kept as it is.
    QTest::newRow("unmatched quotes")
        << QByteArray("[Main]\nOnTop=\"x'\n") << main << onTop << u"\"x'"_s;
    QTest::newRow("lone quote") << QByteArray("[Main]\nOnTop=\"\n") << main << onTop << u"\""_s;
    QTest::newRow("quote at one end")
        << QByteArray("[Main]\nOnTop=\"x\n") << main << onTop << u"\"x"_s;
    QTest::newRow("CRLF") << QByteArray("[Main]\r\nOnTop=0\r\n") << main << onTop << u"0"_s;
    QTest::newRow("no final line break")
        << QByteArray("[Main]\nOnTop=0") << main << onTop << u"0"_s;
    QTest::newRow("byte order mark")
        << QByteArray("\xEF\xBB\xBF[Main]\nOnTop=0\n") << main << onTop << u"0"_s;
    QTest::newRow("UTF-8 value") << QByteArray("[Main]\nName=电影\n") << main << u"Name"_s
                                 << u"电影"_s;
    QTest::newRow("invalid UTF-8 in value") << QByteArray("[Main]\nName=a\xFF"
                                                          "b\n")
                                            << main << u"Name"_s << u"a\uFFFDb"_s;
    QTest::newRow("unclosed bracket is no header")
        << QByteArray("[Other]\n[Main\nOnTop=0\n") << main << onTop << kDefault;
    // An empty header '[]' still starts a new section, so the key after it no longer belongs to
    // Main.
    QTest::newRow("empty brackets end the section")
        << QByteArray("[Main]\n[]\nOnTop=0\n") << main << onTop << kDefault;
    // Text after the closing bracket is ignored, so the header still names Main.
    QTest::newRow("text after header")
        << QByteArray("[Main] ; options\nOnTop=0\n") << main << onTop << u"0"_s;

    // Values are cut to 2047 characters. The cut counts QString characters, not bytes, so 3000 CJK
    // characters (9000 UTF-8 bytes) still give 2047 of them.
    const QByteArray head("[Main]\nLong=");
    QTest::newRow("longer than 2047")
        << head + QByteArray(3000, 'a') << main << u"Long"_s << QString(2047, u'a');
    QTest::newRow("exactly 2047") << head + QByteArray(2047, 'b') << main << u"Long"_s
                                  << QString(2047, u'b');
    QTest::newRow("2047 characters, not bytes")
        << head + QString(3000, u'中').toUtf8() << main << u"Long"_s << QString(2047, u'中');
    // With its quotes this value has 2049 characters. They are stripped first, leaving exactly
    // 2047, so nothing is cut.
    QTest::newRow("quotes dropped before the cut")
        << head + '"' + QByteArray(2047, 'c') + '"' << main << u"Long"_s << QString(2047, u'c');
}

// Each row writes the raw bytes, then reads one entry through a new IniFile with kDefault as the
// fallback.
void TestIniFile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    QVERIFY(WriteFileBytes(configPath(), content));
    QCOMPARE(IniFile(configPath()).value(section, key, kDefault), expected);
}

// intValue takes a plain decimal, a negative number, or a number with a 0x or $ prefix that fills
// the whole trimmed, unquoted value. Anything else gives the default 1, including an empty value
// or 2147483648, which is one past the largest int.
void TestIniFile::readInt_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("expected");

    QTest::newRow("decimal") << QByteArray("3") << 3;
    QTest::newRow("0x") << QByteArray("0x3") << 3;
    QTest::newRow("dollar") << QByteArray("$3") << 3;
    QTest::newRow("negative") << QByteArray("-1") << -1;
    QTest::newRow("letters") << QByteArray("abc") << 1;
    QTest::newRow("empty") << QByteArray() << 1;
    QTest::newRow("digit then letter") << QByteArray("3a") << 1;
    QTest::newRow("out of range") << QByteArray("2147483648") << 1;
    // The read drops blanks and quotes before the number is looked at.
    QTest::newRow("blanks around") << QByteArray("  7 \t") << 7;
    QTest::newRow("quoted") << QByteArray("\"5\"") << 5;
    // The quotes go but the blank inside them stays, and '5 ' is not a number.
    QTest::newRow("blank inside quotes") << QByteArray("\"5 \"") << 1;
}

void TestIniFile::readInt()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);

    QVERIFY(WriteFileBytes(configPath(), "[Main]\nSkin=" + stored + '\n'));
    QCOMPARE(IniFile(configPath()).intValue(u"Main"_s, u"Skin"_s, 1), expected);
}

// A missing file reads as the defaults, and remove reports success without creating the file, so
// the folder stays empty.
void TestIniFile::readMissingFile_givesDefaultAndCreatesNothing()
{
    QCOMPARE(IniFile(configPath()).value(u"Main"_s, u"OnTop"_s, u"1"_s), u"1"_s);
    QCOMPARE(IniFile(configPath()).intValue(u"Main"_s, u"Skin"_s, 1), 1);
    QVERIFY(IniFile(configPath()).remove(u"Main"_s, u"OnTop"_s));
    QCOMPARE(entriesOf(folder()), QStringList());
}

// Each row gives whether the file exists, its bytes before, the entry to set and the exact bytes
// after. A replaced value keeps its line up to the value's first character and loses the rest. A
// new key goes after the last key line of the first matching section. A new section is appended
// after one blank line. The file's line ending and byte order mark are reused.
void TestIniFile::write_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QString main = u"Main"_s;
    const QString onTop = u"OnTop"_s;
    const QString one = u"1"_s;
    const QByteArray created("[Main]\nOnTop=1\n");

    QTest::newRow("creates the file") << false << QByteArray() << main << onTop << one << created;
    QTest::newRow("empty file") << true << QByteArray() << main << onTop << one << created;
    // The missing final line break is added before the blank separator line.
    QTest::newRow("new section after a blank line")
        << true << QByteArray("[Other]\na=1") << main << onTop << one
        << QByteArray("[Other]\na=1\n\n[Main]\nOnTop=1\n");
    // A last line holding only blanks already separates, so no second blank line is added.
    QTest::newRow("new section after an existing blank line")
        << true << QByteArray("[Other]\na=1\n \n") << main << onTop << one
        << QByteArray("[Other]\na=1\n \n[Main]\nOnTop=1\n");
    QTest::newRow("new key after the section's last key")
        << true << QByteArray("; c\n[Main]\na=1\n\n; next\n[Other]\nb=2\n") << main << onTop << one
        << QByteArray("; c\n[Main]\na=1\nOnTop=1\n\n; next\n[Other]\nb=2\n");
    // With no key line in the section, the new key goes straight under the header, ahead of the
    // comment.
    QTest::newRow("new key after a header without keys")
        << true << QByteArray("[Main]\n;OnTop=0\n[Other]\n") << main << onTop << one
        << QByteArray("[Main]\nOnTop=1\n;OnTop=0\n[Other]\n");
    QTest::newRow("new key after a last line without break")
        << true << QByteArray("[Main]\na=1") << main << onTop << one
        << QByteArray("[Main]\na=1\nOnTop=1\n");
    // The lower-case names, the leading blanks and the text up to the value stay, while the old
    // value and its trailing blanks are replaced.
    QTest::newRow("replaced in place, all else kept")
        << true << QByteArray("; top\n\n[main]\n  ontop = 0  \nSkin=3\n[Other]\nOnTop=0\n") << main
        << onTop << one << QByteArray("; top\n\n[main]\n  ontop = 1\nSkin=3\n[Other]\nOnTop=0\n");
    QTest::newRow("replaces a quoted value")
        << true << QByteArray("[Main]\nOnTop=\"0\"\n") << main << onTop << one << created;
    // The empty value is filled in, and, matching the file, no line break is added at the end.
    QTest::newRow("replaces an empty value at the end")
        << true << QByteArray("[Main]\nSkin=2\nOnTop=") << main << onTop << one
        << QByteArray("[Main]\nSkin=2\nOnTop=1");
    QTest::newRow("replaces text after the value too")
        << true << QByteArray("[Main]\nOnTop=0 ; old\n") << main << onTop << one << created;
    QTest::newRow("equals in value") << true << QByteArray("[Main]\nurl=a=b\n") << main << u"url"_s
                                     << u"c=d"_s << QByteArray("[Main]\nurl=c=d\n");
    QTest::newRow("CRLF kept on replace")
        << true << QByteArray("[Main]\r\nOnTop=0\r\nSkin=2\r\n") << main << onTop << one
        << QByteArray("[Main]\r\nOnTop=1\r\nSkin=2\r\n");
    // A file using CRLF gets CRLF on the new line too.
    QTest::newRow("CRLF for a new key")
        << true << QByteArray("[Main]\r\nSkin=2\r\n") << main << onTop << one
        << QByteArray("[Main]\r\nSkin=2\r\nOnTop=1\r\n");
    QTest::newRow("CRLF for a new section")
        << true << QByteArray("[Other]\r\nb=2") << main << onTop << one
        << QByteArray("[Other]\r\nb=2\r\n\r\n[Main]\r\nOnTop=1\r\n");
    QTest::newRow("byte order mark kept")
        << true << QByteArray("\xEF\xBB\xBF[Main]\nOnTop=0\n") << main << onTop << one
        << QByteArray("\xEF\xBB\xBF[Main]\nOnTop=1\n");
    // A file holding only the mark counts as empty, and the new section follows the mark.
    QTest::newRow("file of a byte order mark")
        << true << QByteArray("\xEF\xBB\xBF") << main << onTop << one
        << QByteArray("\xEF\xBB\xBF[Main]\nOnTop=1\n");
    QTest::newRow("first of duplicate keys")
        << true << QByteArray("[Main]\nOnTop=0\nONTOP=0\n") << main << onTop << one
        << QByteArray("[Main]\nOnTop=1\nONTOP=0\n");
    // The key is found in the second Main section and replaced there; the first Main is left
    // alone.
    QTest::newRow("key in the second section of the name")
        << true << QByteArray("[Main]\na=1\n[Other]\n[MAIN]\nOnTop=0\n") << main << onTop << one
        << QByteArray("[Main]\na=1\n[Other]\n[MAIN]\nOnTop=1\n");
    // When no Main section holds the key, it goes into the first one.
    QTest::newRow("new key into the first section of the name")
        << true << QByteArray("[Main]\na=1\n[Other]\n[Main]\nb=2\n") << main << onTop << one
        << QByteArray("[Main]\na=1\nOnTop=1\n[Other]\n[Main]\nb=2\n");
    // The line before any header is in no section, so Main gets its own OnTop.
    QTest::newRow("key before any section left alone")
        << true << QByteArray("OnTop=0\n[Main]\n") << main << onTop << one
        << QByteArray("OnTop=0\n[Main]\nOnTop=1\n");
    // Not at the start, where FF FE would mark UTF-16.
    QTest::newRow("bytes that are not UTF-8 kept")
        << true << QByteArray("j\xFF\xFE\0\x01unk\n[Main]\nOnTop=0\n", 24) << main << onTop << one
        << QByteArray("j\xFF\xFE\0\x01unk\n[Main]\nOnTop=1\n", 24);
    QTest::newRow("header with trailing text")
        << true << QByteArray("[Main] ; options\nOnTop=0\n") << main << onTop << one
        << QByteArray("[Main] ; options\nOnTop=1\n");
    // Names are trimmed before writing, so this row gives the same bytes as 'creates the file'.
    QTest::newRow("names trimmed")
        << false << QByteArray() << u" Main "_s << u"\tOnTop "_s << one << created;
    QTest::newRow("non-ASCII names and value") << false << QByteArray() << u"主要"_s << u"键"_s
                                               << u"电影"_s << QByteArray("[主要]\n键=电影\n");
    // An empty value is written with nothing after '='.
    QTest::newRow("empty value") << false << QByteArray() << main << onTop << QString()
                                 << QByteArray("[Main]\nOnTop=\n");
    // Values a read would change are quoted, so that they read back as written.
    QTest::newRow("blanks around value") << false << QByteArray() << main << onTop << u" x\t"_s
                                         << QByteArray("[Main]\nOnTop=\" x\t\"\n");
    QTest::newRow("value in quotes") << false << QByteArray() << main << onTop << u"'a'"_s
                                     << QByteArray("[Main]\nOnTop=\"'a'\"\n");
    // A lone quote reads back unchanged, so it is written bare.
    QTest::newRow("lone quote as it is")
        << false << QByteArray() << main << onTop << u"\""_s << QByteArray("[Main]\nOnTop=\"\n");
    QTest::newRow("unmatched quotes as they are")
        << false << QByteArray() << main << onTop << u"\"a'"_s
        << QByteArray("[Main]\nOnTop=\"a'\n");
}

// After setValue, three things must hold: the bytes must match exactly, a fresh IniFile must read
// the value back, and the folder must hold only Config.ini.
void TestIniFile::write()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    if (exists)
        QVERIFY(WriteFileBytes(configPath(), before));
    QVERIFY(IniFile(configPath()).setValue(section, key, value));
    QCOMPARE(ReadFileBytes(configPath()), after);
    QCOMPARE(IniFile(configPath()).value(section, key, kDefault), value);
    QCOMPARE(entriesOf(folder()), QStringList{u"Config.ini"_s});
}

// Each row holds a name or value that could not be read back as written. A line break would start
// a new line, and '=' would end the key early. A leading ';' or '[' would make a comment or
// header, and ']' would end the header. An empty or blank name is no key.
void TestIniFile::writeUnstorable_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("line feed in value") << u"Main"_s << u"Skin"_s << u"1\n[Main]\nOnTop=9"_s;
    QTest::newRow("carriage return in value") << u"Main"_s << u"Skin"_s << u"1\r2"_s;
    QTest::newRow("line feed in key") << u"Main"_s << u"On\nTop"_s << u"1"_s;
    QTest::newRow("line feed in section") << u"Ma\nin"_s << u"OnTop"_s << u"1"_s;
    QTest::newRow("equals in key") << u"Main"_s << u"OnTop=0"_s << u"1"_s;
    QTest::newRow("key like a comment") << u"Main"_s << u";OnTop"_s << u"1"_s;
    QTest::newRow("key like a header") << u"Main"_s << u"[OnTop]"_s << u"1"_s;
    QTest::newRow("bracket in section") << u"Ma]in"_s << u"OnTop"_s << u"1"_s;
    QTest::newRow("empty key") << u"Main"_s << QString() << u"1"_s;
    QTest::newRow("blank key") << u"Main"_s << u" \t"_s << u"1"_s;
    QTest::newRow("empty section") << QString() << u"OnTop"_s << u"1"_s;
}

// setValue must refuse and leave the file byte for byte as it was; the read then shows nothing was
// stored under those names.
void TestIniFile::writeUnstorable()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    const QByteArray before("[Main]\nOnTop=0\n");
    QVERIFY(WriteFileBytes(configPath(), before));
    QVERIFY(!IniFile(configPath()).setValue(section, key, value));
    QCOMPARE(ReadFileBytes(configPath()), before);
    QCOMPARE(IniFile(configPath()).value(section, key, kDefault), kDefault);
}

// Each write uses a new IniFile, so every step starts from the file on disk. The last write, keyed
// 'ontop', replaces the OnTop line and keeps its spelling.
void TestIniFile::successiveWrites_keepEveryOption()
{
    const QString main = u"Main"_s;
    QVERIFY(IniFile(configPath()).setValue(main, u"OnTop"_s, u"0"_s));
    QVERIFY(IniFile(configPath()).setValue(main, u"isDoubleClickOpen"_s, u"0"_s));
    QVERIFY(IniFile(configPath()).setValue(main, u"Skin"_s, u"3"_s));
    QVERIFY(IniFile(configPath()).setValue(main, u"Skin"_s, u"5"_s));
    QVERIFY(IniFile(configPath()).setValue(main, u"ontop"_s, u"1"_s));
    QCOMPARE(ReadFileBytes(configPath()),
             QByteArray("[Main]\nOnTop=1\nisDoubleClickOpen=0\nSkin=5\n"));
}

void TestIniFile::write_keepsPermissionsAndSymlink()
{
    // A Config.ini that is a link to a file elsewhere stays a link, and the
    // file keeps its permissions although a new file takes its place.
    QVERIFY(QDir(folder()).mkdir(u"real"_s));
    const QString target = m_dir->filePath(u"real/settings.ini"_s);
    QVERIFY(WriteFileBytes(target, "[Main]\nOnTop=0\n"));
    // A mode other than a new file's usual default lets the comparison below tell kept permissions
    // from fresh ones.
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(target, permissions));
    const QFileDevice::Permissions before = QFile::permissions(target);
    QVERIFY(QFile::link(target, configPath()));

    QVERIFY(IniFile(configPath()).setValue(u"Main"_s, u"OnTop"_s, u"1"_s));
    QVERIFY(QFileInfo(configPath()).isSymLink());
    QCOMPARE(ReadFileBytes(target), QByteArray("[Main]\nOnTop=1\n"));
    QCOMPARE(QFile::permissions(target), before);
    // Only settings.ini in real/ shows that nothing else was left next to the link's target.
    QCOMPARE(entriesOf(m_dir->filePath(u"real"_s)), QStringList{u"settings.ini"_s});
}

// remove deletes every line holding the key in every section of that name, with its line break.
// Headers, comments, other keys and the byte order mark are left alone.
void TestIniFile::remove_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    const QString main = u"Main"_s;
    const QString onTop = u"OnTop"_s;
    QTest::newRow("the key's line, its neighbours kept")
        << QByteArray("; mine\n[Main]\nSkin=3\nOnTop=0\nBig=x\n") << main << onTop
        << QByteArray("; mine\n[Main]\nSkin=3\nBig=x\n");
    QTest::newRow("the only key: the header stays")
        << QByteArray("[Main]\nOnTop=0\n\n[Other]\nb=2\n") << main << onTop
        << QByteArray("[Main]\n\n[Other]\nb=2\n");
    QTest::newRow("names in other case and with blanks")
        << QByteArray(" [ mAIN ]\n  ontop \t= 0\nSkin=3\n") << u" Main\t"_s << u"OnTop "_s
        << QByteArray(" [ mAIN ]\nSkin=3\n");
    // A read finds the first of them: after a remove none is left to find.
    QTest::newRow("every line of the key, in every section of the name")
        << QByteArray("[Main]\nOnTop=0\nOnTop=1\n[Other]\nOnTop=2\n[main]\nONTOP=3\nSkin=3\n")
        << main << onTop << QByteArray("[Main]\n[Other]\nOnTop=2\n[main]\nSkin=3\n");
    QTest::newRow("carriage return and line feed go together")
        << QByteArray("[Main]\r\nOnTop=0\r\nSkin=3\r\n") << main << onTop
        << QByteArray("[Main]\r\nSkin=3\r\n");
    QTest::newRow("last line without a line break")
        << QByteArray("[Main]\nSkin=3\nOnTop=0") << main << onTop << QByteArray("[Main]\nSkin=3\n");
    QTest::newRow("byte order mark kept") << QByteArray("\xEF\xBB\xBF[Main]\nOnTop=0\n") << main
                                          << onTop << QByteArray("\xEF\xBB\xBF[Main]\n");
    QTest::newRow("a key before any section is in none")
        << QByteArray("OnTop=9\n[Main]\nOnTop=0\n") << main << onTop
        << QByteArray("OnTop=9\n[Main]\n");
    QTest::newRow("a comment that looks like the key stays")
        << QByteArray("[Main]\n;OnTop=1\nOnTop=0\n") << main << onTop
        << QByteArray("[Main]\n;OnTop=1\n");
    // Notepad's "Unicode" is written back as UTF-16 with its mark.
    const auto utf16 = [](const QString& text) {
        // The FF FE mark followed by the text as little-endian UTF-16. The row expects remove to
        // write the file back in this same form.
        return "\xFF\xFE"_ba + QByteArray(QStringEncoder(QStringEncoder::Utf16LE)(text));
    };
    QTest::newRow("UTF-16 file stays UTF-16")
        << utf16(u"[主]\nOnTop=0\n键=1\n"_s) << u"主"_s << onTop << utf16(u"[主]\n键=1\n"_s);
}

void TestIniFile::remove()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);

    QVERIFY(WriteFileBytes(configPath(), before));
    IniFile file(configPath());
    // The same IniFile object serves every call, so its view after remove must agree with the new
    // bytes.
    QVERIFY(file.find(section, key).has_value());
    QVERIFY(file.remove(section, key));
    QCOMPARE(ReadFileBytes(configPath()), after);
    QCOMPARE(file.find(section, key), std::nullopt);
    QCOMPARE(file.value(section, key, kDefault), kDefault);
    QCOMPARE(entriesOf(folder()), QStringList{u"Config.ini"_s});
    // A second remove finds nothing and changes nothing.
    QVERIFY(file.remove(section, key));
    QCOMPARE(ReadFileBytes(configPath()), after);
}

void TestIniFile::removeWhatIsNotThere_writesNothing_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");

    QTest::newRow("no such key") << u"Main"_s << u"Skin"_s;
    QTest::newRow("the key in another section") << u"Other"_s << u"OnTop"_s;
    QTest::newRow("no such section") << u"None"_s << u"OnTop"_s;
    // Names no line can hold are never found, so never removed.
    QTest::newRow("empty key") << u"Main"_s << QString();
    QTest::newRow("equals in key") << u"Main"_s << u"OnTop=0"_s;
    QTest::newRow("line feed in section") << u"Ma\nin"_s << u"OnTop"_s;
}

void TestIniFile::removeWhatIsNotThere_writesNothing()
{
    QFETCH(QString, section);
    QFETCH(QString, key);

    // A read-only file shows a write: its replacement would be writable.
    const QByteArray before("[Main]\nOnTop=0\n");
    QVERIFY(WriteFileBytes(configPath(), before));
    QVERIFY(QFile::setPermissions(configPath(), QFile::ReadOwner));
    // There is nothing to remove, so remove reports success without writing.
    QVERIFY(IniFile(configPath()).remove(section, key));
    QCOMPARE(ReadFileBytes(configPath()), before);
    // The owner write bit still being clear shows the file was not replaced.
    QCOMPARE(QFile::permissions(configPath()) & QFile::WriteOwner, QFileDevice::Permissions());
    QCOMPARE(entriesOf(folder()), QStringList{u"Config.ini"_s});
}

// A 10 MiB line must not disturb the keys around it. Its value reads cut to 2047 characters, yet
// setValue on another key copies it back unchanged.
void TestIniFile::tenMegabyteLine_readAndKeptByteForByte()
{
    const QByteArray big(10 * 1024 * 1024, 'x');

    const QByteArray before = "[Main]\nOnTop=0\nBig=" + big + "\nSkin=4\n";
    QVERIFY(WriteFileBytes(configPath(), before));
    QCOMPARE(IniFile(configPath()).value(u"Main"_s, u"Big"_s, kDefault), QString(2047, u'x'));
    QCOMPARE(IniFile(configPath()).intValue(u"Main"_s, u"Skin"_s, 1), 4);
    QVERIFY(IniFile(configPath()).setValue(u"Main"_s, u"OnTop"_s, u"1"_s));
    QCOMPARE(ReadFileBytes(configPath()), "[Main]\nOnTop=1\nBig=" + big + "\nSkin=4\n");

    // One line of nothing but the long text: no entry in it, and it stays.
    QVERIFY(WriteFileBytes(configPath(), big));
    QCOMPARE(IniFile(configPath()).value(u"Main"_s, u"OnTop"_s, kDefault), kDefault);
    QVERIFY(IniFile(configPath()).setValue(u"Main"_s, u"OnTop"_s, u"1"_s));
    // The long line is the file's last line without a break, so the write adds the break, a blank
    // line and the new section.
    QCOMPARE(ReadFileBytes(configPath()), big + "\n\n[Main]\nOnTop=1\n");
}

// A fixed seed gives the same random file on every run. The rows expect that reads find neither
// OnTop nor Skin, and that a write keeps the original bytes in front.
void TestIniFile::binaryFile_readsDefaultsAndKeepsItsBytes()
{
    QRandomGenerator generator(20240611);
    QByteArray binary(64 * 1024, Qt::Uninitialized);
    for (char& byte : binary)
        byte = char(generator.bounded(256));
    QVERIFY(WriteFileBytes(configPath(), binary));

    QCOMPARE(IniFile(configPath()).value(u"Main"_s, u"OnTop"_s, kDefault), kDefault);
    QCOMPARE(IniFile(configPath()).intValue(u"Main"_s, u"Skin"_s, 1), 1);
    QVERIFY(IniFile(configPath()).setValue(u"Main"_s, u"OnTop"_s, u"0"_s));
    QVERIFY(ReadFileBytes(configPath()).startsWith(binary));
    QCOMPARE(IniFile(configPath()).value(u"Main"_s, u"OnTop"_s, kDefault), u"0"_s);
}

// With a directory where the file should be, reads give failure results instead of the defaults,
// and both setValue and remove fail. The directory and its content stay in place.
void TestIniFile::directoryNamedConfig_givesFailureResults()
{
    QVERIFY(QDir(folder()).mkdir(u"Config.ini"_s));
    const QString inside = m_dir->filePath(u"Config.ini/kept"_s);
    QVERIFY(WriteFileBytes(inside, "kept"));

    // An empty string and -1, not the defaults, tell a failed read from a missing entry.
    QCOMPARE(IniFile(configPath()).value(u"Main"_s, u"OnTop"_s, kDefault), QString());
    QCOMPARE(IniFile(configPath()).intValue(u"Main"_s, u"Skin"_s, 1), -1);
    QVERIFY(!IniFile(configPath()).setValue(u"Main"_s, u"OnTop"_s, u"1"_s));
    QVERIFY(!IniFile(configPath()).remove(u"Main"_s, u"OnTop"_s));
    QVERIFY(QFileInfo(configPath()).isDir());
    QCOMPARE(ReadFileBytes(inside), QByteArray("kept"));
    QCOMPARE(entriesOf(folder()), QStringList{u"Config.ini"_s});
}

void TestIniFile::parentIsAFile_readsDefaultWriteFails()
{
    const QString plain = m_dir->filePath(u"plain"_s);
    QVERIFY(WriteFileBytes(plain, "plain"));
    const QString path = plain + u"/Config.ini"_s;

    // No such file can exist, so reads give the default; no write can succeed.
    QCOMPARE(IniFile(path).value(u"Main"_s, u"OnTop"_s, kDefault), kDefault);
    QCOMPARE(IniFile(path).intValue(u"Main"_s, u"Skin"_s, 1), 1);
    QVERIFY(!IniFile(path).setValue(u"Main"_s, u"OnTop"_s, u"1"_s));
    // remove succeeds because nothing exists to remove, unlike setValue, which would have to
    // create the file.
    QVERIFY(IniFile(path).remove(u"Main"_s, u"OnTop"_s));
    QCOMPARE(ReadFileBytes(plain), QByteArray("plain"));
}

void TestIniFile::writeCutShortByFullDisk_keepsOldFile()
{
    // A file size limit cuts the write short as a full disk would, for root too.
    const QByteArray before = "[Main]\nOnTop=0\n; " + QByteArray(8000, 'x') + '\n';
    QVERIFY(WriteFileBytes(configPath(), before));

    // SIGXFSZ is ignored so that exceeding the limit makes the write fail with an error instead of
    // ending the process. The old action and limit are saved for restoring.
    struct sigaction ignore = {};
    struct sigaction savedAction = {};
    ignore.sa_handler = SIG_IGN;
    QCOMPARE(::sigaction(SIGXFSZ, &ignore, &savedAction), 0);
    rlimit savedLimit = {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
    const auto restore = [&] {
        ::setrlimit(RLIMIT_FSIZE, &savedLimit);
        ::sigaction(SIGXFSZ, &savedAction, nullptr);
    };
    // The guard restores both if a check returns early before the explicit restore.
    auto restoreOnExit = qScopeGuard(restore);
    rlimit limit = savedLimit;
    // A soft limit of 4096 bytes is below the file's size of over 8000, so rewriting it cannot
    // finish.
    limit.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);

    const bool written = IniFile(configPath()).setValue(u"Main"_s, u"OnTop"_s, u"1"_s);
    // The entry is still in the file after the failed write, so remove must also rewrite the file
    // and fail.
    const bool removed = IniFile(configPath()).remove(u"Main"_s, u"OnTop"_s);
    // Restored at once so the checks below run without the limit; dismiss keeps the guard from
    // restoring a second time.
    restore();
    restoreOnExit.dismiss();

    QVERIFY(!written);
    QVERIFY(!removed);
    QCOMPARE(ReadFileBytes(configPath()), before);
    QCOMPARE(entriesOf(folder()), QStringList{u"Config.ini"_s});
}

void TestIniFile::unwritableFolder_writeFailsKeepsFile()
{
    const QByteArray before("[Main]\nOnTop=0\n");
    QVERIFY(WriteFileBytes(configPath(), before));
    const auto writable = QFile::permissions(folder());
    // Without write permission on the folder, nothing can be created there.
    QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner));
    // The guard gives the folder its permissions back even on an early return, so the temporary
    // folder can be deleted.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(folder(), writable); });
    if (permissionsIgnored(folder(), W_OK))
        QSKIP("This process writes into read-only folders (running as root); the failure path "
              "is covered by directoryNamedConfig, parentIsAFile and writeCutShortByFullDisk.");

    QVERIFY(!IniFile(configPath()).setValue(u"Main"_s, u"OnTop"_s, u"1"_s));
    QCOMPARE(ReadFileBytes(configPath()), before);
    QCOMPARE(entriesOf(folder()), QStringList{u"Config.ini"_s});
}

// Two ways to make the file unreadable: clear its read bit, or clear the folder's search bit so
// that the path cannot be reached.
void TestIniFile::unreadable_data()
{
    QTest::addColumn<bool>("lockFolder");
    QTest::newRow("file without read permission") << false;
    QTest::newRow("folder without search permission") << true;
}

void TestIniFile::unreadable()
{
    QFETCH(bool, lockFolder);

    // A file that exists but cannot be read is a failure, not a missing file,
    // and a write must not replace it with a file that lacks its other keys.
    const QByteArray before("[Main]\nOnTop=0\nSkin=3\n");
    QVERIFY(WriteFileBytes(configPath(), before));
    const QString locked = lockFolder ? folder() : configPath();
    const auto permissions = QFile::permissions(locked);
    // The file keeps only owner write, while the folder keeps read and write but loses search
    // permission.
    QVERIFY(QFile::setPermissions(locked, lockFolder ? QFile::ReadOwner | QFile::WriteOwner
                                                     : QFile::WriteOwner));
    const auto restore = [&] { QFile::setPermissions(locked, permissions); };
    auto restoreOnExit = qScopeGuard(restore);
    // The check is on the file in both rows, since a locked folder also makes access() fail for
    // the file's path.
    if (permissionsIgnored(configPath(), R_OK))
        QSKIP("This process reads files whatever their permissions (running as root); the "
              "failure path is covered by directoryNamedConfig.");

    // As with the directory case, a failed read gives an empty string and -1 rather than the
    // defaults.
    QCOMPARE(IniFile(configPath()).value(u"Main"_s, u"OnTop"_s, kDefault), QString());
    QCOMPARE(IniFile(configPath()).intValue(u"Main"_s, u"Skin"_s, 1), -1);
    QVERIFY(!IniFile(configPath()).setValue(u"Main"_s, u"OnTop"_s, u"1"_s));
    QVERIFY(!IniFile(configPath()).remove(u"Main"_s, u"OnTop"_s));
    // Permissions come back before the final read, which would otherwise fail for the same reason.
    restore();
    restoreOnExit.dismiss();
    QCOMPARE(ReadFileBytes(configPath()), before);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
