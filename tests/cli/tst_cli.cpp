#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runCli(const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral(SARNIVO_CLI_PATH), args);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    Run run;
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString dataFile(const char* name)
{
    return QStringLiteral(SARNIVO_TEST_DATA_DIR "/") + QLatin1String(name);
}

QStringList lines(const QString& out)
{
    QStringList result = out.split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void help_documentsEveryCommand();
    void sources_listsTwentyInGroupOrder();
    void address_takesCaptionOrIndex();
    void parse_fixture_data();
    void parse_fixture();
    void parse_escapesFieldsAndReadsStandardInput();
    void badUsage_printsOneUsageLineAndExits2_data();
    void badUsage_printsOneUsageLineAndExits2();
    void unreadableFile_namesItAndExits1_data();
    void unreadableFile_namesItAndExits1();
};

void TestCli::help_documentsEveryCommand()
{
    const Run run = runCli({u"--help"_s});
    QCOMPARE(run.exitCode, 0);
    for (const QString& word : {u"sources"_s, u"address SOURCE KEYWORD"_s,
                                u"parse [--format json] site|magnet [FILE]"_s, u"\"elapsed\""_s,
                                u"Exit status"_s, u"exit status is 4"_s})
        QVERIFY2(run.out.contains(word), qPrintable(word));
}

void TestCli::sources_listsTwentyInGroupOrder()
{
    const Run run = runCli({u"sources"_s});
    QCOMPARE(run.exitCode, 0);
    const QStringList rows = lines(run.out);
    QCOMPARE(rows.size(), 20);
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList fields = rows.at(i).split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields.at(0), QString::number(i));
        QCOMPARE(fields.at(2), i == 2 ? u"magnet"_s : u"site"_s);
        QCOMPARE(fields.at(3).isEmpty(), i == 2);
    }
    QCOMPARE(rows.at(0), u"0\t百度网盘\tsite\tpan.baidu.com"_s);
    QCOMPARE(rows.at(2), u"2\t电影磁力下载\tmagnet\t"_s);
}

void TestCli::address_takesCaptionOrIndex()
{
    const Run byCaption = runCli({u"address"_s, u"百度网盘"_s, u" C# 入门\t"_s});
    const Run byIndex = runCli({u"address"_s, u"0"_s, u"C# 入门"_s});
    QCOMPARE(byCaption.exitCode, 0);
    QCOMPARE(byIndex.exitCode, 0);
    QCOMPARE(byCaption.out, byIndex.out);
    QCOMPARE(lines(byCaption.out).size(), 1);
    QVERIFY(!byCaption.out.contains(QLatin1Char('\r')));
    QVERIFY(byCaption.out.startsWith(u"http://www.baidu.com/s?word="_s));
    QVERIFY(byCaption.out.endsWith(u"+site:pan.baidu.com&rn=100&lm=0&ct=0\n"_s));

    const Run magnet = runCli({u"address"_s, u"电影磁力下载"_s, u"x"_s});
    QCOMPARE(magnet.exitCode, 0);
    QCOMPARE(magnet.out, runCli({u"address"_s, u"2"_s, u"x"_s}).out);
    QVERIFY(magnet.out.endsWith(u"/list/x/1\n"_s));
}

