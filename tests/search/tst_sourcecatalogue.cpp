/*
 * Checks the search-source catalogue and the address builder through Qt Test slots. It covers the
 * catalogue's twenty captions in fixed order, with only the third entry being the magnet source.
 * It also covers the caption-to-domain lookup, which matches exactly, the keyword cleanup, and the
 * URLs built for site and magnet searches. Each data-driven pair has a _data function that adds
 * rows and a slot that fetches the row's columns by name. The address checks compare the fully
 * encoded bytes and then decode them again, so both the exact wire form and the round trip back to
 * SearchKeyword's result are fixed.
 */
#include "search/SearchRequest.h"
#include "search/SourceCatalogue.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

using namespace sarnivo;

class TestSourceCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void catalogue_hasTwentySourcesInGroupOrder();
    void siteDomainOf_data();
    void siteDomainOf();
    void searchKeyword_data();
    void searchKeyword();
    void searchAddress_data();
    void searchAddress();
    void searchAddress_everySource();
    void searchAddress_blankKeywordGivesNone_data();
    void searchAddress_blankKeywordGivesNone();
};

// Walks the catalogue by index, so position matters: entry i must carry expected[i]. Only index 2
// is the magnet source. For each entry, the kind, IsMagnetCaption and an empty domain must all
// agree with that. SiteDomainOf on the caption must return the entry's own domain, which ties the
// lookup to the catalogue.
void TestSourceCatalogue::catalogue_hasTwentySourcesInGroupOrder()
{
    const QStringList expected = {u"百度网盘"_s, u"华为网盘"_s,   u"电影磁力下载"_s, u"电影天堂"_s,
                                  u"115网盘"_s,  u"一木禾网盘"_s, u"威盘网盘"_s,     u"金山快盘"_s,
                                  u"城通网盘"_s, u"可乐网盘"_s,   u"华军软件"_s,     u"天空软件"_s,
                                  u"非凡软件"_s, u"ZOL软件"_s,    u"电脑之家"_s,     u"驱动之家"_s,
                                  u"系统之家"_s, u"安卓网"_s,     u"机锋网"_s,       u"应用汇"_s};
    // A const reference to the returned value keeps it alive for the whole loop, whether
    // SourceCatalogue returns a copy or a reference.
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

// The rows show that the lookup matches captions exactly. A different letter case, a space at
// either end or full-width letters give an empty domain, as do the magnet caption and an empty
// caption.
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

// SearchKeyword strips blanks, line breaks and control characters below U+0020 from both ends
// only. Inside text is kept, and U+007F survives even at the end. The ideographic and no-break
// spaces are kept, although QString::trimmed() would remove them.
void TestSourceCatalogue::searchKeyword_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keyword");
    QTest::newRow("plain") << u"win7"_s << u"win7"_s;
    QTest::newRow("blanks and breaks around") << u" \t\r\n win 7 \n\t "_s << u"win 7"_s;
    // The literal is split after \x1f so the hex escape does not swallow the following a, b and c,
    // which are hex digits.
    QTest::newRow("control characters") << u"\x01\x1f"
                                           "abc\x7f\x1f"_s
                                        << u"abc\x7f"_s;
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

void TestSourceCatalogue::searchAddress_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QByteArray>("encoded"); // the keyword as the address carries it

    // UTF-8, every byte outside A-Z a-z 0-9 - . _ ~ percent-encoded.
    QTest::newRow("number sign") << u"C#"_s << "C%23"_ba;
    QTest::newRow("ampersand") << u"AT&T"_s << "AT%26T"_ba;
    QTest::newRow("percent") << u"100%"_s << "100%25"_ba;
    QTest::newRow("slash") << u"a/b"_s << "a%2Fb"_ba;
    // A space becomes %20 and a plus %2B, so neither can be confused with the '+' that the site
    // restriction adds as a form-value space.
    QTest::newRow("plus and space") << u"c++ 入门"_s << "c%2B%2B%20%E5%85%A5%E9%97%A8"_ba;
    QTest::newRow("question mark and equals") << u"a?b=c"_s << "a%3Fb%3Dc"_ba;
    QTest::newRow("chinese") << u"电影 下载"_s << "%E7%94%B5%E5%BD%B1%20%E4%B8%8B%E8%BD%BD"_ba;
    QTest::newRow("ideographic space") << u"\u3000x"_s << "%E3%80%80x"_ba;
    // Dots are unreserved and stay literal, and in the magnet address a '..' keyword must still be
    // carried as it is rather than resolved as a parent segment.
    QTest::newRow("dot and dot") << u".."_s << ".."_ba;
    // A character outside the BMP is a surrogate pair in QString but must go out as its four UTF-8
    // bytes.
    QTest::newRow("emoji") << u"\U0001F600"_s << "%F0%9F%98%80"_ba;
    QTest::newRow("quotes and brackets")
        << u"\"<x>\" [y] {z}"_s << "%22%3Cx%3E%22%20%5By%5D%20%7Bz%7D"_ba;
    // The keyword passes through SearchKeyword first, so surrounding blanks never reach the
    // address.
    QTest::newRow("trimmed") << u" \t win7\r\n"_s << "win7"_ba;
}

