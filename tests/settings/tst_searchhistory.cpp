/*
 * Tests the search history kept in a file under XDG_DATA_HOME: its order, its limits, sharing
 * between objects and processes, and how it reads hostile files. init points XDG_DATA_HOME at a
 * fresh temporary folder for every test, and cleanup restores the old value and deletes the
 * folder. The same executable also serves as a second process: main checks an environment variable
 * and, when it is set, only adds searches and exits. This lets the tests check that two writers
 * share one file and never leave it half written. The helpers turn "keyword|source" strings into
 * entries and back, so a failed comparison prints both lists in a readable form.
 */
#include "TestData.h"
#include "settings/SearchHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace sarnivo;

using sarnivo::test::ReadFileBytes;
using sarnivo::test::WriteFileBytes;

Q_DECLARE_METATYPE(sarnivo::HistoryEntry)

namespace {

// The header that the tests expect at the top of every file the class writes. The hand-made files
// use it to look like the class's own, and isWholeFile requires it.
const QByteArray kFirstLine = "sarnivo search history 1\n"_ba;

// Set in the environment of this test run again as a second program: it
// adds kChildAddsVariable searches named after the prefix, then ends.
constexpr char kChildPrefixVariable[] = "SARNIVO_TEST_HISTORY_CHILD";
constexpr char kChildAddsVariable[] = "SARNIVO_TEST_HISTORY_CHILD_ADDS";

// Runs in the child process before any QCoreApplication exists. It returns exit code 1 at the
// first add that reports failure, so the parent's exitCode check catches a failed write. For
// example, prefix "child" with 3 adds stores child0, child1 and child2, and child2 ends up newest.
int runAsSecondProgram(const QString& prefix)
{
    SearchHistory history;
    // Gives 0 when the variable is unset or not a number, and then the loop adds nothing.
    const int adds = qEnvironmentVariableIntValue(kChildAddsVariable);
    for (int i = 0; i < adds; ++i) {
        if (!history.add(prefix + QString::number(i), u"子进程"_s))
            return 1;
    }
    return 0;
}

// True when the bytes are a whole history file as the program writes it.
bool isWholeFile(const QByteArray& bytes)
{
    // A write cut short loses the final newline, and two writes mixed together leave a line with
    // no tab or with two tabs. Each remaining line must therefore hold exactly one tab. For
    // example, the header followed by "a\tb\n" leaves the single line "a\tb", which passes.
    if (!bytes.startsWith(kFirstLine) || !bytes.endsWith('\n'))
        return false;
    const QList<QByteArray> lines = bytes.sliced(kFirstLine.size()).chopped(1).split('\n');
    return std::all_of(lines.cbegin(), lines.cend(),
                       [](const QByteArray& line) { return line.count('\t') == 1; });
}

// Splits each text at its first bar. Everything after the bar is the source, so "a|" gives an
// empty source and a keyword may not contain a bar.
HistoryEntries entriesOf(const QStringList& texts)
{
    // "keyword|source"
    HistoryEntries entries;
    for (const QString& text : texts) {
        const qsizetype bar = text.indexOf(u'|');
        entries.append({text.first(bar), text.sliced(bar + 1)});
    }
    return entries;
}

// The inverse of entriesOf. The list keeps its order, newest first, so QCOMPARE on the joined text
// also checks the order.
QString describe(const HistoryEntries& entries)
{
    QStringList texts;
    for (const HistoryEntry& entry : entries)
        texts.append(entry.keyword + u'|' + entry.source);
    return texts.join(u", ");
}

} // namespace