void TestCli::parse_fixture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("titles");
    QTest::addColumn<int>("linked"); // rows 1..linked carry number and link
    QTest::addColumn<QString>("firstTitle");
    QTest::addColumn<QString>("lastTitle");
    QTest::addColumn<QString>("firstLink");

    // The captured pages: every data-tools attribute describes its result,
    // so each row holds that result's own title and link.
    QTest::newRow("2015: 10 results, single-quoted JSON")
        << dataFile("baidu-serp-2015-01-a-page9.html") << u"site"_s << 10 << 10
        << u"Physica A: Statistical Mechanics and its Applications -"_s
        << u"会员目录: A a B b - A\uFFFD\uFFFD\uFFFD Kovrigina | LinkedIn"_s
        << u"http://www.baidu.com/link?url=SMzQRszabNb9YTIU2EOcCFgPpo5kqgh3mBI5IUu7idDDz5ySZog"
           u"oae6OxIWPurDWNsmzjrt3j6uNa0rhGfOwEK"_s;
    QTest::newRow("2018: 10 results, single-quoted JSON")
        << dataFile("baidu-serp-2018-09-wd-lianyungang.html") << u"site"_s << 10 << 10
        << u"月子中心推广-骐扬全网营销-专业从事月子会所精准客户宣传推广!"_s
        << u"月子中心推广-骐扬全网营销-专业从事月子会所精准客户宣传推广!"_s
        << u"http://www.baidu.com/link?url=jeV0NQCH2RHB4swmfQTDjb9z1LnCMKMH5WcZS56XvEr50j3ox9y"
           u"ERNH6CPGFYruc"_s;
    QTest::newRow("2021: 8 results, an information card first")
        << dataFile("baidu-serp-2021-05-wd-hello.html") << u"site"_s << 8 << 8
        << u"hello - 百度翻译"_s << u"hello是什么意思"_s
        << u"http://fanyi.baidu.com/#en/zh/hello"_s;
    QTest::newRow("2022: 9 results, entity-encoded")
        << dataFile("baidu-serp-2022-12-wd-worldcup.html") << u"site"_s << 9 << 9
        << u"荷兰阿根廷场上爆发冲突差点引发两队群殴……"_s
        << u"荷兰vs阿根廷前瞻:历史上有五次交锋,近两场比分均为0-0"_s
        << u"http://www.baidu.com/link?url=lRfph9n9lg9YhYStxQ-Rb8_tK1aFKxsZQ_k1O9lY9ow2bAhNwu9"
           u"Hlff1njWIAe6tb_HzM8zI564z6vrayXOVZKzX7kKUuVdcHzRaDIjinM7"_s;
    QTest::newRow("redirect stub") << dataFile("baidu-https-redirect-stub-2018-03.html")
                                   << u"site"_s << 0 << 0 << QString() << QString() << QString();
    QTest::newRow("security check page") << dataFile("baidu-security-verify-2020-06.html")
                                         << u"site"_s << 0 << 0 << QString() << QString()
                                         << QString();
    QTest::newRow("search page read as magnet list")
        << dataFile("baidu-serp-2022-12-wd-worldcup.html") << u"magnet"_s << 0 << 0 << QString()
        << QString() << QString();
}

void TestCli::parse_fixture()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(int, titles);
    QFETCH(int, linked);
    QFETCH(QString, firstTitle);
    QFETCH(QString, lastTitle);
    QFETCH(QString, firstLink);

    const Run json = runCli({u"parse"_s, u"--format"_s, u"json"_s, kind, file});
    QCOMPARE(json.exitCode, 0);
    QVERIFY2(json.out.startsWith(u"{\"count\": "_s), qPrintable(json.out.left(80)));
    QJsonParseError error;
    const QJsonObject page = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(page.value(u"count").toInt(-1), titles);
    QCOMPARE(page.value(u"found").toString(), u"找到 %1 条结果"_s.arg(titles));
    QVERIFY(QRegularExpression(u"^用时 \\d+\\.\\d\\d 秒$"_s)
                .match(page.value(u"elapsed").toString())
                .hasMatch());
    const QJsonArray rows = page.value(u"rows").toArray();
    QCOMPARE(rows.size(), titles);
    for (int k = 1; k <= rows.size(); ++k) {
        const QJsonObject row = rows.at(k - 1).toObject();
        QCOMPARE(row.value(u"row").toInt(), k);
        QCOMPARE(row.value(u"number").toString(), k <= linked ? QString::number(k) : QString());
        QCOMPARE(row.value(u"link").toString().isEmpty(), k > linked);
    }
    if (titles > 0) {
        QCOMPARE(rows.first().toObject().value(u"title").toString(), firstTitle);
        QCOMPARE(rows.last().toObject().value(u"title").toString(), lastTitle);
        QCOMPARE(rows.first().toObject().value(u"link").toString(), firstLink);
    }

    // The tab form holds the same rows, one line each.
    const Run text = runCli({u"parse"_s, kind, file});
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(text.err, QString());
    const QStringList textRows = lines(text.out);
    QCOMPARE(textRows.size(), titles);
    if (titles > 0) {
        QString escapedFirst = firstTitle;
        escapedFirst.replace(u"\n"_s, u"\\n"_s);
        QCOMPARE(textRows.first(), u"1\t"_s + escapedFirst + u"\t"_s + firstLink);
    }
}