void TestSourceCatalogue::searchAddress()
{
    QFETCH(QString, keyword);
    QFETCH(QByteArray, encoded);

    // Site search: the engine's fixed parameters around the word, which
    // read as a form value is the keyword and its site restriction.
    const SearchSource site{u"115网盘"_s, SourceKind::SiteSearch, u"115.com"_s};
    const QUrl siteUrl = SearchAddress({site, keyword, 0});
    QVERIFY2(siteUrl.isValid(), qPrintable(siteUrl.errorString()));
    // The keyword is encoded and then joined to the restriction with a literal '+', which reads as
    // a space in the form value. For C# the word value is C%23+site:115.com.
    QCOMPARE(siteUrl.toEncoded(QUrl::FullyEncoded),
             "http://www.baidu.com/s?word=" + encoded + "+site:115.com&rn=100&lm=0&ct=0");
    // Exactly four items shows that no '&' or '=' from the keyword leaked out as a separator.
    const auto items = QUrlQuery(siteUrl).queryItems(QUrl::FullyEncoded);
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0).first, u"word"_s);
    QString word = items.at(0).second;
    // Form decoding is done by hand: '+' back to a space first, then percent-decoding. In the
    // other order, a decoded %2B would wrongly turn into a space.
    word.replace(QLatin1Char('+'), QLatin1Char(' '));
    QCOMPARE(QUrl::fromPercentEncoding(word.toLatin1()),
             SearchKeyword(keyword) + u" site:115.com"_s);
    QVERIFY(!siteUrl.hasFragment());

    // Magnet search: the keyword is exactly one path segment.
    const SearchSource magnet{MagnetCaption(), SourceKind::MagnetSearch, QString()};
    const QUrl magnetUrl = SearchAddress({magnet, keyword, 0});
    QVERIFY2(magnetUrl.isValid(), qPrintable(magnetUrl.errorString()));
    QCOMPARE(magnetUrl.toEncoded(QUrl::FullyEncoded),
             "http://www.cilimao.info/list/" + encoded + "/1");
    QVERIFY(!magnetUrl.hasQuery());
    QVERIFY(!magnetUrl.hasFragment());
    // With the leading slash, the path splits into an empty segment, 'list', the keyword and '1'.
    // Four segments prove the keyword added no slash of its own, so 'a/b' must appear as a%2Fb.
    const QStringList segments = magnetUrl.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    QCOMPARE(segments.size(), 4);
    QCOMPARE(QUrl::fromPercentEncoding(segments.at(2).toLatin1()), SearchKeyword(keyword));
}

// Uses toEncoded() with its default options. The plain ASCII keyword needs no escaping, so each
// source's expected bytes can be written out directly.
void TestSourceCatalogue::searchAddress_everySource()
{
    // Each site source restricts the search to its own domain.
    for (const SearchSource& source : SourceCatalogue()) {
        const QByteArray address = SearchAddress({source, u"win7"_s, 0}).toEncoded();
        if (source.kind == SourceKind::MagnetSearch)
            QCOMPARE(address, "http://www.cilimao.info/list/win7/1"_ba);
        else
            QCOMPARE(address, "http://www.baidu.com/s?word=win7+site:" + source.domain.toLatin1()
                                  + "&rn=100&lm=0&ct=0");
    }
    // A source without a domain leaves the bare restriction, as it always has.
    const SearchSource bare{u"x"_s, SourceKind::SiteSearch, QString()};
    QCOMPARE(SearchAddress({bare, u"a"_s, 0}).toEncoded(),
             "http://www.baidu.com/s?word=a+site:&rn=100&lm=0&ct=0"_ba);
}

void TestSourceCatalogue::searchAddress_blankKeywordGivesNone_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::newRow("empty") << QString();
    QTest::newRow("controls and spaces") << u" \t\r\n\x01 "_s;
}

// A keyword that cleans to nothing must give an empty QUrl for every source, magnet included,
// rather than an address with an empty word.
void TestSourceCatalogue::searchAddress_blankKeywordGivesNone()
{
    QFETCH(QString, keyword);
    for (const SearchSource& source : SourceCatalogue())
        QVERIFY(SearchAddress({source, keyword, 0}).isEmpty());
}

// QTEST_GUILESS_MAIN supplies main() with a QCoreApplication. The .moc include gives this
// .cpp-defined class its meta-object so its private slots run as tests.
QTEST_GUILESS_MAIN(TestSourceCatalogue)
#include "tst_sourcecatalogue.moc"