// XDG_DATA_HOME points at a folder of each test's own that does not exist
// yet, so that the history's folder is made by the first write.
class TestSearchHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void add_putsTheSearchFirstOnce_data();
    void add_putsTheSearchFirstOnce();
    void add_keepsTheLatestFifty();
    void secondObject_findsAndKeepsWhatTheFirstAdded();
    void secondProgram_findsWhatTheFirstAdded();
    void secondProgram_addingAtTheSameTime_leavesAWholeFile();
    void keepingOff_writesNothing();
    void clear_emptiesItForEveryone();
    void unwritableFolder_givesFalse_data();
    void unwritableFolder_givesFalse();
    void untrustedFile_isReadWithCare_data();
    void untrustedFile_isReadWithCare();
    void unreadableFile_countsAsNoHistory_data();
    void unreadableFile_countsAsNoHistory();

private:
    // Starts this same executable as a child that adds the given number of searches into this
    // test's data folder.
    void startSecondProgram(QProcess& child, int adds) const;
    QString dataHome() const { return m_dir->filePath(u"data"_s); }
    QString historyPath() const { return dataHome() + u"/sarnivo/history"_s; }
    // The data folder does not exist until something makes it, so the sarnivo folder is created
    // before the file is written.
    bool writeHistoryFile(const QByteArray& bytes) const
    {
        return QDir().mkpath(dataHome() + u"/sarnivo"_s) && WriteFileBytes(historyPath(), bytes);
    }

    // Optional so that init can build a new temporary folder for each test and cleanup can remove
    // it, with everything in it, before the next test runs.
    std::optional<QTemporaryDir> m_dir;
    QByteArray m_savedDataHome;
};

void TestSearchHistory::init()
{
    // Replaces any earlier folder. Only the temporary folder is created here; the "data" folder
    // inside it is left for the first write to make.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_savedDataHome = qgetenv("XDG_DATA_HOME");
    // Environment values are bytes, so the path is converted to the local file-name encoding.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
}

void TestSearchHistory::cleanup()
{
    qputenv("XDG_DATA_HOME", m_savedDataHome);
    m_dir.reset();
}

void TestSearchHistory::add_putsTheSearchFirstOnce_data()
{
    QTest::addColumn<QStringList>("searches"); // "keyword|source", oldest first
    QTest::addColumn<QStringList>("expected"); // newest first

    QTest::newRow("newest first") << QStringList{u"a|百度"_s, u"b|百度"_s, u"c|必应"_s}
                                  << QStringList{u"c|必应"_s, u"b|百度"_s, u"a|百度"_s};
    QTest::newRow("a repeat moves to the front")
        << QStringList{u"a|百度"_s, u"b|百度"_s, u"c|百度"_s, u"a|百度"_s}
        << QStringList{u"a|百度"_s, u"c|百度"_s, u"b|百度"_s};
    QTest::newRow("the same search twice in a row")
        << QStringList{u"a|百度"_s, u"a|百度"_s} << QStringList{u"a|百度"_s};
    // Choosing an entry selects its source: another source is another entry.
    QTest::newRow("same keyword, other source")
        << QStringList{u"a|百度"_s, u"a|必应"_s} << QStringList{u"a|必应"_s, u"a|百度"_s};
    QTest::newRow("letter case counts")
        << QStringList{u"Qt|百度"_s, u"qt|百度"_s} << QStringList{u"qt|百度"_s, u"Qt|百度"_s};
    QTest::newRow("no source") << QStringList{u"a|"_s} << QStringList{u"a|"_s};
    // Keywords made only of whitespace trim to nothing and are dropped. add still returns true for
    // them, as the loop in the test requires.
    QTest::newRow("blank keyword is not kept")
        << QStringList{u"a|百度"_s, u"   |百度"_s, u"\t\n|百度"_s} << QStringList{u"a|百度"_s};
    // A tab or line break would end the entry in the file.
    QTest::newRow("control characters dropped, spaces trimmed")
        << QStringList{u" 电影\t下载\r\n |百\n度"_s, u"电影下载|百度"_s,
                       u"a\u0085\u007f\u0001b|x"_s}
        << QStringList{u"ab|x"_s, u"电影下载|百度"_s};
    QTest::newRow("inner spaces kept")
        << QStringList{u"a  b|百度"_s, u"a b|百度"_s} << QStringList{u"a b|百度"_s, u"a  b|百度"_s};
}

