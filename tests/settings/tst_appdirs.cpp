/*
 * Checks that each application-folder function follows its XDG environment variable. An absolute
 * value gets the application's subfolder appended, while an unset or relative value falls back to
 * a fixed path under the home folder. The data function stores each function pointer in a void*
 * column; the test casts it back and calls it with the variable set or unset, then puts the old
 * value back.
 */
#include "common/AppDirs.h"

#include <QDir>
#include <QTest>

using namespace sarnivo;
using namespace Qt::StringLiterals;

class TestAppDirs : public QObject
{
    Q_OBJECT

private slots:
    void folder_followsTheEnvironment_data();
    void folder_followsTheEnvironment();
};

using Folder = QString (*)();

void TestAppDirs::folder_followsTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("variable");
    // The function pointer travels as void* because a test column needs a registered meta type; it
    // is cast back to Folder when fetched.
    QTest::addColumn<void*>("folder");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    const QString home = QDir::homePath();
    const struct
    {
        const char* variable;
        Folder folder;
        const char* underHome;
    } kinds[] = {
        {"XDG_STATE_HOME", StateFolder, "/.local/state/sarnivo"},
        {"XDG_CACHE_HOME", CacheFolder, "/.cache/sarnivo"},
        {"XDG_DATA_HOME", DataFolder, "/.local/share/sarnivo"},
    };
    for (const auto& kind : kinds) {
        const auto row = [&](const char* what, const QByteArray& value, const QString& expected) {
            QTest::addRow("%s %s", kind.variable, what)
                << QByteArray(kind.variable) << reinterpret_cast<void*>(kind.folder) << value
                << expected;
        };
        row("absolute", "/tmp/x/", u"/tmp/x/sarnivo"_s);
        // A null QByteArray marks the row in which the variable is removed, not set empty; a
        // relative value below is ignored the same way.
        row("unset", QByteArray(), home + QString::fromLatin1(kind.underHome));
        row("relative", "here/there", home + QString::fromLatin1(kind.underHome));
    }
}

void TestAppDirs::folder_followsTheEnvironment()
{
    QFETCH(QByteArray, variable);
    QFETCH(void*, folder);
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);

    const QByteArray before = qgetenv(variable.constData());
    if (value.isNull())
        qunsetenv(variable.constData());
    else
        qputenv(variable.constData(), value);
    const QString got = reinterpret_cast<Folder>(folder)();
    // The variable is restored before the comparison, because a failing QCOMPARE returns at once
    // and would leave it changed for later rows.
    qputenv(variable.constData(), before);
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestAppDirs)
#include "tst_appdirs.moc"
