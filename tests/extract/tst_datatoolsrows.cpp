#include "TestData.h"
#include "extract/DataToolsRows.h"
#include "extract/ResultParsers.h"
#include "search/ParsePage.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

using sarnivo::test::ReadTestData;

namespace {

struct Row
{
    QString title;
    QString link;
    QString target{};
};

QString baiduLink(const QString& token)
{
    return u"http://www.baidu.com/link?url="_s + token;
}

// A result whose title anchor writes `href = "..."` and whose data-tools
// attribute, in the given quoting, names the same link: the layout of the
// engine's pages.
QString result(const QString& dataTools, const QString& token)
{
    return u"<div class=\"result c-container\"><h3 class=\"t\"><a href = \""_s + baiduLink(token)
           + u"\">t</a></h3>\n<a class=\"c-img6\" href=\"http://www.baidu.com/link?url=img"_s
           + token + u"\"></a>\n<div class=\"c-tools\" data-tools="_s + dataTools
           + u"></div></div>\n"_s;
}

// A result container of today's pages: the destination in its mu attribute
// (none when `mu` is null), the result's markup inside.
QString container(const QString& mu, const QString& inner)
{
    const QString attribute = mu.isNull() ? QString() : u" mu=\""_s + mu + u"\""_s;
    return u"<div class=\"result c-container\" id=\"1\""_s + attribute + u">\n"_s + inner
           + u"</div>\n"_s;
}

QString jsonTools(const QString& title)
{
    return u"'{\"title\":\""_s + title + u"\",\"url\":\"http://www.baidu.com/link?url="_s + title
           + u"\"}'"_s;
}

} // namespace

Q_DECLARE_METATYPE(QList<Row>)

class TestDataToolsRows : public QObject
{
    Q_OBJECT

private slots:
    void sitePage_data();
    void sitePage();
    void containerTarget_data();
    void containerTarget();
    void capturedPage_data();
    void capturedPage();
    void pageFallingBack_hasRowsOfBothPasses();
};

void TestDataToolsRows::sitePage_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("fromAttributes");
    QTest::addColumn<QStringList>("titles"); // when from the attributes
    QTest::addColumn<QStringList>("links");

    const QString json1 =
        u"'{\"title\":\"curl 下载_官网\",\"url\":\"http://www.baidu.com/link?url=A1\"}'"_s;
    const QString json2 =
        u"'{\"title\":\"<em>Win7</em> &amp; Office...x...y\",\"url\":\"http://www.baidu.com/link?url=A2\"}'"_s;
    const QString card =
        u"\"{title:'hello - 百度翻译',url:'http://fanyi.baidu.com/#en/zh/hello?a=1&amp;b=2'}\""_s;
    const QString encoded =
        u"\"{&#39;title&#39;: &quot;荷兰 &amp;quot;冲突&amp;quot;&quot;,\n"
        "            &#39;url&#39;: &quot;http://www.baidu.com/link?url=A3&quot;}\""_s;

    QTest::newRow("three forms on one page")
        << result(json1, u"A1"_s) + result(json2, u"A2"_s) + result(card, u"A4"_s)
               + result(encoded, u"A3"_s)
        << true
        << QStringList{u"curl 下载"_s, u"Win7 & Officex...y"_s, u"hello - 百度翻译"_s,
                       u"荷兰 \"冲突\""_s}
        << QStringList{baiduLink(u"A1"_s), baiduLink(u"A2"_s),
                       u"http://fanyi.baidu.com/#en/zh/hello?a=1&b=2"_s, baiduLink(u"A3"_s)};
    QTest::newRow("spaces around = and a title that becomes empty")
        << u"<div data-tools = '{\"title\":\" _百度网盘\",\"url\":\" HTTPS://pan.baidu.com/s/1 \"}'>"_s
        << true << QStringList{QString()} << QStringList{u"HTTPS://pan.baidu.com/s/1"_s};
    QTest::newRow("the words in a script are no attribute")
        << u"<script>el.getAttribute(\"data-tools\"); var datatools = 1;</script>"_s
               + result(json1, u"A1"_s)
        << true << QStringList{u"curl 下载"_s} << QStringList{baiduLink(u"A1"_s)};

    // Pages that keep both passes: one attribute short of a result is enough.
    QTest::newRow("an attribute without url")
        << result(json1, u"A1"_s) + result(u"'{\"title\":\"b\"}'"_s, u"A2"_s) << false
        << QStringList() << QStringList();
    QTest::newRow("an attribute without title")
        << result(json1, u"A1"_s) + result(u"'{\"url\":\"http://x/\"}'"_s, u"A2"_s) << false
        << QStringList() << QStringList();
    QTest::newRow("a url that is no web address")
        << result(json1, u"A1"_s) + result(u"'{\"title\":\"b\",\"url\":\"/s?wd=b\"}'"_s, u"A2"_s)
        << false << QStringList() << QStringList();
    QTest::newRow("an unrecognised form")
        << result(json1, u"A1"_s) + result(u"'title=b&url=http://x/'"_s, u"A2"_s) << false
        << QStringList() << QStringList();
    QTest::newRow("an unquoted value") << result(json1, u"A1"_s) + result(u"{title:1}"_s, u"A2"_s)
                                       << false << QStringList() << QStringList();
    QTest::newRow("an unterminated value") << result(json1, u"A1"_s) + u"<div data-tools='{"_s
                                           << false << QStringList() << QStringList();
    QTest::newRow("no attribute at all")
        << u"<a href=\"http://www.baidu.com/link?url=L1\">data-tools url</a>"_s << false
        << QStringList() << QStringList();
}