void TestSearchHistory::add_putsTheSearchFirstOnce()
{
    QFETCH(QStringList, searches);
    QFETCH(QStringList, expected);

    SearchHistory history;
    // Shows that the default path follows XDG_DATA_HOME rather than a fixed home folder.
    QCOMPARE(history.path(), historyPath());
    for (const HistoryEntry& search : entriesOf(searches))
        QVERIFY(history.add(search.keyword, search.source));
    QCOMPARE(describe(history.entries()), describe(entriesOf(expected)));
    // The next start reads the same list.
    QCOMPARE(describe(SearchHistory().entries()), describe(entriesOf(expected)));
}

void TestSearchHistory::add_keepsTheLatestFifty()
{
    SearchHistory history;
    // Searches k0 to k59 are added. Only the newest fifty are expected to remain, k59 first and
    // k10 last, so k0 to k9 are dropped.
    for (int i = 0; i < 60; ++i)
        QVERIFY(history.add(u"k"_s + QString::number(i), u"百度"_s));
    QCOMPARE(history.entries().size(), 50);
    QCOMPARE(history.entries().front().keyword, u"k59"_s);
    QCOMPARE(history.entries().back().keyword, u"k10"_s);

    // The oldest one chosen again moves up: nothing else is lost.
    QVERIFY(history.add(u"k10"_s, u"百度"_s));
    QCOMPARE(history.entries().size(), 50);
    QCOMPARE(history.entries().front().keyword, u"k10"_s);
    QCOMPARE(history.entries().back().keyword, u"k11"_s);

    const SearchHistory again;
    QCOMPARE(describe(again.entries()), describe(history.entries()));

    // A keyword and a caption past their length are kept to their start,
    // without cutting a character given as a surrogate pair in two.
    const QString longKeyword = QString(SearchHistory::kMaxKeywordLength - 1, u'长') + u"😀"_s;
    QVERIFY(history.add(longKeyword + u"尾"_s, QString(300, u's')));
    // Read back through a new object, so the cut values are what went into the file and not only
    // what is held in memory.
    const HistoryEntry kept = SearchHistory().entries().front();
    QCOMPARE(kept.keyword, longKeyword.first(SearchHistory::kMaxKeywordLength - 1));
    QCOMPARE(kept.source, QString(SearchHistory::kMaxSourceLength, u's'));
}

void TestSearchHistory::secondObject_findsAndKeepsWhatTheFirstAdded()
{
    SearchHistory first;
    QVERIFY(first.add(u"one"_s, u"百度"_s));

    SearchHistory second;
    QCOMPARE(describe(second.entries()), u"one|百度"_s);
    QVERIFY(second.add(u"two"_s, u"必应"_s));

    // The first one sees it at its next read, and adding does not lose it.
    QCOMPARE(describe(first.entries()), u"one|百度"_s);
    // first still holds the list it read when it was built until reload is called.
    first.reload();
    QCOMPARE(describe(first.entries()), u"two|必应, one|百度"_s);
    QVERIFY(second.add(u"three"_s, u"百度"_s));
    // first has not reloaded since second added "three", yet the result keeps it. add must
    // therefore merge with the file as it is now instead of writing first's stale list over it.
    QVERIFY(first.add(u"four"_s, u"百度"_s));
    QCOMPARE(describe(first.entries()), u"four|百度, three|百度, two|必应, one|百度"_s);
    second.reload();
    QCOMPARE(describe(second.entries()), describe(first.entries()));
}

void TestSearchHistory::startSecondProgram(QProcess& child, int adds) const
{
    // Starts from this process's environment, which already has this test's XDG_DATA_HOME, and
    // sets it again explicitly. It adds the child prefix, which sends the child into
    // runAsSecondProgram.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildPrefixVariable), u"child"_s);
    environment.insert(QString::fromLatin1(kChildAddsVariable), QString::number(adds));
    environment.insert(u"XDG_DATA_HOME"_s, dataHome());
    child.setProcessEnvironment(environment);
    // The child's output and errors appear in this test's log.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // No arguments are passed. The child returns from main before QTest would parse any.
    child.start(QCoreApplication::applicationFilePath(), {});
}

