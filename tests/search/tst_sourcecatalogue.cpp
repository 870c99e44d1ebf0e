#include "search/SourceCatalogue.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

// The address as the page loader will request it: line breaks dropped.
QUrl requestUrl(const QString& addressText)
{
    QString joined = addressText;
    joined.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return QUrl(joined, QUrl::StrictMode);
}

} // namespace

class TestSourceCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void catalogue_hasTwentySourcesInGroupOrder();
    void siteDomainOf_data();
    void siteDomainOf();
    void searchKeyword_data();
    void searchKeyword();
    void siteAddress_keepsLinesAndFixedParameters();
    void siteAddress_emptyDomain_leavesBareSiteRestriction();
    void keywordEncoding_data();
    void keywordEncoding();
};

void TestSourceCatalogue::catalogue_hasTwentySourcesInGroupOrder()
{
    const QStringList expected = {
        u"百度网盘"_s, u"华为网盘"_s, u"电影磁力下载"_s, u"电影天堂"_s, u"115网盘"_s,
        u"一木禾网盘"_s, u"威盘网盘"_s, u"金山快盘"_s, u"城通网盘"_s, u"可乐网盘"_s,
        u"华军软件"_s, u"天空软件"_s, u"非凡软件"_s, u"ZOL软件"_s, u"电脑之家"_s,
        u"驱动之家"_s, u"系统之家"_s, u"安卓网"_s, u"机锋网"_s, u"应用汇"_s};
    const auto& catalogue = SourceCatalogue();
    QCOMPARE(catalogue.size(), expected.size());
    for (int i = 0; i < catalogue.size(); ++i) {
        QCOMPARE(catalogue.at(i).caption, expected.at(i));
        const bool magnet = i == 2;
        QCOMPARE(catalogue.at(i).kind == SourceKind::MagnetSearch, magnet);
        QCOMPARE(IsMagnetCaption(catalogue.at(i).caption), magnet);
        // Every site source must restrict the search to a real host name.
        QCOMPARE(catalogue.at(i).domain.isEmpty(), magnet);
        QCOMPARE(SiteDomainOf(catalogue.at(i).caption), catalogue.at(i).domain);
    }
}

void TestSourceCatalogue::siteDomainOf_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("domain");
    QTest::newRow("baidu pan") << u"百度网盘"_s << u"pan.baidu.com"_s;
    QTest::newRow("huawei") << u"华为网盘"_s << u"dl.vmall.com"_s;
    QTest::newRow("zol") << u"ZOL软件"_s << u"xiazai.zol.com.cn"_s;
    QTest::newRow("appchina") << u"应用汇"_s << u"appchina.com"_s;
    QTest::newRow("magnet has none") << u"电影磁力下载"_s << QString();
    QTest::newRow("other case") << u"zol软件"_s << QString();
    QTest::newRow("leading space") << u" 百度网盘"_s << QString();
    QTest::newRow("trailing space") << u"百度网盘 "_s << QString();
    QTest::newRow("full-width letters") << u"ＺＯＬ软件"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestSourceCatalogue::siteDomainOf()
{
    QFETCH(QString, caption);
    QFETCH(QString, domain);
    QCOMPARE(SiteDomainOf(caption), domain);
}

void TestSourceCatalogue::searchKeyword_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keyword");
    QTest::newRow("plain") << u"win7"_s << u"win7"_s;
    QTest::newRow("blanks and breaks around") << u" \t\r\n win 7 \n\t "_s << u"win 7"_s;
    QTest::newRow("control characters") << u"\x01\x1f" "abc\x7f\x1f"_s << u"abc\x7f"_s;
    QTest::newRow("only blanks") << u" \t \r\n"_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("ideographic space stays") << u"\u3000电影\u3000"_s << u"\u3000电影\u3000"_s;
    QTest::newRow("no-break space stays") << u"\u00a0x\u00a0"_s << u"\u00a0x\u00a0"_s;
}

void TestSourceCatalogue::searchKeyword()
{
    QFETCH(QString, text);
    QFETCH(QString, keyword);
    QCOMPARE(SearchKeyword(text), keyword);
}

void TestSourceCatalogue::siteAddress_keepsLinesAndFixedParameters()
{
    const QString address = SiteSearchAddress(u"win7"_s, u"pan.baidu.com"_s);
    QCOMPARE(address, u"http://www.baidu.com/s?word=win7\r\n+site:pan.baidu.com&rn=100&lm=0&ct=0\r\n"_s);

    const QUrl url = requestUrl(address);
    QVERIFY(url.isValid());
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0).first, u"word"_s);
    QCOMPARE(items.at(1), qMakePair(u"rn"_s, u"100"_s));
    QCOMPARE(items.at(2), qMakePair(u"lm"_s, u"0"_s));
    QCOMPARE(items.at(3), qMakePair(u"ct"_s, u"0"_s));
}

void TestSourceCatalogue::siteAddress_emptyDomain_leavesBareSiteRestriction()
{
    const QString address = SiteSearchAddress(u"a"_s, QString());
    QCOMPARE(address.split(u"\r\n"_s).at(1), u"+site:&rn=100&lm=0&ct=0"_s);
}

void TestSourceCatalogue::keywordEncoding_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::newRow("number sign") << u"C#"_s;
    QTest::newRow("ampersand") << u"AT&T"_s;
    QTest::newRow("percent") << u"100%"_s;
    QTest::newRow("slash") << u"a/b"_s;
    QTest::newRow("plus and space") << u"c++ 入门"_s;
    QTest::newRow("question mark and equals") << u"a?b=c"_s;
    QTest::newRow("chinese") << u"电影 下载"_s;
    QTest::newRow("ideographic space") << u"\u3000x"_s;
    QTest::newRow("dot and dot") << u".."_s;
    QTest::newRow("emoji") << u"\U0001F600"_s;
    QTest::newRow("quotes and brackets") << u"\"<x>\" [y] {z}"_s;
}

void TestSourceCatalogue::keywordEncoding()
{
    QFETCH(QString, keyword);

    // Site search: the word parameter, read as a form value, is the keyword
    // and its site restriction, and nothing of the keyword leaks elsewhere.
    const QUrl site = requestUrl(SiteSearchAddress(keyword, u"115.com"_s));
    QVERIFY2(site.isValid(), qPrintable(site.errorString()));
    QCOMPARE(site.host(), u"www.baidu.com"_s);
    QCOMPARE(site.path(), u"/s"_s);
    QVERIFY(!site.hasFragment());
    const auto items = QUrlQuery(site).queryItems(QUrl::FullyEncoded);
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0).first, u"word"_s);
    QString word = items.at(0).second;
    word.replace(QLatin1Char('+'), QLatin1Char(' '));
    QCOMPARE(QUrl::fromPercentEncoding(word.toLatin1()), keyword + u" site:115.com"_s);

    // Magnet search: the keyword is exactly one path segment.
    const QUrl magnet = requestUrl(MagnetSearchAddress(keyword));
    QVERIFY2(magnet.isValid(), qPrintable(magnet.errorString()));
    QCOMPARE(magnet.host(), MagnetSiteHost());
    QVERIFY(!magnet.hasQuery());
    QVERIFY(!magnet.hasFragment());
    const QStringList segments = magnet.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    QCOMPARE(segments.size(), 4);
    QCOMPARE(segments.at(1), u"list"_s);
    QCOMPARE(QUrl::fromPercentEncoding(segments.at(2).toLatin1()), keyword);
    QCOMPARE(segments.at(3), u"1"_s);
}

QTEST_GUILESS_MAIN(TestSourceCatalogue)
#include "tst_sourcecatalogue.moc"