void TestDataToolsRows::sitePage()
{
    QFETCH(QString, body);
    QFETCH(bool, fromAttributes);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, links);

    const QByteArray utf8 = body.toUtf8();
    const SearchResults rows = SiteRows(utf8);
    QCOMPARE(ReadDataToolsResults(utf8).has_value(), fromAttributes);
    if (!fromAttributes) {
        // Exactly what the two passes give, whatever that is.
        QCOMPARE(rows, SitePatternRows(utf8));
        return;
    }
    QCOMPARE(rows.size(), titles.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).title, titles.at(i));
        QCOMPARE(rows.at(i).link, links.at(i));
    }
}

void TestDataToolsRows::containerTarget_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("targets");

    const QString a = result(jsonTools(u"A"_s), u"A"_s);
    const QString b = result(jsonTools(u"B"_s), u"B"_s);
    QTest::newRow("a container without mu after a card with one")
        << container(u"https://a.example/x?p=1&amp;q=2"_s, a)
               + container(u"https://card.example/"_s, u"<div>no result</div>"_s) + container({}, b)
        << QStringList{u"https://a.example/x?p=1&q=2"_s, QString()};
    QTest::newRow("mu on the outer container, the result in an inner one")
        << container(u"http://tieba.baidu.com/f?kw=a"_s, container({}, a)) + container({}, b)
        << QStringList{u"http://tieba.baidu.com/f?kw=a"_s, QString()};
    QTest::newRow("addresses that are no web page")
        << container(u"javascript:void(0)"_s, a) + container(u"ftp://files.example/b"_s, b)
        << QStringList{QString(), QString()};
    QTest::newRow("the engine's placeholders")
        << container(u"http://nourl.ubs.baidu.com/50955"_s, a)
               + container(u"http://28608.recommend_list.baidu.com"_s, b)
        << QStringList{QString(), QString()};
    // One attribute's url is no web address: the title pattern gives the rows.
    QTest::newRow("rows of the two patterns")
        << container(u"https://a.example/"_s, a)
               + container(u"https://b.example/"_s,
                           u"<div data-tools='{\"title\":\"B\",\"url\":\"/s\"}'></div>"_s)
        << QStringList{u"https://a.example/"_s, u"https://b.example/"_s};
}