void TestSearchHistory::secondProgram_findsWhatTheFirstAdded()
{
    SearchHistory history;
    QVERIFY(history.add(u"mine"_s, u"百度"_s));

    QProcess child;
    startSecondProgram(child, 3);
    // -1 waits without a time limit.
    QVERIFY(child.waitForFinished(-1));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    history.reload();
    // The three child searches, newest first, above the search this process added before starting
    // the child.
    QCOMPARE(describe(history.entries()),
             u"child2|子进程, child1|子进程, child0|子进程, mine|百度"_s);
}

void TestSearchHistory::secondProgram_addingAtTheSameTime_leavesAWholeFile()
{
    constexpr int kAdds = 100;
    QProcess child;
    startSecondProgram(child, kAdds);
    // Only waits until the child runs, so that both processes add at roughly the same time.
    // Nothing orders their writes.
    QVERIFY(child.waitForStarted());

    // Both add while this one also looks at the file between its own
    // writes: whoever wrote last, the file is always one whole list.
    SearchHistory history;
    for (int i = 0; i < kAdds; ++i) {
        QVERIFY(history.add(u"parent"_s + QString::number(i), u"父进程"_s));
        // A file rewritten in place could be caught here half written. isWholeFile rejects that.
        const QByteArray bytes = ReadFileBytes(historyPath());
        QVERIFY2(isWholeFile(bytes), bytes.left(200).constData());
    }
    QVERIFY(child.waitForFinished(-1));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    // The list of whoever wrote last, its last search first; each search
    // once, with the source it was added with.
    const QByteArray bytes = ReadFileBytes(historyPath());
    QVERIFY(isWholeFile(bytes));
    const HistoryEntries entries = SearchHistory().entries();
    QVERIFY(!entries.isEmpty());
    QVERIFY(entries.size() <= SearchHistory::kMaxEntries);
    // The newest entry must be the last search of whichever process wrote last.
    QVERIFY2(entries.front().keyword == u"child%1"_s.arg(kAdds - 1)
                 || entries.front().keyword == u"parent%1"_s.arg(kAdds - 1),
             qPrintable(entries.front().keyword));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // No entry appears again later in the list. A repeat would mean a merge kept stale copies.
        QVERIFY(!entries.sliced(i + 1).contains(entries.at(i)));
        // Checks each keyword's source against the process named by its prefix, so a keyword never
        // gets the other process's source.
        QCOMPARE(entries.at(i).source,
                 entries.at(i).keyword.startsWith(u"child") ? u"子进程"_s : u"父进程"_s);
    }
    // Every temporary file was renamed or removed.
    QCOMPARE(QDir(dataHome() + u"/sarnivo"_s).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"history"_s});
}

void TestSearchHistory::keepingOff_writesNothing()
{
    SearchHistory history;
    // With keeping off, add and clear report success but change nothing.
    history.setKeeping(false);
    QVERIFY(!history.keeping());
    QVERIFY(history.add(u"secret"_s, u"百度"_s));
    QVERIFY(history.entries().isEmpty());
    QVERIFY(history.clear());
    // Not even the folder.
    QVERIFY(!QFileInfo::exists(dataHome()));

    // What was kept before stays readable, and untouched.
    const QByteArray stored = kFirstLine + "old\t百度\n";
    QVERIFY(writeHistoryFile(stored));
    history.reload();
    QCOMPARE(describe(history.entries()), u"old|百度"_s);
    // Still true with keeping off, while both the list in memory and the file bytes stay exactly
    // as stored.
    QVERIFY(history.add(u"secret"_s, u"百度"_s));
    QCOMPARE(describe(history.entries()), u"old|百度"_s);
    QCOMPARE(ReadFileBytes(historyPath()), stored);

    // Switched on again, it remembers.
    history.setKeeping(true);
    QVERIFY(history.add(u"new"_s, u"必应"_s));
    // Turned back on, add merges with the entry that was already in the file.
    QCOMPARE(describe(SearchHistory().entries()), u"new|必应, old|百度"_s);
}

