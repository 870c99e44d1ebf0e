#include "settings/ConfigFile.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A tmpfs of a few pages, mounted for the life of the object.
class SmallDisk
{
public:
    explicit SmallDisk(const QString& where) : m_where(where.toLocal8Bit())
    {
        if (::mount("tmpfs", m_where.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                    "size=64k,mode=0755")
            == 0)
            m_mounted = true;
        else
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_where.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QByteArray m_where;
    bool m_mounted = false;
    QString m_error;
};

// Back to the directory the test started in, whatever happens.
class CurrentDirGuard
{
public:
    CurrentDirGuard() : m_old(QDir::currentPath()) {}
    ~CurrentDirGuard() { QDir::setCurrent(m_old); }
    CurrentDirGuard(const CurrentDirGuard&) = delete;
    CurrentDirGuard& operator=(const CurrentDirGuard&) = delete;

private:
    QString m_old;
};

// Writes until the disk takes no more; the bytes it did take.
qint64 fillDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return -1;
    const QByteArray chunk(4096, 'x');
    qint64 total = 0;
    // 64 KB fill up in 16 chunks; the bound only guards against a disk that
    // never reports itself full.
    for (int i = 0; i < 1024; ++i) {
        const ssize_t n = ::write(fd, chunk.constData(), size_t(chunk.size()));
        if (n <= 0)
            break;
        total += n;
    }
    ::close(fd);
    return total;
}

} // namespace

class TestSettingsDiskFull : public QObject
{
    Q_OBJECT

private slots:
    void fullDisk_writeFailsAndKeepsOldFile();
};

void TestSettingsDiskFull::fullDisk_writeFailsAndKeepsOldFile()
{
    if (::geteuid() != 0)
        QSKIP("Needs root to mount a small tmpfs; run the tests as root to fill a disk.");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString disk = dir.filePath(u"disk"_s);
    QVERIFY(QDir().mkpath(disk));
    SmallDisk mount(disk);
    if (!mount.mounted())
        QSKIP(qPrintable(u"This system does not let the test mount a tmpfs (%1); "
                         "the full-disk case is not checked."_s.arg(mount.error())));
    CurrentDirGuard guard;
    QVERIFY(QDir::setCurrent(disk));

    QVERIFY(sarnivo::IniFile(sarnivo::ConfigFilePath()).setValue(u"Main"_s, u"OnTop"_s, u"1"_s));
    QVERIFY(sarnivo::IniFile(sarnivo::ConfigFilePath()).setValue(u"Main"_s, u"Skin"_s, u"3"_s));
    QFile config(disk + u"/Config.ini"_s);
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray before = config.readAll();
    config.close();

    const QString filler = disk + u"/filler"_s;
    QVERIFY(fillDisk(filler) > 0);
    const QStringList filesBefore = QDir(disk).entryList(QDir::Files, QDir::Name);

    // Small and large values: neither may leave a half-written file.
    QVERIFY(!sarnivo::IniFile(sarnivo::ConfigFilePath()).setValue(u"Main"_s, u"Skin"_s, u"4"_s));
    QVERIFY(!sarnivo::IniFile(sarnivo::ConfigFilePath())
                 .setValue(u"Main"_s, u"OnTop"_s, QString(20000, u'0')));

    QVERIFY(config.open(QIODevice::ReadOnly));
    QCOMPARE(config.readAll(), before);
    config.close();
    QCOMPARE(sarnivo::IniFile(sarnivo::ConfigFilePath()).value(u"Main"_s, u"Skin"_s, u"default"_s),
             u"3"_s);
    // A failed write cleans up after itself, or the disk would stay full.
    QCOMPARE(QDir(disk).entryList(QDir::Files, QDir::Name), filesBefore);

    // Once there is room again, writes land again.
    QVERIFY(QFile::remove(filler));
    QVERIFY(sarnivo::IniFile(sarnivo::ConfigFilePath()).setValue(u"Main"_s, u"Skin"_s, u"4"_s));
    QCOMPARE(sarnivo::IniFile(sarnivo::ConfigFilePath()).value(u"Main"_s, u"Skin"_s, u"default"_s),
             u"4"_s);
    QCOMPARE(sarnivo::IniFile(sarnivo::ConfigFilePath()).value(u"Main"_s, u"OnTop"_s, u"default"_s),
             u"1"_s);
}

QTEST_GUILESS_MAIN(TestSettingsDiskFull)
#include "tst_settingsdiskfull.moc"