void TestDataToolsRows::containerTarget()
{
    QFETCH(QString, body);
    QFETCH(QStringList, targets);

    const SearchResults rows = SiteRows(body.toUtf8());
    QCOMPARE(rows.size(), targets.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(rows.at(i).target, targets.at(i));
}

void TestDataToolsRows::capturedPage_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QList<Row>>("rows");

    // Each row: the title field of the result's data-tools with its first
    // "..." and what follows a cut marker gone, the url field, and the mu of
    // the result container around it (the 2015 and 2018 pages have none;
    // the cards without a result of their own give theirs to no row).
    QTest::newRow("2015, single-quoted JSON")
        << ReadTestData(u"baidu-serp-2015-01-a-page9.html"_s)
        << QList<Row>{
               {u"Physica A: Statistical Mechanics and its Applications -"_s,
                baiduLink(
                    u"SMzQRszabNb9YTIU2EOcCFgPpo5kqgh3mBI5IUu7idDDz5ySZogoae6OxIWPurDWNsmzjrt3j6uNa0rhGfOwEK"_s)},
               {u"澳大利亚娱乐城"_s, baiduLink(u"oEtP2cef3BwQrRs0nyifPt_HZf2PM-MU3yiOycNaKFi"_s)},
               {u"建设中"_s, baiduLink(u"tkFx-IUwQ8HSWalonSbaRiuLil9KkyOTF_GdhJbtReq"_s)},
               {u"呼伦贝尔火网——呼伦贝尔地区最权威门户网站"_s,
                baiduLink(u"D-3tC6w9og6ddviT97iEzk1nNFQAP0d47Rt31_PuaqS"_s)},
               {u"优酷-中国领先视频网站,提供视频播放,视频发布,视频搜索 - 优酷视频"_s,
                baiduLink(u"z0rbIBH5GyZmBzymnIDtM3RYizHe1LGcJePJFRsVu_u"_s)},
               {u"我爱咪咪网"_s, baiduLink(u"ITq4QKVbsUKXAWBDOrq9EfiwoBxYSUODMPUr_b-LUOy"_s)},
               {u"(http://a02.com.hk/)"_s,
                baiduLink(u"0KnGtzj7nimQXCS1leFp_h9F8I-murCfVkrsZHAyjIW"_s)},
               {u"上海市第一中级人民法院"_s,
                baiduLink(u"9Ojl6j008dtPmVm61wWtH0NXOv0PzPJ4axw9JA6CQU-dy66ieka1f3E7UAfHXJX6"_s)},
               {u"新浪首页"_s,
                baiduLink(u"IaVGyPjEI0daSoNoFpOwtth7Fv0IuBJFnnsXqUDriJVyPG2tPwXTPeJvjK-VFe5h"_s)},
               // The page's own bytes there are no UTF-8.
               {u"会员目录: A a B b - A\uFFFD\uFFFD\uFFFD Kovrigina | LinkedIn"_s,
                baiduLink(
                    u"kBwR52kwmphBZhFOSXmn9eoZ5870QbVNj5v2dwdNGpZK5UeC4NlTl1Gp6xcvpi6PH-wm0YrfoBPJE8NppaRZ5a"_s)},
           };
    QTest::newRow("2018, single-quoted JSON")
        << ReadTestData(u"baidu-serp-2018-09-wd-lianyungang.html"_s)
        << QList<Row>{
               {u"月子中心推广-骐扬全网营销-专业从事月子会所精准客户宣传推广!"_s,
                baiduLink(u"jeV0NQCH2RHB4swmfQTDjb9z1LnCMKMH5WcZS56XvEr50j3ox9yERNH6CPGFYruc"_s)},
               {u"【月子中心精准客户营销"_s,
                baiduLink(u"R6jTaQGNjSD6aj8asvDo-7EPC3NQ6Dk_SLRSLF16H7dbegGTOp6O41c3XgZfX179"_s)},
               {u"月子中心推广-骐扬全网营销-专业从事月子会所精准客户宣传推广!"_s,
                baiduLink(u"IxqheatEVmPSI1Moh64umroiiChLSPIcvGLsqtvnCkC"_s)},
               {u"月子中心精准营销方案"_s,
                baiduLink(
                    u"_fUrmtSBKyx-92Ei9gx2wwE2SS_nKpwSWo1O7-Xv8aLT4GwQtb0HO5PwRzfnIE1qZLQkm4c4uiNtSpktVhPtt_"_s)},
               {u"月子中心行业如何走出网络营销误区?- 广州骐扬月子中心推广"_s,
                baiduLink(
                    u"EF5PQBZKnycu1CdtRpqNboM1wV0EFuqwEhWYGPkz9Q1dsEJ291bSUq6kUv8VTFqnk0xrEVAvt_g4X15X4dAiwa"_s)},
               {u"月子会所推广,精准营销的重要性"_s,
                baiduLink(
                    u"fa8DZcxMu_IxQeT8sN922rM94DBE-_HzivV_JEBKrRbKLhpZhqVG81MtfsVljOEgSYE3kq_qv88x-8LFXLnX6_"_s)},
               {u"重庆月子中心-重庆高端月子会所价格-宽仁妇孺照护中心(官网)"_s,
                baiduLink(u"ScSrLUBBCYhhFkAcMI4k8VMhnRdNRXxZXXY8rJs1iQW"_s)},
               {u"东莞月子中心-福悦月子会所-东莞妈妈们优选的高端月子中心!"_s,
                baiduLink(u"_ZZz9gnG83kFZ_oBRR9ITV1mCansal8AK2GRrqRR_Di"_s)},
               {u"圣玛莉月子中心(十年品牌)湖北武汉|湖南岳阳高端月子会所"_s,
                baiduLink(u"EfiBUvSE1sKzfT45dsnR6Zaw7_QisYxOYZnqYRdL_A3"_s)},
               {u"月子中心推广-骐扬全网营销-专业从事月子会所精准客户宣传推广!"_s,
                baiduLink(u"OBefHJIFAaBQsTqO3h7feboQxAXxP5qtGVOgg0rLGr3"_s)},
           };
    QTest::newRow("2021, information cards and JSON")
        << ReadTestData(u"baidu-serp-2021-05-wd-hello.html"_s)
        << QList<Row>{
               {u"hello - 百度翻译"_s, u"http://fanyi.baidu.com/#en/zh/hello"_s,
                u"http://fanyi.baidu.com/#en/zh/hello"_s},
               {u"hello(词语释义) - 百度百科"_s,
                u"https://baike.baidu.com/item/hello/38467?fr=aladdin"_s,
                u"https://baike.baidu.com/item/hello/38467"_s},
               {u"hello"_s, u"http://tieba.baidu.com/f?kw=hello&fr=ala0&loc=rec"_s,
                u"http://tieba.baidu.com/f?kw=hello&fr=ala0&loc=rec"_s},
               {u"hello - 百度图片"_s,
                u"http://image.baidu.com/search/index?tn=baiduimage&ct=201326592&lm=-1&cl=2&ie="
                u"gb18030&word=hello&fr=ala&ala=1&alatpl=adress&pos=0&hs=2&xthttps=000000"_s,
                u"http://image.baidu.com/search/index?tn=baiduimage&ct=201326592&lm=-1&cl=2&ie="
                u"gb18030&word=hello"_s},
               {u"hello是什么意思"_s,
                baiduLink(u"TDT7WLICNCr0NeffjBvsBPWyrZWOD-fr7HtQkzKym8c_vE3W67pRaldD47-4EVeK"_s)},
               {u"hello network"_s, baiduLink(u"gEuAslrSkKEnugLTJNutjNmHsec20bQbBdV978XPPPG"_s)},
               {u"hello: 三元游戏新濠棋牌app开发"_s,
                baiduLink(u"wQnSJ64RAqSbu4AgVEvHaLxKhmLuDbmVnQ6ogzLrWn9dnDcJle5t6uQp1wWpBHku"_s)},
               {u"hello是什么意思"_s, baiduLink(u"1ngi0RjzaTtmgrSWu7snbh-_gQXfLv2Duo4aEOtZbEK"_s)},
           };
    QTest::newRow("2022, entity-encoded and JSON")
        << ReadTestData(u"baidu-serp-2022-12-wd-worldcup.html"_s)
        << QList<Row>{
               {u"荷兰阿根廷场上爆发冲突差点引发两队群殴……"_s,
                baiduLink(
                    u"lRfph9n9lg9YhYStxQ-Rb8_tK1aFKxsZQ_k1O9lY9ow2bAhNwu9Hlff1njWIAe6tb_HzM8zI564z6vrayXOVZKzX7kKUuVdcHzRaDIjinM7"_s),
                u"https://news.china.com/socialgd/10000169/20221210/44066666_2.html"_s},
               {u"荷兰阿根廷场上爆发冲突(阿根廷对荷兰点球)-趣星百科"_s,
                baiduLink(u"gWhO8iln6six5V3wIANp9VFEgc94Y_fCjZUp4efLDXyS1OgBdQ2j67okKDMW9G6f"_s),
                u"https://www.qxbk.com/life/81160.html"_s},
               {u"积怨已深!阿根廷荷兰场上爆发冲突,梅西罕见狂喷多人"_s,
                baiduLink(
                    u"_lWJc5oYG847Hw6DDRjiRB4WTt4CAmlmgBDSka73DBPeSbwxHy18i70p_YADRgOFJKEEX3Bc-hnMpUogMwXC-K"_s),
                u"https://www.sohu.com/a/615747742_120761306"_s},
               {u"荷兰阿根廷场上爆发冲突帕雷德斯凶狠放铲爆射荷兰替补席惹怒荷兰队"_s,
                baiduLink(u"OWC6OANRBw8VSepw0y82tFBhrtEPSqDQ_0wXqWw2Inj58W54Ti3GluqRDVONBZk5"_s),
                u"https://m.qtx.com/others/167960.html"_s},
               {u"世界杯|穆利|莫利纳|里奥梅西|阿根廷队"_s,
                baiduLink(
                    u"CQf4Hy0Z3W_qOjogxoYv3myXPYOHodC3LFMROy68ZjLt_FnMNbAwPtg6x9qBrzw92zR5oZHhRKk6j7JaNEdfTFCdhBzVg5kU_hzHHG6DWxy"_s),
                u"https://3g.163.com/sports/article_cambrian/HO6V2MF500059D57.html"_s},
               {u"罕见一幕!荷兰阿根廷大规模冲突 解说:这个时候脑子要清楚啊"_s,
                baiduLink(
                    u"HoB8_rEj8Hg8GWd24L_FwJ-b-fYTMIUvA_ucSFCimDUbQ_SOfyt1agNScwWB1Ql41ENPBJQBNFqCGFhV2CiKCq"_s)},
               // Only the first "..." goes.
               {u"冲突!世界杯最精彩一战,奇迹上演了|帕雷德斯|里奥梅西|阿根廷|..."_s,
                baiduLink(
                    u"qC30owcYAU6ypoeve7LgRs3oUKZaI3dAGXS_eAXM0LJJwRQc7dHLDOQmDN2J-z6-be-gybOk55RTwLFcgny-NK"_s),
                u"https://www.163.com/dy/article/HO6VKBUT05493E03.html"_s},
               {u"荷兰vs阿根廷历史交锋记录(一览)"_s,
                baiduLink(
                    u"WB04BcUtuUSoyQgKfTDCAKx8vupI4rpg__rVaMr2cHfDpa2Fz5asy6S-t0E8tLaZnRFc08yr0zlojVd7t62lK_"_s),
                u"https://www.xuexila.com/yundong/zuqiu/c1663503.html"_s},
               {u"荷兰vs阿根廷前瞻:历史上有五次交锋,近两场比分均为0-0"_s,
                baiduLink(
                    u"oLAqsvybHp5HJ5xHAb5fBrKlMh6L9nIKhT7R9KsRcpso8ibQU-MdRmFPAzLE6PIh1pgpRLeHw3QMhbgdtGR2SKzg_zA8GCwK7DorFw-Aj4W"_s),
                // The page writes "&amp;" in the attribute.
                u"http://baijiahao.baidu.com/s?id=1751563255099921880&wfr=spider&for=pc"_s},
           };
}

void TestDataToolsRows::capturedPage()
{
    QFETCH(QByteArray, page);
    QFETCH(QList<Row>, rows);

    SearchResults expected;
    for (const Row& row : rows)
        expected.append({row.title, row.link, row.target});
    LoadedPage loaded;
    loaded.body = page;
    QCOMPARE(ParsePage(SourceKind::SiteSearch, loaded), expected);
}

void TestDataToolsRows::pageFallingBack_hasRowsOfBothPasses()
{
    // One attribute's url is no web address: the patterns give the rows,
    // titles and links paired by their order on the page.
    const QByteArray page = "<div data-tools='{\"title\":\"curl \xE4\xB8\x8B\xE8\xBD\xBD\","
                            "\"url\":\"x\"}'></div>\n"
                            "<a href=\"http://www.baidu.com/link?url=L2\">";
    QCOMPARE(SiteRows(page), (SearchResults{{u"curl"_s, baiduLink(u"L2"_s)}}));
}

QTEST_GUILESS_MAIN(TestDataToolsRows)
#include "tst_datatoolsrows.moc"