void TestSearchHistory::clear_emptiesItForEveryone()
{
    SearchHistory history;
    QVERIFY(history.add(u"a"_s, u"百度"_s));
    QVERIFY(history.add(u"b"_s, u"百度"_s));
    SearchHistory other;
    QCOMPARE(other.entries().size(), 2);

    QVERIFY(history.clear());
    QVERIFY(history.entries().isEmpty());
    // clear deletes the file instead of writing an empty one.
    QVERIFY(!QFileInfo::exists(historyPath()));
    QVERIFY(SearchHistory().entries().isEmpty());
    // The other program's next add starts from the emptied file.
    QVERIFY(other.add(u"c"_s, u"百度"_s));
    QCOMPARE(describe(other.entries()), u"c|百度"_s);
    // Clearing what is not there is no failure.
    QVERIFY(history.clear());
    QVERIFY(history.clear());
}

enum class Unwritable { ReadOnlyFolder, FolderInFilesPlace, DataHomeIsAFile, NoDataFolder };
Q_DECLARE_METATYPE(Unwritable)

void TestSearchHistory::unwritableFolder_givesFalse_data()
{
    QTest::addColumn<Unwritable>("kind");
    QTest::newRow("read-only folder") << Unwritable::ReadOnlyFolder;
    QTest::newRow("a folder in the file's place") << Unwritable::FolderInFilesPlace;
    QTest::newRow("data folder under a file") << Unwritable::DataHomeIsAFile;
    QTest::newRow("no data folder") << Unwritable::NoDataFolder;
}

void TestSearchHistory::unwritableFolder_givesFalse()
{
    QFETCH(Unwritable, kind);

    const QString folder = dataHome() + u"/sarnivo"_s;
    const QByteArray stored = kFirstLine + "old\t百度\n";
    QString path = historyPath();
    HistoryEntries before;
    // Where add fails, clear is expected to fail as well, unless there is no file of ours to
    // remove.
    bool clears = true; // whether clear() succeeds: nothing that is ours is there
    switch (kind) {
    case Unwritable::ReadOnlyFolder: {
        QVERIFY(writeHistoryFile(stored));
        // The owner keeps read and search rights on the folder, so the stored file can still be
        // read. access is called to find out whether writing is still allowed anyway, as it is for
        // root. If so, write permission is given back before skipping, so the temporary folder can
        // still be deleted.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("This process writes in read-only folders (running as root).");
        }
        before = entriesOf({u"old|百度"_s});
        clears = false;
        break;
    }
    // A folder sits where the file should be. Nothing can be read from it, and clear cannot delete
    // it as a file.
    case Unwritable::FolderInFilesPlace:
        QVERIFY(QDir().mkpath(path));
        clears = false;
        break;
    // The data folder's path is a regular file, so no folder can be made beneath it. No history
    // file exists, so clear has nothing to remove and returns true.
    case Unwritable::DataHomeIsAFile:
        QVERIFY(WriteFileBytes(dataHome(), "not a folder"));
        break;
    case Unwritable::NoDataFolder:
        // An empty path is passed to the constructor. The test expects nothing to be read, add to
        // fail and clear to succeed.
        path.clear();
        break;
    }
    // Runs on every return from this function, including an early return from a failed QVERIFY.
    // This gives write permission back to the folder before cleanup deletes it.
    const auto restore = qScopeGuard([&] {
        if (kind == Unwritable::ReadOnlyFolder)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    SearchHistory history(path);
    QCOMPARE(describe(history.entries()), describe(before));
    QVERIFY(!history.add(u"new"_s, u"百度"_s));
    QCOMPARE(describe(history.entries()), describe(before));
    QCOMPARE(history.clear(), clears);
    QCOMPARE(describe(history.entries()), describe(clears ? HistoryEntries() : before));
    if (kind == Unwritable::ReadOnlyFolder) {
        // The failed add and clear must leave the old bytes unchanged and no temporary file beside
        // them.
        QCOMPARE(ReadFileBytes(historyPath()), stored);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"history"_s});
    }
}