void TestCli::parse_escapesFieldsAndReadsStandardInput()
{
    const QByteArray page =
        "<html><head><meta charset=\"utf-8\"></head><body>\n"
        "<div data-tools='{\"title\":\"tab\there\r\nnew\\\\line\",\"url\":\"x\"}'></div>\n"
        "<div data-tools='{\"title\":\"\xe4\xb8\xad \\\"q\\\"\",\"url\":\"x\"}'></div>\n"
        "<a href=\"http://www.baidu.com/link?url=L1\">\n"
        "</body></html>\n";

    const Run text = runCli({u"parse"_s, u"site"_s}, page);
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(text.out, u"1\ttab\\there\\r\\nnew\\\\\\\\line\thttp://www.baidu.com/link?url=L1\n"
                       u"\t中 \\\\\"q\\\\\"\t\n"_s);

    const Run dash = runCli({u"parse"_s, u"site"_s, u"-"_s}, page);
    QCOMPARE(dash.out, text.out);

    const Run json = runCli({u"parse"_s, u"site"_s, u"--format=json"_s}, page);
    QCOMPARE(json.exitCode, 0);
    const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8())
                                .object()
                                .value(u"rows")
                                .toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toObject().value(u"title").toString(), u"tab\there\r\nnew\\\\line"_s);
    QCOMPARE(rows.at(1).toObject().value(u"title").toString(), u"中 \\\"q\\\""_s);
    QCOMPARE(rows.at(1).toObject().value(u"number").toString(), QString());
}

void TestCli::badUsage_printsOneUsageLineAndExits2_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s};
    QTest::newRow("sources with an argument") << QStringList{u"sources"_s, u"x"_s};
    QTest::newRow("address without keyword") << QStringList{u"address"_s, u"百度网盘"_s};
    QTest::newRow("address of unknown source") << QStringList{u"address"_s, u"百度"_s, u"x"_s};
    QTest::newRow("address of index 20") << QStringList{u"address"_s, u"20"_s, u"x"_s};
    QTest::newRow("address with blank keyword")
        << QStringList{u"address"_s, u"0"_s, u" \t"_s};
    QTest::newRow("parse without kind") << QStringList{u"parse"_s};
    QTest::newRow("parse of unknown kind") << QStringList{u"parse"_s, u"web"_s, u"x.html"_s};
    QTest::newRow("parse of kind in capitals") << QStringList{u"parse"_s, u"SITE"_s};
    QTest::newRow("parse with two files")
        << QStringList{u"parse"_s, u"site"_s, u"a.html"_s, u"b.html"_s};
    QTest::newRow("unknown format") << QStringList{u"parse"_s, u"--format"_s, u"xml"_s, u"site"_s};
    QTest::newRow("format without value") << QStringList{u"parse"_s, u"site"_s, u"--format"_s};
}

void TestCli::badUsage_printsOneUsageLineAndExits2()
{
    QFETCH(QStringList, args);
    const Run run = runCli(args, "<body></body>");
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.startsWith(u"usage: sarnivo-cli "_s), qPrintable(run.err));
    QCOMPARE(lines(run.err).size(), 1);
}

void TestCli::unreadableFile_namesItAndExits1_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << u"no-such-page.html"_s << u"No such file"_s;
    QTest::newRow("directory") << u"folder"_s << QString();
}

void TestCli::unreadableFile_namesItAndExits1()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    const QString path = dir.filePath(name);

    const Run run = runCli({u"parse"_s, u"site"_s, path});

    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QCOMPARE(lines(run.err).size(), 1);
    QVERIFY2(run.err.startsWith(u"sarnivo-cli: "_s + path + u": "_s), qPrintable(run.err));
    QVERIFY2(run.err.size() > (u"sarnivo-cli: "_s + path + u": \n"_s).size(),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
