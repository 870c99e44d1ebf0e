#include "settings/ConfigFile.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <csignal>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString kKeys[] = {u"OnTop"_s, u"isDoubleClickOpen"_s, u"Skin"_s};

// Config.ini as a user might have left it: the three options (as the writer
// would have set them after its writes 0, 1 and 2) among lines of other kinds,
// none of which a write may touch.
const QByteArray kStartFile = "; Sarnivo options\n"
                              "[Window]\n"
                              "Left=10\n"
                              "\n"
                              "[Main]\n"
                              "OnTop=v0\n"
                              "Name=百度网盘\n"
                              "isDoubleClickOpen=v1\n"
                              "Skin=v2\n"
                              "  not a key line\n"
                              "[Other]\n"
                              "Skin=not ours\n"_ba;

struct Snapshot
{
    qint64 last = -1;             // the last write whose result is in the file
    QList<QByteArray> otherLines; // every line but the three options, in order
};

// The file must be whole: the state after some write `last` and nothing in
// between, so key j holds the newest n <= last with n % 3 == j.
std::optional<Snapshot> readSnapshot(const QByteArray& file, QString* why)
{
    Snapshot snap;
    std::array<qint64, 3> values{-1, -1, -1};
    bool inMain = false;
    const QList<QByteArray> lines = file.split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith('['))
            inMain = line == "[Main]";
        bool isOption = false;
        for (int j = 0; j < 3 && inMain; ++j) {
            const QByteArray prefix = kKeys[j].toUtf8() + '=';
            if (!line.startsWith(prefix))
                continue;
            const QByteArray value = line.mid(prefix.size());
            bool ok = false;
            const qint64 n = value.startsWith('v') ? value.mid(1).toLongLong(&ok) : -1;
            if (!ok || n % 3 != j || values[j] >= 0) {
                *why = u"bad or repeated option line: "_s + QString::fromUtf8(line);
                return std::nullopt;
            }
            values[j] = n;
            isOption = true;
        }
        if (!isOption)
            snap.otherLines.append(line);
    }
    for (int j = 0; j < 3; ++j) {
        if (values[j] < 0) {
            *why = kKeys[j] + u" is missing"_s;
            return std::nullopt;
        }
        snap.last = std::max(snap.last, values[j]);
    }
    for (int j = 0; j < 3; ++j) {
        if (snap.last - values[j] >= 3) {
            *why =
                u"%1 holds v%2, older than the write before v%3"_s.arg(kKeys[j]).arg(values[j]).arg(
                    snap.last);
            return std::nullopt;
        }
    }
    return snap;
}

} // namespace

class TestSettingsCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedWriter_leavesLastOrPreviousValues();
};

// SIGKILL lands at random moments of a write loop: while a new file is
// written, between its sync and the rename, right after it.
// Whatever the moment, Config.ini is a whole file of one moment.
void TestSettingsCrash::killedWriter_leavesLastOrPreviousValues()
{
    constexpr int kRounds = 300;
    constexpr int kMaxDelayMicroseconds = 4000;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("kill delays drawn with seed %u", seed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Config.ini"_s);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(kStartFile), kStartFile.size());
    }
    QString why;
    const std::optional<Snapshot> start = readSnapshot(kStartFile, &why);
    QVERIFY2(start, qPrintable(why));
    qint64 last = start->last;

    for (int round = 0; round < kRounds; ++round) {
        QProcess writer;
        writer.setWorkingDirectory(dir.path());
        writer.setProgram(QStringLiteral(SARNIVO_INI_WRITER));
        // Far more writes than fit in the delay, so the kill ends the loop.
        writer.setArguments({QString::number(last + 1), u"1000000"_s});
        writer.start();
        QVERIFY2(writer.waitForStarted(10000), qPrintable(writer.errorString()));
        while (!writer.canReadLine())
            QVERIFY2(writer.waitForReadyRead(10000), "the writer never reported its first write");
        QCOMPARE(writer.readLine(), "wrote\n"_ba);

        std::this_thread::sleep_for(
            std::chrono::microseconds(random.bounded(kMaxDelayMicroseconds)));
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));
        QVERIFY2(writer.exitStatus() == QProcess::CrashExit,
                 qPrintable(u"the writer ended by itself with code %1"_s.arg(writer.exitCode())));

        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly),
                 qPrintable(u"round %1: Config.ini is gone"_s.arg(round)));
        const QByteArray bytes = file.readAll();
        const std::optional<Snapshot> now = readSnapshot(bytes, &why);
        QVERIFY2(now,
                 qPrintable(u"round %1: %2\n%3"_s.arg(round).arg(why, QString::fromUtf8(bytes))));
        // The writer reported its first write of this round as landed.
        QVERIFY2(
            now->last > last,
            qPrintable(
                u"round %1: v%2 was written, the file holds v%3"_s.arg(round).arg(last + 1).arg(
                    now->last)));
        QCOMPARE(now->otherLines, start->otherLines);
        last = now->last;
    }

    // The store reads what the last landed write put there.
    const QString startDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString value =
        sarnivo::IniFile(sarnivo::ConfigFilePath()).value(u"Main"_s, kKeys[last % 3], u"default"_s);
    QDir::setCurrent(startDir);
    QCOMPARE(value, u"v"_s + QString::number(last));
}

QTEST_GUILESS_MAIN(TestSettingsCrash)
#include "tst_settingscrash.moc"