void TestSearchHistory::untrustedFile_isReadWithCare_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("expected");

    // Sixty lines, k0 to k59, all with source "s". The file is read newest first in file order, so
    // only k0 to k49 are expected to survive the cap.
    const QByteArray fifty = [] {
        QByteArray lines;
        for (int i = 0; i < 60; ++i)
            lines += "k" + QByteArray::number(i) + "\ts\n";
        return lines;
    }();
    QStringList firstFifty;
    for (int i = 0; i < 50; ++i)
        firstFifty.append(u"k%1|s"_s.arg(i));

    QTest::newRow("ours") << kFirstLine + "电影\t百度\nb\t\n"
                          << QStringList{u"电影|百度"_s, u"b|"_s};
    QTest::newRow("empty file") << QByteArray() << QStringList();
    // Without the header the file counts as not ours and nothing is read.
    QTest::newRow("another program's file") << "电影\t百度\n"_ba << QStringList();
    QTest::newRow("a later form") << "sarnivo search history 2\na\tb\n"_ba << QStringList();
    QTest::newRow("first line cut short") << "sarnivo search hist"_ba << QStringList();
    // One line with bytes that are not valid UTF-8 makes the whole file read as empty, even the
    // valid line "a\tb" before it.
    QTest::newRow("not UTF-8") << kFirstLine + "a\tb\n\xb5\xe7\xd3\xb0\t\xb0\xd9\n"
                               << QStringList();
    // The final line has no newline, so it is dropped and only the complete lines are kept.
    QTest::newRow("last line cut short")
        << kFirstLine + "a\t百度\nb\t\xe7\x99" << QStringList{u"a|百度"_s};
    // Both "junk" and the empty line have no tab and are skipped.
    QTest::newRow("line without a tab skipped") << kFirstLine + "junk\n\na\tb\n"
                                                << QStringList{u"a|b"_s};
    QTest::newRow("blank keyword skipped") << kFirstLine + " \tb\n\tc\n" << QStringList();
    // The _ba literal keeps the NUL inside "c\0d", while plain char strings added to kFirstLine
    // would stop at it. The line is split at its first tab. The later tab and the carriage return
    // count as control characters and are dropped, which leaves "xy" as the source and "cd" as the
    // second keyword.
    QTest::newRow("control characters dropped")
        << kFirstLine + "a\x01\x7f\xc2\x85 b\tx\ty\r\nc\0d\te\n"_ba
        << QStringList{u"a b|xy"_s, u"cd|e"_s};
    QTest::newRow("repeats skipped") << kFirstLine + "a\tb\nc\td\na\tb\n"
                                     << QStringList{u"a|b"_s, u"c|d"_s};
    QTest::newRow("long keyword cut")
        << kFirstLine + QString(600, u'长').toUtf8() + "\tb\n"
        << QStringList{QString(SearchHistory::kMaxKeywordLength, u'长') + u"|b"_s};
    QTest::newRow("more than fifty") << kFirstLine + fifty << firstFifty;
    // A byte order mark before the header means the file does not start with kFirstLine, so
    // nothing is read.
    QTest::newRow("byte order mark") << "\xef\xbb\xbf" + kFirstLine + "a\tb\n" << QStringList();
}

void TestSearchHistory::untrustedFile_isReadWithCare()
{
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, expected);

    QVERIFY(writeHistoryFile(stored));
    SearchHistory history;
    QCOMPARE(describe(history.entries()), describe(entriesOf(expected)));

    // The next write replaces the file with one of ours.
    QVERIFY(history.add(u"new"_s, u"百度"_s));
    HistoryEntries now = entriesOf(expected);
    now.prepend({u"new"_s, u"百度"_s});
    // The new entry goes on top and the result is capped. For the "more than fifty" row this gives
    // new, then k0 to k48.
    now = now.first(qMin(now.size(), SearchHistory::kMaxEntries));
    QCOMPARE(describe(SearchHistory().entries()), describe(now));
    QVERIFY(isWholeFile(ReadFileBytes(historyPath())));
}

enum class InPlace { TooLarge, AtTheLimit, Gigabyte, Fifo, LinkToDevZero, Folder };
Q_DECLARE_METATYPE(InPlace)

void TestSearchHistory::unreadableFile_countsAsNoHistory_data()
{
    QTest::addColumn<InPlace>("inPlace");
    QTest::addColumn<bool>("read");
    QTest::newRow("one byte over the limit") << InPlace::TooLarge << false;
    QTest::newRow("at the limit") << InPlace::AtTheLimit << true;
    QTest::newRow("a gigabyte") << InPlace::Gigabyte << false;
    QTest::newRow("a FIFO nobody writes to") << InPlace::Fifo << false;
    QTest::newRow("a link to /dev/zero") << InPlace::LinkToDevZero << false;
    QTest::newRow("a folder") << InPlace::Folder << false;
}

void TestSearchHistory::unreadableFile_countsAsNoHistory()
{
    QFETCH(InPlace, inPlace);
    QFETCH(bool, read);

    QVERIFY(QDir().mkpath(dataHome() + u"/sarnivo"_s));
    const QByteArray path = QFile::encodeName(historyPath());
    // An entry first, then blank lines' worth of padding up to the size.
    const QByteArray entry = kFirstLine + "a\tb\n";
    // Writes the header and the entry, then extends the file with zero bytes to the given size and
    // puts a newline in the last byte. The padding then forms a single line with no tab.
    const auto padded = [&](qint64 size) {
        QFile file(historyPath());
        return file.open(QIODevice::WriteOnly) && file.write(entry) == entry.size()
               && file.resize(size) && file.seek(size - 1) && file.putChar('\n');
    };
    switch (inPlace) {
    case InPlace::TooLarge:
        // One byte past kMaxFileBytes: the test expects nothing at all to be read, not even the
        // entry near the start.
        QVERIFY(padded(SearchHistory::kMaxFileBytes + 1));
        break;
    case InPlace::AtTheLimit:
        QVERIFY(padded(SearchHistory::kMaxFileBytes));
        break;
    case InPlace::Gigabyte:
        // Sparse: it takes no room on the disk.
        QVERIFY(padded(qint64(1) << 30));
        break;
    case InPlace::Fifo:
        // Opening a FIFO for reading with no writer blocks in a plain open, so the test also needs
        // the constructor to return.
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        break;
    case InPlace::LinkToDevZero:
        // The link leads to an endless stream of zero bytes.
        QVERIFY(QFile::link(u"/dev/zero"_s, historyPath()));
        break;
    case InPlace::Folder:
        QVERIFY(QDir().mkpath(historyPath()));
        break;
    }

    // The constructor reads the file here. With read false, the test expects an empty list.
    SearchHistory history;
    // The padding holds NUL bytes in lines without a tab: skipped.
    QCOMPARE(describe(history.entries()), read ? u"a|b"_s : QString());
}

int main(int argc, char** argv)
{
    // This check comes before the QCoreApplication and QTest::qExec, so the child runs no test
    // slots.
    const QString prefix = qEnvironmentVariable(kChildPrefixVariable);
    if (!prefix.isEmpty())
        return runAsSecondProgram(prefix);
    QCoreApplication app(argc, argv);
    TestSearchHistory test;
    // Records the source folder for QTest's lookup of test data files.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_searchhistory.moc"
