/*
 * Tests how the built-in search engines and rule-built list sites read result pages and build
 * their requests. Each reading test makes a LoadedPage, either from captured test data or from
 * markup written inline, passes it to Engine::read, and compares the EngineAnswer's kind, rows,
 * rowCount, reason and blocked address with tables of expected SearchResults. The helpers in the
 * anonymous namespace supply the engines, pages, redirect links and expected rows. Each `_data`
 * function fills the QTest table that its slot of the same name reads with QFETCH. The request
 * tests run the other way: from a SearchRequest to the PageRequest's method, encoded address, body
 * and content type.
 */
#include "TestData.h"
#include "engines/Engine.h"
#include "engines/EngineSettings.h"
#include "sources/SourcesFile.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

using sarnivo::test::ReadTestData;

// These registrations let QTest::addColumn and QFETCH carry these types in data tables: the answer
// kind in several tables, whole Engine values in hostilePages and noResults, and ParseBudget in
// hostilePages.
Q_DECLARE_METATYPE(sarnivo::EngineAnswer::Kind)
Q_DECLARE_METATYPE(sarnivo::Engine)
Q_DECLARE_METATYPE(sarnivo::ParseBudget)

namespace {

// Looks up a built-in engine by its id. An id that matches none aborts the whole run through
// qFatal, so no test goes on to compare against a null engine and report misleading differences.
Engine engine(const QString& id)
{
    const Engine found = FindEngine(BuiltInEngines(), id);
    // FindEngine returns a null Engine for an unknown id, as builtInEngines checks with "google".
    if (found.isNull())
        qFatal("no engine %s", qPrintable(id));
    return found;
}

// The built-in list source the magnet links come from.
Engine magnetSite()
{
    // Only the first built-in source of kind ListSearch is used. Its list rules are wrapped as an
    // Engine, so it can be read like the search engines.
    for (const SearchSource& source : BuiltInSources()) {
        if (source.kind == SourceKind::ListSearch)
            return Engine(source.list);
    }
    // qFatal aborts the process, so nothing needs to be returned after it when no list source
    // exists.
    qFatal("no list source");
}

QString baiduLink(const QString& token)
{
    return u"http://www.baidu.com/link?url="_s + token;
}

// A page as the loader gives it: asked at `asked`, landed at `landed` (the
// same when empty), with that status and failure reason.
LoadedPage loaded(const QByteArray& body, const QUrl& asked, const QUrl& landed = QUrl(),
                  int status = 200, const QByteArray& contentType = "text/html; charset=utf-8")
{
    LoadedPage page;
    page.requestedUrl = asked;
    // An empty `landed` stands for "no redirect", so finalUrl repeats the asked address. blocked()
    // overwrites finalUrl afterwards when it needs a page with no final address at all.
    page.finalUrl = landed.isEmpty() ? asked : landed;
    page.httpStatus = status;
    page.contentType = contentType;
    page.body = body;
    // Statuses of 400 and above get a failureReason such as "HTTP 403" for status 403. Lower
    // statuses leave the reason empty.
    if (status >= 400)
        page.failureReason = u"HTTP "_s + QString::number(status);
    return page;
}

SearchResults baidu2015Rows()
{
    // Expected rows of one captured Baidu page: a title and a redirect link each, with no third
    // field. This page gives no mu, so no row has a destination.
    return SearchResults{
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
        {u"(http://a02.com.hk/)"_s, baiduLink(u"0KnGtzj7nimQXCS1leFp_h9F8I-murCfVkrsZHAyjIW"_s)},
        {u"上海市第一中级人民法院"_s,
         baiduLink(u"9Ojl6j008dtPmVm61wWtH0NXOv0PzPJ4axw9JA6CQU-dy66ieka1f3E7UAfHXJX6"_s)},
        {u"新浪首页"_s,
         baiduLink(u"IaVGyPjEI0daSoNoFpOwtth7Fv0IuBJFnnsXqUDriJVyPG2tPwXTPeJvjK-VFe5h"_s)},
        // The page's own bytes there are no UTF-8.
        {u"会员目录: A a B b - A\uFFFD\uFFFD\uFFFD Kovrigina | LinkedIn"_s,
         baiduLink(
             u"kBwR52kwmphBZhFOSXmn9eoZ5870QbVNj5v2dwdNGpZK5UeC4NlTl1Gp6xcvpi6PH-wm0YrfoBPJE8NppaRZ5a"_s)},
    };
}

SearchResults baidu2018Rows()
{
    // Expected rows of another captured Baidu page without mu. Rows one, three and ten have the
    // same title but different tokens, and each must stay a separate row in page order: the reader
    // is not expected to merge rows by title.
    return SearchResults{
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
}

SearchResults baidu2021Rows()
{
    // Expected rows of a Baidu page with information cards. In the second and fourth rows the
    // destination differs from the link, so the third field comes from the container's mu and is
    // not copied from the link. The rows that use a /link redirect have no destination.
    return SearchResults{
        {u"hello - 百度翻译"_s, u"http://fanyi.baidu.com/#en/zh/hello"_s,
         u"http://fanyi.baidu.com/#en/zh/hello"_s},
        {u"hello(词语释义) - 百度百科"_s, u"https://baike.baidu.com/item/hello/38467?fr=aladdin"_s,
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
}

SearchResults baidu2022Rows()
{
    // Expected rows where each destination lies on another host than the redirect link, so the
    // test can tell that the target was read from the page and not derived from the link. The
    // sixth row has no target.
    return SearchResults{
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

// The heading links of the captured Bing page differ only in these two parameters.
QString bingLink(const QString& p, const QString& u)
{
    // The only parts that change between rows are the p and u parameters. Every other part of the
    // query is fixed, so each expected link is built here the same way the captured page writes
    // it.
    return u"https://www.bing.com/ck/a?!&&p="_s + p
           + u"&ptn=3&ver=2&hsh=3&fclid=15ebbcc3-9be7-6756-34a4-a8809a5d6617"
             u"&psq=Microsoft+wikipedia&u=a1"_s
           + u + u"&ntb=1"_s;
}

QString sogouLink(const QString& token)
{
    // Sogou's hrefs on the page are relative "/link?url=…". Read against the engine's https base,
    // they become this absolute form.
    return u"https://www.sogou.com/link?url="_s + token;
}

QString so360Link(const QString& m)
{
    // The link column of the expected 360 rows. The m value is kept exactly as given, including
    // its percent-escapes.
    return u"http://www.so.com/link?m="_s + m;
}

// A DuckDuckGo result without a redirect: the link is the destination.
SearchResult direct(const QString& title, const QString& link)
{
    // Link and target are equal because the page points straight at the destination, with no
    // redirect in between.
    return SearchResult{title, link, link};
}

// The part of every p parameter that is the same across the captured Bing page. Each row in
// bingResults only has to give its own prefix and suffix around it.
const char* const kBingP = "JmltdHM9MTcxMDQ2MDgwMCZpZ3VpZD0xNWViYmNjMy05YmU3LTY3NTYtMzRhNC1hODgwOW"
                           "E1ZDY2MTcmaW5zaWQ9";

SearchResults bingResults()
{
    // Converted once here and concatenated into all ten rows.
    const QString p = QString::fromLatin1(kBingP);
    // Each row has the title, the full redirect link and the destination. bing2025Results shows
    // how the destination is carried: in base64url after the "a1" prefix of u.
    return {
        {u"Microsoft - Wikipedia"_s,
         bingLink(u"04069a66b8059fd6"_s + p + u"NTIxOQ"_s,
                  u"aHR0cHM6Ly9lbi53aWtpcGVkaWEub3JnL3dpa2kvTWljcm9zb2Z0"_s),
         u"https://en.wikipedia.org/wiki/Microsoft"_s},
        {u"History of Microsoft - Wikipedia"_s,
         bingLink(u"8fbc98b9831c1ceb"_s + p + u"NTI0OA"_s,
                  u"aHR0cHM6Ly9lbi53aWtpcGVkaWEub3JnL3dpa2kvSGlzdG9yeV9vZl9NaWNyb3NvZnQ"_s),
         u"https://en.wikipedia.org/wiki/History_of_Microsoft"_s},
        {u"Microsoft Windows - Wikipedia"_s,
         bingLink(u"14f8d49ace7b9cc7"_s + p + u"NTI5Mw"_s,
                  u"aHR0cHM6Ly9lbi53aWtpcGVkaWEub3JnL3dpa2kvTWljcm9zb2Z0X1dpbmRvd3M"_s),
         u"https://en.wikipedia.org/wiki/Microsoft_Windows"_s},
        {u"Microsoft - Simple English Wikipedia, the free encyclopedia"_s,
         bingLink(u"1979d38d9826cdf8"_s + p + u"NTMyNw"_s,
                  u"aHR0cHM6Ly9zaW1wbGUud2lraXBlZGlhLm9yZy93aWtpL01pY3Jvc29mdA"_s),
         u"https://simple.wikipedia.org/wiki/Microsoft"_s},
        {u"About Microsoft | Mission and Vision | Microsoft"_s,
         bingLink(u"7da7246a4559ed1a"_s + p + u"NTM1Nw"_s,
                  u"aHR0cHM6Ly93d3cubWljcm9zb2Z0LmNvbS9lbi11cy9hYm91dA"_s),
         u"https://www.microsoft.com/en-us/about"_s},
        {u"Timeline of Microsoft - Wikipedia"_s,
         bingLink(u"a68dfb7743c48c29"_s + p + u"NTM4Mw"_s,
                  u"aHR0cHM6Ly9lbi53aWtpcGVkaWEub3JnL3dpa2kvVGltZWxpbmVfb2ZfTWljcm9zb2Z0"_s),
         u"https://en.wikipedia.org/wiki/Timeline_of_Microsoft"_s},
        {u"Microsoft Corporation | History, Products, & Facts"_s,
         bingLink(u"1fc78a7b39d73d7d"_s + p + u"NTQxNw"_s,
                  u"aHR0cHM6Ly93d3cuYnJpdGFubmljYS5jb20vdG9waWMvTWljcm9zb2Z0LUNvcnBvcmF0aW9u"_s),
         u"https://www.britannica.com/topic/Microsoft-Corporation"_s},
        {u"A Short History of Microsoft - ThoughtCo"_s,
         bingLink(u"d2e78d9f4b711794"_s + p + u"NTQ0Nw"_s,
                  u"aHR0cHM6Ly93d3cudGhvdWdodGNvLmNvbS9taWNyb3NvZnQtaGlzdG9yeS1vZi1hLWNvbXB1"
                  u"dGluZy1naWFudC0xOTkxMTQw"_s),
         u"https://www.thoughtco.com/microsoft-history-of-a-computing-giant-1991140"_s},
        {u"Microsoft - Wikiwand"_s,
         bingLink(u"a7149d0949b2c952"_s + p + u"NTQ3Mg"_s,
                  u"aHR0cHM6Ly93d3cud2lraXdhbmQuY29tL2VuL01pY3Jvc29mdA"_s),
         u"https://www.wikiwand.com/en/Microsoft"_s},
        {u"Outline of Microsoft - Wikipedia"_s,
         bingLink(u"1db8674f76c98bc0"_s + p + u"NTQ5Nw"_s,
                  u"aHR0cHM6Ly9lbi53aWtpcGVkaWEub3JnL3dpa2kvT3V0bGluZV9vZl9NaWNyb3NvZnQ"_s),
         u"https://en.wikipedia.org/wiki/Outline_of_Microsoft"_s},
    };
}

// The page holds no destinations: every link is Sogou's relative redirect.
SearchResults sogouResults()
{
    // Every target is empty: the page gives no data-url and no other destination that the rule
    // could read.
    return {
        {u"台湾504把有杀伤力气枪销往德国遭退货被警方查获-中新网"_s,
         sogouLink(u"hedJjaC291Osj6fmiZw1ZvXUlQL07XXmGE95qGcU4mXghylvexw11GoyHo00P8ru59_LYbDRQcmt5"
                   u"pUc3zy0dg.."_s),
         {}},
        {u"警方缴获各类气枪及弹药近3吨__中国青年网"_s,
         sogouLink(
             u"6IqLFeTuIyiuyH1tDKnTot8fZPZ6Wr1kv8eb6m0jzn4e7MOMDqYxHO55gTNbTKTm9u3jWvSGoTU."_s),
         {}},
        {u"上交保存30年的气枪_新闻台_中国网络电视台"_s,
         sogouLink(u"6IqLFeTuIyg_KJLOdn1g88X8yojpqBglbLWPijkV1lDsJxH71676_q4to0wa_Tif"_s),
         {}},
        {u"枪贩网售高压气枪 贩枪网络涉及20个省区市-中新网"_s,
         sogouLink(
             u"DSOYnZeCC_rz88Xns-EirBVBXAc9_CZBhkv8ph8IKxW-TH4LYi2gKgmo9dBzl14Z0ztd7q5nl6o."_s),
         {}},
        {u"广东警方破涉枪案逾700宗 含一跨境贩卖高档气枪案 ——中新网"_s,
         sogouLink(
             u"DSOYnZeCC_rz88Xns-EirBVBXAc9_CZBTuw1HjFW7sgWsQO1akBBlEkiBMr108x60ztd7q5nl6o."_s),
         {}},
        {u"[视频]泰国:严控气枪生产 新公告颁布在即"_s,
         sogouLink(u"6IqLFeTuIyg_KJLOdn1g897u3z3YfAOD5txGmxcfG3aW2x7hmP4x3PrchZ9fDwVe"_s),
         {}},
        {u"首都机场查扣由境外通过快递渠道进口仿真枪82支"_s,
         sogouLink(
             u"DSOYnZeCC_qetJvTgG4Ehg2EuRiPc859KSiKWnaKZkWILtd0D0EDwz-NexlEt7RGFDz2xbOXdiA."_s),
         {}},
        {u"网络贩枪拆成零件出售 当面交货不留电话-新华网"_s,
         sogouLink(
             u"6IqLFeTuIygbfDcGkokA_QK6STFJ80mmTf-qIWcOy5pOPwsls0UMwcL5AHcfmHEYxNADantvzacGRSe"
             u"VEFF0Nw.."_s),
         {}},
        {u"长沙海关破获一起网络贩枪案 收缴61支各类枪支_中国经济网——国家..."_s,
         sogouLink(
             u"WaeIF24cBDu3oVpWKJmXLThnWv3VYOFQsJlIq19KO0yJo0PR1mGu9LDSkRuIpIiVBV8Y25u-J-qa7xFd"
             u"mtNKHtM7Xe6uZ5eq"_s),
         {}},
        {u"海淘竟可买到“枪”? 亚马逊网上售卖软弹气枪 -中新网"_s,
         sogouLink(
             u"hedJjaC291Osj6fmiZw1ZvXUlQL07XXmK9RviMtjQQeEOSMmtlNAMMYaajA8yA7afVBpV1XyTCu2wKe"
             u"lUak-kA.."_s),
         {}},
    };
}

// This 360 page writes the destination as the heading link's data-url.
SearchResults so360Results()
{
    // Targets are compared as percent-encoded text, so the non-ASCII page names must appear here
    // in encoded form, exactly as the reader is expected to produce them.
    return {
        {u"查询网"_s,
         so360Link(u"a1KGKG8vO%2F7w3%2FB2Qwmz62I0XG%2B2XHrdmhLyOK0j2BLM3NQzPlWsG%2BM5uBTBWyFbLtDTch"
                   u"mtrpoBzjXZ8cq6HrzgTEK0ltPAJ"_s),
         u"http://www.chaxun.biz/"_s},
        {u"纪念品查询"_s,
         so360Link(
             u"ao8D%2F7d%2BzF9u4cMWAuqp2nKaTW%2BnAsppZqOtO3QYrnmxv5P02x6n9QoSQGPaVqWiHjuDR6%2F"
             u"FJ4ho2jLUxmET3BYbN6RXZKWuU8FxFZ2w9d6GJOOyNrqiHmKZL3KMuF4FxyltwePfKinDvk4VK2sWix"
             u"A%2FUfxn31b2h"_s),
         u"http://www.chaxun.biz/%E7%BA%AA%E5%BF%B5%E5%93%81.html"_s},
        {u"钥匙扣查询"_s,
         so360Link(
             u"aG6R7DxfeIHS5zdMIUZ4UzeQSo5inhpuB%2F%2FrTZbJ7w5lKridAM0VyCMmbJ%2BqInjeIA16t%2F"
             u"zmWdWnbYp%2FGWbBDiwvUWJ5LBtAYPTyJm25j9XVNZ2RsMcbBJbpJydHbD19RhsyEzOR7e7V%2Buwc29"
             u"Y2IwcKQ8K2IQi8m"_s),
         u"http://www.chaxun.biz/%E9%92%A5%E5%8C%99%E6%89%A3.html"_s},
        {u"燃气查询"_s,
         so360Link(u"a84%2BqadX0knwXyO5SZXAOqK4CNkLddbKtIANgjBLQVPD03ORSh2TJR5uLjClv7sD3Y5D9d2d4Esh"
                   u"YhSvNklbttMGd46klOzGG6G%2BiE5H6wGqt3U10pT4FS9XMPPe5sTgOOirGI1oTMls%3D"_s),
         u"http://www.chaxun.biz/%E7%87%83%E6%B0%94.html"_s},
        {u"气瓶查询"_s,
         so360Link(
             u"awjTbe6hqzI0QL2U%2BTzaFLDhAw6uuXkHQOASS%2Bcea4eIchDQ6JffW2rEjBCrzf2tNCtYZ%2BJf"
             u"0juZMWXaKdM36igmTJB72ohZJ%2FLjXe%2FvEBUnomY43KtnRKtliTVt84Bxnl7I%2BduyUCyI%3D"_s),
         u"http://www.chaxun.biz/%E6%B0%94%E7%93%B6.html"_s},
        {u"集装箱查询"_s,
         so360Link(
             u"a6aMzWBBI0L2ijEp0q3Vom5VNhQk8M3oVFuNHY%2Bd8GyPGENjs6wSvjRonmlVU7lAHpAdoKpqlXbU"
             u"MJcToAUOLd1ISe3wcEuFbxysnEgrAzn9TfoGGCJqLrT48iqPBtJjp8%2FTfKRPJJhBmUR3%2Ft674ut"
             u"tWVhcIECy4"_s),
         u"http://www.chaxun.biz/%E9%9B%86%E8%A3%85%E7%AE%B1.html"_s},
        {u"油画- 查询网"_s,
         so360Link(
             u"aVa8oC5B%2BCYN7kYhFe3lA0r4OViiUA9mFzYZ7ywZi6lPOvTInQFK6XHsn%2FmOpxKHzMVu%2BbXl"
             u"be%2FSIrD%2BzC0wRZt5LzI9E%2BfGrlXC2Y9ojlhTIP7qXscAo7E0KLS36kTJEChxVNoKLPJA%3D"_s),
         u"http://www.chaxun.biz/%E6%B2%B9%E7%94%BB.html"_s},
        {u"电熨斗- 查询网"_s,
         so360Link(
             u"atC%2BKqKqBhr7WKEYDeN8oFXUBfgxQGB7Wb%2FKf89F4FuQUuELWc5Dkek09ByTYtOUzPjLftF7vo"
             u"QMxafcop1XDVAy5%2BliOQ6RcoHCEOoxPRTO08oexKeApCn03azWIL9k4oBzGtuX3ArvgEy8Fo%2FTrl"
             u"O1UFztg%2B5p1"_s),
         u"http://www.chaxun.biz/%E7%94%B5%E7%86%A8%E6%96%97.html"_s},
        {u"罩杯查询"_s,
         so360Link(u"akAcHXYFK5eQR61uVS9wIMxdwgj7GZgbOTtoLt3sDvAmIuS%2Bd8u8%2BJenHCWkQEeH9ZvH2romH8"
                   u"XfVowKyTF1Q%2BgzO9C18lcDUHW53JlP6eG839Jjm6d8gCK3DCQcM29F3tVkc2w1Dhp0%3D"_s),
         u"http://www.chaxun.biz/%E7%BD%A9%E6%9D%AF.html"_s},
        {u"逆变器查询"_s,
         so360Link(
             u"aQoTu8EjGvikit74nLTwxdy53N47wSf7DWBIFD1Il3TQtHoOFp8Zqj6oMupH7SNRfm1By6PtK0UwzJ"
             u"86f4JhxVfZr4zZ3of8HLo5Ddbf3bEF%2F1JxNsjO7hFB4GEWJOvnpvVBQQgfS5PwBZKUZIKELXS2KPEM"
             u"O%2B7%2FS"_s),
         u"http://www.chaxun.biz/%E9%80%86%E5%8F%98%E5%99%A8.html"_s},
    };
}

SearchResults duckDuckGoResults()
{
    // compareResults checks position by position, so the order here must be the page's order.
    return {
        direct(u"Hello | Definition of Hello by Merriam-Webster"_s,
               u"https://www.merriam-webster.com/dictionary/hello"_s),
        direct(u"HELLO! - Daily royal, celebrity, fashion, beauty ..."_s,
               u"https://www.hellomagazine.com/"_s),
        direct(u"Adele - Hello - YouTube"_s, u"https://www.youtube.com/watch?v=YQHsXMglC9A"_s),
        direct(u"Hello - Wikipedia"_s, u"https://en.wikipedia.org/wiki/Hello"_s),
        direct(u"HELLO! US Edition - Latest news and Photos"_s,
               u"https://www.hellomagazine.com/us/"_s),
        direct(u"Adele - Hello (Lyrics Video) - YouTube"_s,
               u"https://www.youtube.com/watch?v=9h0Arg_-380"_s),
        direct(u"Hello! | Super Simple Songs - YouTube"_s,
               u"https://www.youtube.com/watch?v=tVlcKp3bWH8"_s),
        direct(u"Lionel Richie - Hello (Official Music Video) - YouTube"_s,
               u"https://www.youtube.com/watch?v=mHONNcZbwDY"_s),
        direct(u"Royal News - Latest Photos & Exclusives from The Royals ..."_s,
               u"https://www.hellomagazine.com/royalty/"_s),
        direct(u"Hello Hello! Can You Clap Your Hands? | Original Kids Song ..."_s,
               u"https://www.youtube.com/watch?v=fN1Cyr0ZK9M"_s),
        direct(u"hello network"_s, u"http://www.hello.com/en/index.html"_s),
        direct(u"HELLO | meaning in the Cambridge English Dictionary"_s,
               u"https://dictionary.cambridge.org/dictionary/english/hello"_s),
        direct(u"Hello - definition of hello by The Free Dictionary"_s,
               u"https://www.thefreedictionary.com/Hello"_s),
        direct(u"Celebrity News - Latest Celeb Photos, Interviews ..."_s,
               u"https://www.hellomagazine.com/celebrities/"_s),
        direct(u"HELLO Synonyms: 20 Synonyms & Antonyms for HELLO ..."_s,
               u"https://www.thesaurus.com/browse/hello"_s),
        direct(u"Hello Neighbor - Stealth Horror Game"_s, u"https://www.helloneighborgame.com/"_s),
        direct(u"Here's The Surprising Origin of The Word \"Hello\" | Best Life"_s,
               u"https://bestlifeonline.com/origin-of-hello/"_s),
        direct(u"Get Hello! - Microsoft Store"_s,
               u"https://www.microsoft.com/en-us/p/hello/9nblggh0805c"_s),
        direct(u"hello | Healthy Toothpaste & Mouthwash - Naturally ..."_s,
               u"https://www.hello-products.com/"_s),
        direct(u"Hello | Definition of Hello at Dictionary.com"_s,
               u"https://www.dictionary.com/browse/hello"_s),
        direct(u"HELLO! Canada: Daily news- Celebrity, fashion and beauty"_s,
               u"https://ca.hellomagazine.com/"_s),
        direct(u"Hello Robin Cookies"_s, u"https://www.hellorobincookies.com/"_s),
        direct(u"Hello - The Best Elementor & WordPress Theme | Elementor.com"_s,
               u"https://elementor.com/hello-theme/"_s),
        direct(u"The Official Home of Hello Kitty & Friends"_s, u"https://www.sanrio.com/"_s),
        direct(u"Hello (Adele song) - Wikipedia"_s,
               u"https://en.wikipedia.org/wiki/Hello_(Adele_song)"_s),
        direct(u"Amazon.com: hello"_s, u"https://www.amazon.com/hello/s?k=hello"_s),
        direct(u"Fashion - 2021 Trends & Fashion Features | HELLO!"_s,
               u"https://www.hellomagazine.com/fashion/"_s),
        direct(u"Hello Kitty : Target"_s, u"https://www.target.com/c/hello-kitty/-/N-5tdvt"_s),
    };
}

// A result page of the engine around the given blocks.
QByteArray page(const QString& body, const QString& title = u"results"_s)
{
    // Wraps result blocks in a minimal UTF-8 document. The title parameter matters to the block
    // rules that look at the page title (the 360 and Baidu cases in blocked_data). The other
    // callers leave it at "results".
    return (u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"_s + title
            + u"</title></head><body>"_s + body + u"</body></html>"_s)
        .toUtf8();
}

void compareResults(const SearchResults& actual, const SearchResults& expected)
{
    // Compares only the rows both lists have, so the failure message can name the first row that
    // differs. Each message gives the row number counting from 1 and the actual value of the
    // field. Example: with 3 actual rows and 4 expected, rows 1–3 are checked, and then the size
    // comparison below reports 3 against 4.
    for (qsizetype i = 0; i < qMin(actual.size(), expected.size()); ++i) {
        const QByteArray where = "result " + QByteArray::number(i + 1) + ": ";
        QVERIFY2(actual[i].title == expected[i].title,
                 (where + "title " + actual[i].title.toUtf8()).constData());
        QVERIFY2(actual[i].link == expected[i].link,
                 (where + "link " + actual[i].link.toUtf8()).constData());
        QVERIFY2(actual[i].target == expected[i].target,
                 (where + "target " + actual[i].target.toUtf8()).constData());
    }
    // The count is checked last, so a missing or extra row does not hide a content difference in
    // the rows before it.
    QCOMPARE(actual.size(), expected.size());
}

// Bing's late-2025 answer, written by hand: the heading link wraps the
// heading, after the site's own link.
SearchResults bing2025Results()
{
    // Encodes the destination the way the reader is expected to decode it. The UTF-8 bytes go into
    // base64url without trailing '=' and are placed after "a1" in u, and p is "h" followed by the
    // row number. Row 5, for example, gets p=h5.
    const auto row = [](int n, const QString& title, const QString& target) {
        const QString u = QString::fromLatin1(target.toUtf8().toBase64(
            QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        return SearchResult{title,
                            u"https://www.bing.com/ck/a?!&&p=h"_s + QString::number(n)
                                + u"&ptn=3&ver=2&u=a1"_s + u + u"&ntb=1"_s,
                            target};
    };
    // Five rows, one of them with a non-ASCII title, to show that decoding the title and the
    // destination does not depend on ASCII.
    return {
        row(1, u"Download Ubuntu Desktop | Ubuntu"_s, u"https://ubuntu.com/download/desktop"_s),
        row(2, u"Ubuntu - 维基百科，自由的百科全书"_s, u"https://zh.wikipedia.org/wiki/Ubuntu"_s),
        row(3, u"Install Ubuntu desktop & server | Ubuntu"_s,
            u"https://ubuntu.com/tutorials/install-ubuntu-desktop"_s),
        row(4, u"Official Ubuntu Documentation"_s, u"https://help.ubuntu.com/"_s),
        row(5, u"Ask Ubuntu"_s, u"https://askubuntu.com/"_s),
    };
}

// 360's answer among its own cards, written by hand: the organic results only.
SearchResults so360CardsResults()
{
    // Only four organic rows. The cards written into the hand-made page around them must give no
    // rows at all.
    return {
        {u"One 结果一"_s, u"https://www.so.com/link?m=o1"_s, u"https://www.example.com/one"_s},
        {u"Two 结果二"_s, u"https://www.so.com/link?m=o2"_s, u"https://www.example.com/two"_s},
        {u"Three 结果三"_s, u"https://www.so.com/link?m=o3"_s, u"https://www.example.com/three"_s},
        {u"Four 结果四"_s, u"https://www.so.com/link?m=o4"_s, u"https://www.example.com/four"_s},
    };
}

} // namespace

// The slots come in groups: the built-in list, captured pages, hand-written markup, budgets, pages
// with no results, detection of blocks, building of requests, and a user entry that replaces a
// built-in engine.
class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void builtInEngines();

    void capturedPages_data();
    void capturedPages();

    void results_data();
    void results();
    void nestedGroups_countOnce();
    void hostilePages_data();
    void hostilePages();

    void noResults_data();
    void noResults();

    void blocked_data();
    void blocked();
    void blockedAnswer_hasNoRows();

    void request_data();
    void request();
    void requestRefused_data();
    void requestRefused();
    void request_pages_data();
    void request_pages();

    void userEntry_replacesBingRules();
};

void TestEngine::builtInEngines()
{
    QStringList ids;
    for (const Engine& each : BuiltInEngines()) {
        ids << each.id();
        // Every base address must be a valid URL with an empty path. The "moved" request rows rely
        // on this, since they swap only the scheme, host and port and keep the engine's own paths.
        QVERIFY2(each.baseAddress().isValid() && each.baseAddress().path().isEmpty(),
                 qPrintable(each.id()));
        // Each knows its own page of no results, and takes these for a refusal.
        QVERIFY2(!each.rules().noResults.isEmpty(), qPrintable(each.id()));
        // All five engines must count 403 and 429 as a refusal. blocked_data relies on this for
        // Bing, Baidu and others without repeating it per engine.
        QVERIFY2(each.rules().blocked.statuses.contains(403), qPrintable(each.id()));
        QVERIFY2(each.rules().blocked.statuses.contains(429), qPrintable(each.id()));
    }
    // The order matters: userEntry_replacesBingRules checks that a replaced engine keeps its index
    // in this list.
    QCOMPARE(ids, QStringList({u"baidu"_s, u"bing"_s, u"sogou"_s, u"so360"_s, u"duckduckgo"_s}));
    QVERIFY(FindEngine(BuiltInEngines(), u"google").isNull());
    // The built-in Baidu base is https. The "baidu moved to plain http" request row overrides it
    // with an explicit base.
    QCOMPARE(engine(u"baidu"_s).baseAddress(), QUrl(u"https://www.baidu.com"_s));
}

void TestEngine::capturedPages_data()
{
    QTest::addColumn<QString>("engineId");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QUrl>("pageUrl");
    QTest::addColumn<EngineAnswer::Kind>("kind");
    QTest::addColumn<SearchResults>("expected");

    // Shorthand for the usual kind, so the rows that expect something else stand out.
    const auto rows = EngineAnswer::Kind::Rows;
    // Baidu's rows: the title field of each result's data-tools with its
    // first "..." and what follows a cut marker gone, the url field, and the
    // mu of the result container around it (the 2015 and 2018 pages have
    // none; the cards without a result of their own give theirs to no row).
    const QUrl baidu(u"https://www.baidu.com/s?word=x"_s);
    QTest::newRow("baidu 2015, single-quoted JSON")
        << u"baidu"_s << u"baidu-serp-2015-01-a-page9.html"_s << baidu << rows << baidu2015Rows();
    QTest::newRow("baidu 2018, single-quoted JSON")
        << u"baidu"_s << u"baidu-serp-2018-09-wd-lianyungang.html"_s << baidu << rows
        << baidu2018Rows();
    QTest::newRow("baidu 2021, information cards and JSON")
        << u"baidu"_s << u"baidu-serp-2021-05-wd-hello.html"_s << baidu << rows << baidu2021Rows();
    QTest::newRow("baidu 2022, entity-encoded and JSON")
        << u"baidu"_s << u"baidu-serp-2022-12-wd-worldcup.html"_s << baidu << rows
        << baidu2022Rows();
    // The verification page must come back Blocked with no rows. capturedPages then checks that
    // blockedAddress is the page's own address.
    QTest::newRow("baidu's check for a human")
        << u"baidu"_s << u"baidu-security-verify-2020-06.html"_s << baidu
        << EngineAnswer::Kind::Blocked << SearchResults();
    // Asked over https, answered with a page that sends the browser back to
    // plain http: said, not followed.
    QTest::newRow("baidu's way back to http")
        << u"baidu"_s << u"baidu-https-redirect-stub-2018-03.html"_s << baidu
        << EngineAnswer::Kind::Failed << SearchResults();

    QTest::newRow("bing 2024") << u"bing"_s << u"bing-2024-03-q-microsoft-wikipedia.html"_s
                               << QUrl(u"https://www.bing.com/search?q=Microsoft+wikipedia"_s)
                               << rows << bingResults();
    QTest::newRow("bing 2025, heading link around the heading")
        << u"bing"_s << u"bing-2025-hand-heading-link-wraps-heading.html"_s
        << QUrl(u"https://cn.bing.com/search?q=ubuntu"_s) << rows << bing2025Results();
    // Saved without its address: relative links resolve against the engine's own.
    QTest::newRow("sogou") << u"sogou"_s << u"sogou-2022-03-q-qiqiang.html"_s
                           << engine(u"sogou"_s).baseAddress() << rows << sogouResults();
    QTest::newRow("so360") << u"so360"_s << u"so360-2019-03-q-site-chaxun-biz.html"_s
                           << QUrl(u"https://www.so.com/s?q=site:chaxun.biz"_s) << rows
                           << so360Results();
    QTest::newRow("so360, its own cards among the results")
        << u"so360"_s << u"so360-hand-cards.html"_s << QUrl(u"https://www.so.com/s?q=x"_s) << rows
        << so360CardsResults();
    // A real answer without results is an answer, not a page not understood.
    QTest::newRow("so360, nothing found")
        << u"so360"_s << u"so360-2020-02-q-site-no-results.html"_s
        << QUrl(u"https://www.so.com/s?q=site:eng_kaz.enacademic.com"_s) << rows << SearchResults();
    QTest::newRow("duckduckgo") << u"duckduckgo"_s << u"duckduckgo-html-2021-05-q-hello.html"_s
                                << QUrl(u"https://html.duckduckgo.com/html/?q=Hello"_s) << rows
                                << duckDuckGoResults();
}

// Every organic result of each page, and nothing else: ads, answer boxes,
// the engine's cards, news strips and pagination are not results. Read
// through the one interface, as a search reads them, with and without a
// sink.
void TestEngine::capturedPages()
{
    QFETCH(QString, engineId);
    QFETCH(QString, file);
    QFETCH(QUrl, pageUrl);
    QFETCH(EngineAnswer::Kind, kind);
    QFETCH(SearchResults, expected);

    // Asked and landed are the same, with status 200. The content type carries no charset, unlike
    // loaded()'s default.
    const LoadedPage page = loaded(ReadTestData(file), pageUrl, pageUrl, 200, "text/html");
    // Read without a sink, so the rows are collected in answer.rows.
    const EngineAnswer answer = engine(engineId).read(page);
    QCOMPARE(answer.kind, kind);
    compareResults(answer.rows, expected);
    // rowCount must equal the number of rows even when the rows themselves are kept.
    QCOMPARE(answer.rowCount, expected.size());
    if (kind == EngineAnswer::Kind::Blocked)
        QCOMPARE(answer.blockedAddress, pageUrl);
    if (kind == EngineAnswer::Kind::Failed)
        QVERIFY(!answer.reason.isEmpty());

    SearchResults sunk;
    // The second read hands each row to the sink, leaves answer.rows empty and still counts the
    // rows in rowCount. The rows that arrive at the sink must match the first read's rows in
    // number and order.
    const EngineAnswer streamed =
        engine(engineId).read(page, [&sunk](SearchResult&& row) { sunk.append(row); });
    QCOMPARE(streamed.kind, kind);
    QVERIFY(streamed.rows.isEmpty());
    QCOMPARE(streamed.rowCount, expected.size());
    QCOMPARE(sunk, answer.rows);
}

// Hand-written markup for each engine, each row testing one detail of how the rules read
// addresses, titles and targets.
void TestEngine::results_data()
{
    QTest::addColumn<QString>("engineId");
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QUrl>("pageUrl");
    QTest::addColumn<SearchResults>("expected");

    // Markup and blanks in a row's addresses stay percent-encoded, whatever
    // rule kind read them.
    QTest::newRow("baidu: markup in the link and the destination")
        << u"baidu"_s
        << QByteArray("<div class=\"result\" data-tools='{\"title\":\"Fifo\",\"url\":"
                      "\"http://www.baidu.com/link?url=&lt;img src=file:///f&gt;\"}'></div>"
                      "<div class=\"result\" mu=\"https://example.org/&lt;h1&gt;big\" "
                      "data-tools='{\"title\":\"Heading\",\"url\":"
                      "\"http://www.baidu.com/link?url=r2\"}'></div>")
        << QUrl(u"https://www.baidu.com/s?wd=x"_s)
        << SearchResults{
               {u"Fifo"_s, u"http://www.baidu.com/link?url=%3Cimg%20src=file:///f%3E"_s, {}},
               {u"Heading"_s, u"http://www.baidu.com/link?url=r2"_s,
                u"https://example.org/%3Ch1%3Ebig"_s}};

    const QUrl bingPage(u"https://cn.bing.com/search?q=x"_s);
    // The expected single row shows several rules at once. The b_ad and b_algoBig blocks are
    // skipped. A heading with no link gives no row. A class attribute with a leading space and a
    // tab still counts as b_algo. The title "  A\n <strong>one</strong>&amp;two&nbsp;" becomes "A
    // one&two": it is trimmed, the inner whitespace is collapsed, the text of the tags is joined
    // and the entities are decoded.
    QTest::newRow("bing: ad, answer box and link-less block skipped")
        << u"bing"_s
        << page(
               u"<ol id=\"b_results\">"
               u"<li class=\"b_ad\"><h2><a href=\"https://ad.example/\">Ad</a></h2></li>"
               u"<li class=\"b_algoBig\"><h2><a href=\"https://big.example/\">Big</a></h2></li>"
               u"<li class=\"b_algo\"><h2>No link here</h2></li>"
               u"<li class=\" b_algo\tx \"><div><h2><a href=\"/ck/a?u=a1aHR0cHM6Ly9hLmV4YW1wbGUv\">"
               u"  A\n <strong>one</strong>&amp;two&nbsp;</a></h2></div></li>"
               u"</ol>"_s)
        << bingPage
        << SearchResults{{u"A one&two"_s,
                          u"https://cn.bing.com/ck/a?u=a1aHR0cHM6Ly9hLmV4YW1wbGUv"_s,
                          u"https://a.example/"_s}};
    // "javascript:1" in base64url; and one that is not base64url at all.
    QTest::newRow("bing: a destination that is no web address is none")
        << u"bing"_s
        << page(u"<ol id=\"b_results\">"
                u"<li class=\"b_algo\"><h2><a "
                u"href=\"https://www.bing.com/ck/a?u=a1amF2YXNjcmlwdDox\">"
                u"J</a></h2></li>"
                u"<li class=\"b_algo\"><h2><a "
                u"href=\"https://www.bing.com/ck/a?u=a1%25%25\">P</a></h2>"
                u"</li><li class=\"b_algo\"><h2><a href=\"https://direct.example/\">D</a></h2></li>"
                u"</ol>"_s)
        << bingPage
        << SearchResults{{u"J"_s, u"https://www.bing.com/ck/a?u=a1amF2YXNjcmlwdDox"_s, {}},
                         {u"P"_s, u"https://www.bing.com/ck/a?u=a1%25%25"_s, {}},
                         {u"D"_s, u"https://direct.example/"_s, {}}};

    // The first anchor in the block (class tilk) is the site's own link and must not become the
    // row. The row comes from the anchor around the h2, and its title joins the h2's text across
    // the strong tag.
    QTest::newRow("bing: a heading link around the heading, after the site's own link")
        << u"bing"_s
        << page(u"<ol id=\"b_results\"><li class=\"b_algo\">"
                u"<div class=\"b_tpcn\"><a class=\"tilk\" href=\"https://site.example/\">"
                u"<div class=\"tptt\">site</div></a></div>"
                u"<div class=\"b_algoheader\"><a "
                u"href=\"https://www.bing.com/ck/a?u=a1aHR0cHM6Ly9hLmV4YW1wbGUv\">"
                u"<h2>Wrapped <strong>heading</strong></h2></a></div></li></ol>"_s)
        << bingPage
        << SearchResults{{u"Wrapped heading"_s,
                          u"https://www.bing.com/ck/a?u=a1aHR0cHM6Ly9hLmV4YW1wbGUv"_s,
                          u"https://a.example/"_s}};
    // A b_algo block outside ol#b_results gives nothing. results() only requires the kind not to
    // be Blocked, so this empty page passes whether it is read as empty or as not understood.
    QTest::newRow("bing: results outside the list are not the engine's")
        << u"bing"_s
        << page(u"<div class=\"b_algo\"><h2><a href=\"https://x.example/\">X</a></h2></div>"_s)
        << bingPage << SearchResults{};

    // The heading's class went from vrTitle to vr-title: neither is needed.
    const QUrl sogouPage(u"https://www.sogou.com/web?query=x"_s);
    // The expected rows record the rules one by one. A vrwrap with special-wrap inside is skipped.
    // An rb block is kept, but its "javascript:void(0)" data-url is no destination. A data-url on
    // the vrwrap, or on an r-sech inside it, becomes the target. A block with a heading but no
    // link gives no row.
    QTest::newRow("sogou: specials skipped, rb kept, data-url is the target")
        << u"sogou"_s
        << page(u"<div class=\"vrwrap\"><h3 class=\"vrTitle\"><a href=\"/link?url=old\">Old</a>"
                u"</h3></div>"
                u"<div class=\"vrwrap\"><div class=\"special-wrap\"><h3><a href=\"/link?url=news\">"
                u"News</a></h3></div></div>"
                u"<div class=\"rb\"><h3 class=\"pt\"><a href=\"/link?url=rb\">Rb</a></h3>"
                u"<div class=\"fb\" data-url=\"javascript:void(0)\"></div></div>"
                u"<div class=\"vrwrap\" data-url=\"https://dest.example/a?b=1\">"
                u"<h3 class=\"vr-title\"><a href=\"/link?url=new\">New</a></h3></div>"
                u"<div class=\"vrwrap\"><div class=\"r-sech\" data-url=\"http://inner.example/\">"
                u"<h3><a href=\"https://abs.example/x\">Inner</a></h3></div></div>"
                u"<div class=\"vrwrap\"><h3>Text only</h3></div>"_s)
        << sogouPage
        << SearchResults{
               {u"Old"_s, u"https://www.sogou.com/link?url=old"_s, {}},
               {u"Rb"_s, u"https://www.sogou.com/link?url=rb"_s, {}},
               {u"New"_s, u"https://www.sogou.com/link?url=new"_s, u"https://dest.example/a?b=1"_s},
               {u"Inner"_s, u"https://abs.example/x"_s, u"http://inner.example/"_s}};
    // A relative href without a leading slash resolves against the page's path: "link?url=r"
    // against "/web?query=x" replaces the last segment "web", which gives "/link?url=r" on the
    // page's own host and port.
    QTest::newRow("sogou: relative link resolves against a moved engine")
        << u"sogou"_s
        << page(u"<div class=\"vrwrap\"><h3><a href=\"link?url=r\">R</a></h3></div>"_s)
        << QUrl(u"http://127.0.0.1:8080/web?query=x"_s)
        << SearchResults{{u"R"_s, u"http://127.0.0.1:8080/link?url=r"_s, {}}};

    // The page address for the 360 rows below.
    const QUrl so360Page(u"https://www.so.com/s?q=x"_s);
    // data-mdurl is taken before data-url, but the ftp data-mdurl of row U is rejected, so the
    // code falls back to its data-url. Row N has neither attribute and gets no target. In row C,
    // the space and the non-ASCII characters of data-mdurl come back percent-encoded. Anchors with
    // no href or a javascript: href give no row. The ad list e_idea_pp is skipped.
    QTest::newRow("so360: data-mdurl before data-url; ads skipped")
        << u"so360"_s
        << page(
               u"<ul id=\"e_idea_pp\"><li class=\"res-ad\"><h3><a href=\"https://ad.example/\">"
               u"Ad</a></h3></li></ul><ul class=\"result\">"
               u"<li class=\"res-list\"><h3 class=\"res-title\"><a "
               u"href=\"https://www.so.com/link?m=1\""
               u" data-mdurl=\"https://md.example/\" "
               u"data-url=\"https://url.example/\">M</a></h3></li>"
               u"<li class=\"res-list\"><h3><a href=\"https://www.so.com/link?m=2\""
               u" data-mdurl=\"ftp://md.example/\" "
               u"data-url=\"https://url.example/\">U</a></h3></li>"
               u"<li class=\"res-list\"><h3><a href=\"https://www.so.com/link?m=3\">N</a></h3></li>"
               u"<li class=\"res-list\"><h3><a href=\"https://www.so.com/link?m=4\""
               u" data-mdurl=\"http://www.chaxun.biz/纪念品 1.html\">C</a></h3></li>"
               u"<li class=\"res-list\"><h3><a>No address</a></h3></li>"
               u"<li class=\"res-list\"><h3><a href=\"javascript:void(0)\">Script</a></h3></li>"
               u"</ul>"_s)
        << so360Page
        << SearchResults{{u"M"_s, u"https://www.so.com/link?m=1"_s, u"https://md.example/"_s},
                         {u"U"_s, u"https://www.so.com/link?m=2"_s, u"https://url.example/"_s},
                         {u"N"_s, u"https://www.so.com/link?m=3"_s, {}},
                         {u"C"_s, u"https://www.so.com/link?m=4"_s,
                          u"http://www.chaxun.biz/%E7%BA%AA%E5%BF%B5%E5%93%81%201.html"_s}};

    // The page address for the DuckDuckGo rows below.
    const QUrl duckPage(u"https://html.duckduckgo.com/html/"_s);
    // The protocol-relative link gets the page's https scheme, and "&amp;" in the href becomes
    // "&". The uddg value is decoded once, so "%25E4" in the link becomes "%E4" in the target. The
    // mailto uddg gives no target, and its relative "/l/" resolves against html.duckduckgo.com.
    // The ad and the Next link of the pagination are no rows.
    QTest::newRow("duckduckgo: uddg of a redirect, ads skipped")
        << u"duckduckgo"_s
        << page(u"<div id=\"links\">"
                u"<div class=\"result results_links result--ad web-result\"><h2><a "
                u"href=\"https://duckduckgo.com/y.js?ad=1\">Ad</a></h2></div>"
                u"<div class=\"result web-result\"><h2 class=\"result__title\"><a "
                u"href=\"//duckduckgo.com/l/"
                u"?uddg=https%3A%2F%2Fwww.example.com%2Fa%3Fb%3D1%26c%3D%25E4"
                u"&amp;rut=abc\">Redirect</a></h2></div>"
                u"<div class=\"result web-result\"><h2><a href=\"/l/?uddg=mailto%3Ax%40y\">Mail</a>"
                u"</h2></div>"
                u"<div class=\"result web-result\"><h2><a href=\"https://straight.example/\">"
                u"Straight</a></h2></div>"
                u"<div class=\"nav-link\"><h2><a href=\"/html/?s=30\">Next</a></h2></div>"
                u"</div>"_s)
        << duckPage
        << SearchResults{{u"Redirect"_s,
                          u"https://duckduckgo.com/l/"
                          u"?uddg=https%3A%2F%2Fwww.example.com%2Fa%3Fb%3D1%26c%3D%25E4"
                          u"&rut=abc"_s,
                          u"https://www.example.com/a?b=1&c=%E4"_s},
                         {u"Mail"_s, u"https://html.duckduckgo.com/l/?uddg=mailto%3Ax%40y"_s, {}},
                         direct(u"Straight"_s, u"https://straight.example/"_s)};
}

void TestEngine::results()
{
    QFETCH(QString, engineId);
    QFETCH(QByteArray, html);
    QFETCH(QUrl, pageUrl);
    QFETCH(SearchResults, expected);

    // loaded()'s defaults apply: same final address, status 200, UTF-8 content type.
    const EngineAnswer answer = engine(engineId).read(loaded(html, pageUrl));
    // Only Blocked is ruled out, so rows that expect nothing may come back with either empty kind.
    QVERIFY(answer.kind != EngineAnswer::Kind::Blocked);
    compareResults(answer.rows, expected);
}

// A block the page leaves unclosed: the parser nests the blocks after it in
// it. The fields of a nested block are its own alone, so no row comes twice
// and none takes another's title.
void TestEngine::nestedGroups_countOnce()
{
    // Rules made by hand for a list site. The group XPath picks every li.r, including the card
    // that has no h3.t.
    EngineRules rules;
    rules.caption = u"列表"_s;
    rules.baseAddress = QUrl(u"https://list.example"_s);
    rules.request.path = u"/s/{k}"_s;
    rules.results.xpath.group = u"//li[@class='r']"_s;
    rules.results.xpath.title = u".//h3[@class='t']"_s;
    rules.results.xpath.link = u".//h3[@class='t']/a/@href"_s;
    rules.results.xpath.size = u".//span[@class='size']"_s;
    // Two unclosed divs make the later li elements nested inside earlier ones. The card holds no
    // h3.t of its own, and Three sits inside Two.
    const QByteArray html = "<ul><li class='r'><h4>card</h4><div>unclosed"
                            "<li class='r'><h3 class='t'><a href='/1'>One</a></h3>"
                            "<span class='size'>1 MB</span></li>"
                            "<li class='r'><h3 class='t'><a href='/2'>Two</a></h3><div>unclosed"
                            "<li class='r'><h3 class='t'><a href='/3'>Three</a></h3></li></ul>";
    const EngineAnswer answer =
        Engine(rules).read(loaded(html, QUrl(u"https://list.example/s/x"_s)));
    QCOMPARE(answer.kind, EngineAnswer::Kind::Rows);
    // The fourth field is the size. Only One has a span of its own, so Two gets no size and the
    // card gives no row.
    const SearchResults expected{
        {u"One"_s, u"https://list.example/1"_s, QString(), u"1 MB"_s},
        {u"Two"_s, u"https://list.example/2"_s},
        {u"Three"_s, u"https://list.example/3"_s},
    };
    QCOMPARE(answer.rows, expected);
}

// A list site of the given rules at list.example.
Engine listSite(const QString& group, const QString& title, const QString& link,
                const QString& size = QString(), const QString& date = QString())
{
    EngineRules rules;
    rules.caption = u"列表"_s;
    rules.baseAddress = QUrl(u"https://list.example"_s);
    rules.request.path = u"/s/{k}"_s;
    rules.results.xpath.group = group;
    rules.results.xpath.title = title;
    rules.results.xpath.link = link;
    rules.results.xpath.size = size;
    rules.results.xpath.date = date;
    return Engine(rules);
}

QString sogouBlock(int i, const QString& title)
{
    // A minimal vrwrap block with a relative link. hostilePages reads it at the engine's base, and
    // sogouRow expects the result.
    return u"<div class=\"vrwrap\"><h3><a href=\"/link?url="_s + QString::number(i) + u"\">"_s
           + title + u"</a></h3></div>"_s;
}

SearchResult sogouRow(int i, const QString& title)
{
    // The third field is left empty: these blocks have no data-url, so no target is expected.
    return {title, sogouLink(QString::number(i))};
}

void TestEngine::hostilePages_data()
{
    QTest::addColumn<Engine>("site");
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<ParseBudget>("budget");
    QTest::addColumn<EngineAnswer::Kind>("kind");
    QTest::addColumn<SearchResults>("expected");
    // The rows are a part of `expected` from its start, not all of it: the
    // budget ran out while the rows were read.
    QTest::addColumn<bool>("cutShort");
    QTest::addColumn<QString>("reason");

    const auto rows = EngineAnswer::Kind::Rows;
    // A default budget, taken as enough for every row named "within the budget".
    const ParseBudget budget;
    // Every budget reason is the engine's caption followed by one of these two endings, and the
    // test compares the whole string.
    const QString tooComplex = u"：页面过于复杂，只读取了一部分"_s;
    const QString tooLarge = u"：页面过大，只读取了前面的部分"_s;

    // Blocks nested in each other, each heading link left open: each row is
    // its own heading, not the rest of the page.
    QString nested;
    // Four vrwrap blocks, each opening an h3 and an a that are never closed, so every later block
    // ends up inside the one before.
    for (int i = 0; i < 4; ++i)
        nested += u"<div class=\"vrwrap\"><h3><a href=\"/link?url="_s + QString::number(i)
                  + u"\">title "_s + QString::number(i) + u" "_s;
    // Each title holds only its own block's text. The last block has nothing after it but the
    // page's tail, so that tail joins its title.
    QTest::newRow("sogou: nested blocks with open heading links")
        << engine(u"sogou"_s) << page(nested + u"the rest of the page"_s) << budget << rows
        << SearchResults{sogouRow(0, u"title 0"_s), sogouRow(1, u"title 1"_s),
                         sogouRow(2, u"title 2"_s), sogouRow(3, u"title 3 the rest of the page"_s)}
        << false << QString();
    // One block whose three heading links are nested inside each other. Only the first link makes
    // a row, and its title stops at "one" without taking in the nested "two" and "three".
    QTest::newRow("sogou: heading links nested in one block")
        << engine(u"sogou"_s)
        << page(u"<div class=\"vrwrap\"><h3><a href=\"/link?url=1\">one <h3><a "
                u"href=\"/link?url=2\">two <h3><a href=\"/link?url=3\">three</div>"_s)
        << budget << rows << SearchResults{sogouRow(1, u"one"_s)} << false << QString();

    // Each nested block's class test walks all it holds: with a budget that
    // does not reach, no block is chosen and the page fails.
    QString around;
    // Six blocks, each inside the one before, and the innermost holds 300 br tags. Every test of a
    // block's class walks all it contains, so the cost grows with the depth times the tail.
    for (int i = 0; i < 6; ++i)
        around += u"<div class=\"vrwrap\"><h3><a href=\"/link?url="_s + QString::number(i)
                  + u"\">t</a></h3>"_s;
    around += u"<br>"_s.repeated(300) + u"</div>"_s.repeated(6);
    ParseBudget fewOperations;
    // 2,000 operations are too few for the nesting above, while the default budget reads all six
    // blocks.
    fewOperations.xpathOperations = 2'000;
    // No block is chosen, so there are no rows: the answer is Failed, with the "too complex"
    // reason.
    QTest::newRow("sogou: nested blocks over the operation budget")
        << engine(u"sogou"_s) << page(around) << fewOperations << EngineAnswer::Kind::Failed
        << SearchResults{} << false << u"搜狗"_s + tooComplex;
    SearchResults aroundRows;
    for (int i = 0; i < 6; ++i)
        aroundRows << sogouRow(i, u"t"_s);
    QTest::newRow("sogou: the same within the budget")
        << engine(u"sogou"_s) << page(around) << budget << rows << aroundRows << false << QString();

    // A title that counts the whole page for each row: the rows read before
    // the budget ran out, and why there are no more.
    QString list = u"<ul>"_s;
    SearchResults listRows;
    for (int i = 1; i <= 10; ++i) {
        list += u"<li><a href=\"/"_s + QString::number(i) + u"\">row "_s + QString::number(i)
                + u"</a></li>"_s;
        listRows << SearchResult{u"row "_s + QString::number(i),
                                 u"https://list.example/"_s + QString::number(i)};
    }
    list += u"</ul>"_s + u"<br>"_s.repeated(200);
    const Engine countingTitle = listSite(u"//li"_s, u"./a[count(//*) > 0]"_s, u"./a/@href"_s);
    // With 2,000 operations some rows are read before the budget runs out. The kind stays Rows,
    // cutShort is set, and the reason says the page was read only in part.
    QTest::newRow("list rule: a title over the operation budget")
        << countingTitle << page(list) << fewOperations << rows << listRows << true
        << u"列表"_s + tooComplex;
    QTest::newRow("list rule: the same within the budget")
        << countingTitle << page(list) << budget << rows << listRows << false << QString();
    // No rows, and a marker whose path runs out of operations: the page is
    // not known either way, and the answer says why.
    QString nestedLinks = u"<div id=\"links\">"_s.repeated(60) + u"<div></div>"_s.repeated(2000)
                          + u"</div>"_s.repeated(60);
    QTest::newRow("duckduckgo: its no-results marker over the operation budget")
        << engine(u"duckduckgo"_s) << page(nestedLinks) << fewOperations
        << EngineAnswer::Kind::Failed << SearchResults{} << false << u"DuckDuckGo"_s + tooComplex;
    // Here the group XPath itself exhausts the budget, so not even one row is read and the answer
    // is Failed.
    QTest::newRow("list rule: a block XPath over the operation budget")
        << listSite(u"//li[count(//*) > 0]"_s, u"./a"_s, u"./a/@href"_s) << page(list)
        << fewOperations << EngineAnswer::Kind::Failed << SearchResults{} << false
        << u"列表"_s + tooComplex;

    // The page's head is 9 items, each block 8 (a start tag and its
    // attribute, a heading, a link and its attribute, three end tags): 40
    // take in the first 4 blocks but the last one's end tag.
    QString blocks;
    SearchResults blockRows;
    for (int i = 0; i < 10; ++i) {
        blocks += sogouBlock(i, u"t"_s + QString::number(i));
        blockRows << sogouRow(i, u"t"_s + QString::number(i));
    }
    ParseBudget fewItems;
    // Following the count above, the fourth block still gives a row even though the item budget
    // ends before its last end tag.
    fewItems.items = 40;
    QTest::newRow("sogou: a page over the item budget")
        << engine(u"sogou"_s) << page(blocks) << fewItems << rows << blockRows.first(4) << false
        << u"搜狗"_s + tooLarge;
    ParseBudget fewAttributes;
    // Twenty attributes per tag are allowed. The second block's tag gets 21, so reading stops
    // there and only the first row is kept, with the "too large" reason.
    fewAttributes.attributesPerTag = 20;
    QString attributes;
    for (int i = 0; i < 21; ++i)
        attributes += u" data-"_s + QString::number(i) + u"=\"x\""_s;
    QTest::newRow("sogou: a tag with too many attributes ends the page")
        << engine(u"sogou"_s)
        << page(sogouBlock(0, u"t0"_s) + u"<div class=\"vrwrap\""_s + attributes
                + u"><h3><a href=\"/link?url=1\">t1</a></h3></div>"_s)
        << fewAttributes << rows << SearchResults{sogouRow(0, u"t0"_s)} << false
        << u"搜狗"_s + tooLarge;
    // 9 items of head plus 50 p tags come to 59, already past 40 before the first block. With no
    // rows, the answer is Failed.
    QTest::newRow("sogou: a page over the item budget without rows")
        << engine(u"sogou"_s) << page(u"<p>"_s.repeated(50) + blocks) << fewItems
        << EngineAnswer::Kind::Failed << SearchResults{} << false << u"搜狗"_s + tooLarge;

    // What a row shows is cut at 1,024 characters, never inside a character.
    const QString x = u"x"_s.repeated(1100);
    QTest::newRow("sogou: a title over 1,024 characters")
        << engine(u"sogou"_s) << page(sogouBlock(1, x)) << budget << rows
        << SearchResults{sogouRow(1, x.first(1024))} << false << QString();
    // Characters 1,024 and 1,025 are the two UTF-16 halves of one character. Cutting at 1,024
    // would split it, so the title keeps the 1,023 characters before it.
    QTest::newRow("sogou: a title cut before a character of two halves")
        << engine(u"sogou"_s) << page(sogouBlock(1, x.first(1023) + u"\U0001D11E"_s + x)) << budget
        << rows << SearchResults{sogouRow(1, x.first(1023))} << false << QString();
    // The span " 1  MB x…" is trimmed and its double space collapsed to "1 MB x…" before the cut.
    // The date is cut the same way.
    QTest::newRow("list rule: a size and a date over 1,024 characters")
        << listSite(u"//li"_s, u"./a"_s, u"./a/@href"_s, u"./span"_s, u"./i"_s)
        << page(u"<ul><li><a href=\"/1\">one</a><span> 1  MB "_s + x + u"</span><i>2024 "_s + x
                + u"</i></li></ul>"_s)
        << budget << rows
        << SearchResults{{u"one"_s, u"https://list.example/1"_s, QString(),
                          (u"1 MB "_s + x).first(1024), (u"2024 "_s + x).first(1024)}}
        << false << QString();
    // The cut also applies to a title taken from Baidu's data-tools JSON, and not only to text
    // taken from the markup.
    QTest::newRow("baidu: a data-tools title over 1,024 characters")
        << engine(u"baidu"_s)
        << page(
               u"<div class=\"result c-container\"><h3 class=\"t\"><a "
               u"href=\"http://www.baidu.com/link?url=a1\">t</a></h3><div data-tools='{\"title\":\""_s
               + x + u"\",\"url\":\"http://www.baidu.com/link?url=a1\"}'></div></div>"_s)
        << budget << rows << SearchResults{{x.first(1024), baiduLink(u"a1"_s)}} << false
        << QString();
}

// A page written to cost as much as it can stays within the budget of its
// read: the rows read until the budget ran out, with the reason, or a
// failure that says it; and rows that show one line each.
void TestEngine::hostilePages()
{
    QFETCH(Engine, site);
    QFETCH(QByteArray, html);
    QFETCH(ParseBudget, budget);
    QFETCH(EngineAnswer::Kind, kind);
    QFETCH(SearchResults, expected);
    QFETCH(bool, cutShort);
    QFETCH(QString, reason);

    // The page is asked at the engine's base with the path "/s?q=x". No sink is given, and the
    // row's budget replaces the default one.
    const EngineAnswer answer =
        site.read(loaded(html, site.baseAddress().resolved(QUrl(u"/s?q=x"_s))), {}, budget);
    QCOMPARE(answer.kind, kind);
    // The reason is compared in full. An empty reason is expected whenever the budget sufficed.
    QCOMPARE(answer.reason, reason);
    // A cut-short read must have given at least one row and fewer than all of them. The expected
    // list is then cut to that many rows, since the exact point where the budget runs out is not
    // pinned.
    if (cutShort) {
        QVERIFY2(!answer.rows.isEmpty() && answer.rows.size() < expected.size(),
                 qPrintable(QString::number(answer.rows.size())));
        expected = expected.first(answer.rows.size());
    }
    compareResults(answer.rows, expected);
}

void TestEngine::noResults_data()
{
    QTest::addColumn<Engine>("site");
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<EngineAnswer::Kind>("kind");

    const auto rows = EngineAnswer::Kind::Rows;
    // A page with neither rows nor the engine's own marker.
    const auto unknown = EngineAnswer::Kind::NotUnderstood;
    // Each engine's own page of none, as it writes it; then a page of the
    // engine that holds neither results nor that, as after a markup change.
    QTest::newRow("baidu, nothing found")
        << engine(u"baidu"_s)
        << page(u"<div id=\"content_left\"><div class=\"content_none\"><div class=\"nors\">"
                u"<p>抱歉没有找到与<em>zqxj</em>相关的网页。</p></div></div></div>"_s)
        << rows;
    QTest::newRow("baidu, changed markup")
        << engine(u"baidu"_s)
        << page(u"<div id=\"content_left\"><div class=\"result-new\"><h3><a href=\"x\">A</a></h3>"
                u"</div></div>"_s)
        << unknown;
    QTest::newRow("bing, nothing found")
        << engine(u"bing"_s)
        << page(u"<ol id=\"b_results\"><li class=\"b_no\"><h1>There are no results for "
                u"<strong>zqxj</strong></h1></li></ol>"_s)
        << rows;
    QTest::newRow("bing, changed markup")
        << engine(u"bing"_s)
        << page(u"<ol id=\"b_results\"><li class=\"b_result\"><h2><a href=\"https://a.example/\">"
                u"A</a></h2></li></ol>"_s)
        << unknown;
    QTest::newRow("sogou, nothing found")
        << engine(u"sogou"_s)
        << page(u"<div class=\"b404-box\" id=\"noresult_part1_container\"><p>抱歉！</p></div>"_s)
        << rows;
    QTest::newRow("sogou, changed markup")
        << engine(u"sogou"_s)
        << page(u"<div class=\"results\"><div class=\"vr-new\"></div></div>"_s) << unknown;
    QTest::newRow("so360, changed markup")
        << engine(u"so360"_s)
        << page(u"<ul class=\"result\"><li class=\"res-item\"><h3><a href=\"https://a.example/\">"
                u"A</a></h3></li></ul><span class=\"nums\">找到相关结果约10个</span>"_s)
        << unknown;
    QTest::newRow("duckduckgo, nothing found")
        << engine(u"duckduckgo"_s)
        << page(u"<div id=\"links\"><div class=\"no-results\">No results.</div></div>"_s) << rows;
    QTest::newRow("duckduckgo, changed markup")
        << engine(u"duckduckgo"_s)
        << page(u"<div id=\"links\"><div class=\"result\"></div></div>"_s) << unknown;
    // A list source says nothing of its empty pages: an empty one is an
    // answer without rows.
    QTest::newRow("a list site without a marker, empty page")
        << magnetSite() << page(u"<p>没有磁力链接</p>"_s) << rows;
}

// A page with neither rows nor the engine's own "no results" marker is not
// understood: its markup changed, most likely, and the search goes on.
void TestEngine::noResults()
{
    QFETCH(Engine, site);
    QFETCH(QByteArray, html);
    QFETCH(EngineAnswer::Kind, kind);

    // Asked at the base address with status 200, so only the markup decides the kind.
    const EngineAnswer answer = site.read(loaded(html, site.baseAddress()));
    QCOMPARE(answer.kind, kind);
    QVERIFY(answer.rows.isEmpty());
    // The reason is the engine's caption followed by "：页面无法识别".
    if (kind == EngineAnswer::Kind::NotUnderstood)
        QCOMPARE(answer.reason, site.caption() + u"：页面无法识别"_s);
}

void TestEngine::blocked_data()
{
    QTest::addColumn<QString>("engineId");
    QTest::addColumn<QUrl>("requested");
    QTest::addColumn<QUrl>("final");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<bool>("blocked");

    const QUrl bing(u"https://cn.bing.com/search?q=x"_s);
    const QByteArray bingResults =
        page(u"<ol id=\"b_results\"><li class=\"b_algo\"><h2><a href=\"https://a.example/\">A</a>"
             u"</h2></li></ol>"_s);
    // Bing's challenge form, reused for DuckDuckGo to show that it is Bing's rule alone.
    const QByteArray challengeForm =
        page(u"<form id=\"challenge\" action=\"/challenge/verify\" method=\"post\"></form>"_s);
    QTest::newRow("bing: results") << u"bing"_s << bing << bing << 200 << bingResults << false;
    // The test expects a final address whose path contains /turing/captcha to count as a block,
    // whatever the body says.
    QTest::newRow("bing: captcha path")
        << u"bing"_s << bing << QUrl(u"https://cn.bing.com/turing/captcha/challenge?q=x"_s) << 200
        << page(u"<p>checking</p>"_s) << true;
    // The path's "Challenge" is capitalised and the body is empty: the path alone is enough.
    QTest::newRow("bing: challenge path")
        << u"bing"_s << bing << QUrl(u"https://www.bing.com/Challenge/x"_s) << 200
        << page(QString()) << true;
    // The challenge form without ol#b_results is a block, but the next row shows the same form
    // beside an empty results list is not.
    QTest::newRow("bing: challenge form, no results list")
        << u"bing"_s << bing << bing << 200 << challengeForm << true;
    QTest::newRow("bing: a form of that name beside the results")
        << u"bing"_s << bing << bing << 200
        << page(u"<form id=\"challenge\"></form><ol id=\"b_results\"></ol>"_s) << false;
    // "captcha" appears only in the query string of both addresses, and that must not count.
    QTest::newRow("bing: the keyword captcha in the query")
        << u"bing"_s << QUrl(u"https://cn.bing.com/search?q=captcha"_s)
        << QUrl(u"https://cn.bing.com/search?q=captcha"_s) << 200 << bingResults << false;
    // 429 is a block even though the body holds ordinary results.
    QTest::newRow("bing: too many requests")
        << u"bing"_s << bing << bing << 429 << bingResults << true;

    // Baidu's check: its title, a redirect to its verification host or to an
    // address naming a captcha, unless the address asked for names one.
    const QUrl baidu(u"https://www.baidu.com/s?word=x"_s);
    const QByteArray verify = ReadTestData(u"baidu-security-verify-2020-06.html"_s);
    QTest::newRow("baidu: the check page") << u"baidu"_s << baidu << baidu << 200 << verify << true;
    // The same page under 403 is still Blocked. The status and the page agree here.
    QTest::newRow("baidu: the check page under 403")
        << u"baidu"_s << baidu << baidu << 403 << verify << true;
    // A title that contains those words as part of a longer title must not count as the check
    // page.
    QTest::newRow("baidu: a results page titled with the same words")
        << u"baidu"_s << baidu << baidu << 200 << page(QString(), u"百度安全验证_百度搜索"_s)
        << false;
    // Redirected to the verification host: the final address alone decides.
    QTest::newRow("baidu: redirect to the verification host")
        << u"baidu"_s << baidu
        << QUrl(u"https://wappass.baidu.com/static/captcha/tuxing.html?backurl=x"_s) << 200
        << page(QString()) << true;
    QTest::newRow("baidu: redirect to a captcha path")
        << u"baidu"_s << baidu << QUrl(u"https://www.baidu.com/captcha/check?from=s"_s) << 200
        << page(QString()) << true;
    // The asked address already names a captcha, so a final address that names one too is no sign
    // of a redirect to a check.
    QTest::newRow("baidu: a captcha address asked for")
        << u"baidu"_s << QUrl(u"http://captcha.example/s?word=x"_s)
        << QUrl(u"http://captcha.example/s?word=x&ie=utf-8"_s) << 200 << page(QString()) << false;
    QTest::newRow("baidu: too many requests")
        << u"baidu"_s << baidu << baidu << 429 << page(QString()) << true;
    // An empty final address: 403 alone decides.
    QTest::newRow("bing: forbidden") << u"bing"_s << QUrl(u"https://cn.bing.com/search?q=x"_s)
                                     << QUrl() << 403 << page(QString()) << true;
    // 500 is not among the blocked statuses, so it is not a block.
    QTest::newRow("sogou: a server error is no block")
        << u"sogou"_s << QUrl(u"https://www.sogou.com/web?query=x"_s) << QUrl() << 500
        << page(QString()) << false;

    const QUrl sogou(u"https://www.sogou.com/web?query=x"_s);
    QTest::newRow("sogou: redirect to antispider")
        << u"sogou"_s << sogou
        << QUrl(u"https://www.sogou.com/antispider/?from=%2Fweb%3Fquery%3Dx"_s) << 200
        << page(u"<form></form>"_s) << true;
    // With no final address, the requested address is the one checked for antispider.
    QTest::newRow("sogou: no final address, antispider asked for")
        << u"sogou"_s << QUrl(u"https://www.sogou.com/antispider/?from=x"_s) << QUrl() << 200
        << page(QString()) << true;
    // "antispider" only in the query string does not count. Only the path matters here.
    QTest::newRow("sogou: antispider only in the query")
        << u"sogou"_s << sogou << QUrl(u"https://www.sogou.com/web?query=antispider"_s) << 200
        << page(QString()) << false;

    const QUrl so360(u"https://www.so.com/s?q=x"_s);
    QTest::newRow("so360: captcha host")
        << u"so360"_s << so360 << QUrl(u"https://qcaptcha.so.com/?ret=x"_s) << 200
        << page(QString()) << true;
    QTest::newRow("so360: captcha path")
        << u"so360"_s << so360 << QUrl(u"https://www.so.com/captcha/index"_s) << 200
        << page(QString()) << true;
    // The 360 title rule: a title "360搜索_安全验证" is a block even though the body is empty.
    QTest::newRow("so360: title") << u"so360"_s << so360 << so360 << 200
                                  << page(QString(), u"360搜索_安全验证"_s) << true;
    // The same words inside a result's text, under an ordinary title, are not a block.
    QTest::newRow("so360: the words in a result")
        << u"so360"_s << so360 << so360 << 200
        << page(
               u"<li class=\"res-list\"><h3><a href=\"https://a.example/\">安全验证</a></h3></li>"_s,
               u"360搜索"_s)
        << false;

    const QUrl duck(u"https://html.duckduckgo.com/html/"_s);
    QTest::newRow("duckduckgo: challenge form")
        << u"duckduckgo"_s << duck << duck << 200
        << page(u"<form id=\"challenge-form\" action=\"//duckduckgo.com/anomaly.js\"></form>"_s)
        << true;
    // DuckDuckGo's no-results marker must not be taken for a refusal.
    QTest::newRow("duckduckgo: no results at all")
        << u"duckduckgo"_s << duck << duck << 200
        << page(u"<div id=\"links\"><div class=\"no-results\">No results.</div></div>"_s) << false;
    // Bing's form rule is Bing's alone.
    QTest::newRow("duckduckgo: bing's challenge form")
        << u"duckduckgo"_s << duck << duck << 200 << challengeForm << false;
}

void TestEngine::blocked()
{
    QFETCH(QString, engineId);
    QFETCH(QUrl, requested);
    QFETCH(QUrl, final);
    QFETCH(int, status);
    QFETCH(QByteArray, html);
    QFETCH(bool, blocked);

    LoadedPage answer = loaded(html, requested, final, status, "text/html");
    // loaded() would replace an empty final address with the requested one, so the final address
    // is set again here. The rows that give QUrl() need finalUrl to stay empty.
    answer.finalUrl = final;
    const EngineAnswer read = engine(engineId).read(answer);
    // Only Blocked or not is checked. A 500 row may come back Failed or in any other kind.
    QCOMPARE(read.kind == EngineAnswer::Kind::Blocked, blocked);
    // blockedAddress is the address that was asked for, not where the redirect landed.
    if (blocked)
        QCOMPARE(read.blockedAddress, requested);
}

// The check comes before the rows: a verification page that happens to hold
// blocks like results still gives none.
void TestEngine::blockedAnswer_hasNoRows()
{
    // The page's title "安全验证" matches 360's title rule, while its body holds a block that would
    // otherwise give a row.
    const QUrl so360(u"https://www.so.com/s?q=x"_s);
    const QByteArray html =
        page(u"<li class=\"res-list\"><h3><a href=\"https://a.example/\">A</a></h3></li>"_s,
             u"安全验证"_s);
    const EngineAnswer answer = engine(u"so360"_s).read(loaded(html, so360));
    QCOMPARE(answer.kind, EngineAnswer::Kind::Blocked);
    QVERIFY(answer.rows.isEmpty());
    // The same blocks without the title are a result.
    QCOMPARE(engine(u"so360"_s)
                 .read(loaded(page(u"<li class=\"res-list\"><h3><a href=\"https://a.example/\">A"
                                   u"</a></h3></li>"_s),
                              so360))
                 .rows.size(),
             1);
}

void TestEngine::request_data()
{
    QTest::addColumn<QString>("engineId");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QUrl>("base");
    QTest::addColumn<QByteArray>("method");
    // The full encoded URL, compared byte for byte.
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");

    // Baidu: the keyword encoded, "+site:" and the domain as they are, and
    // its fixed parameters, in that order.
    QTest::newRow("baidu") << u"baidu"_s << u"C# 入门"_s << u"115.com"_s << QUrl()
                           << QByteArray("GET")
                           << QByteArray("https://www.baidu.com/s?word=C%23%20%E5%85%A5%E9%97%A8"
                                         "+site:115.com&rn=100&lm=0&ct=0")
                           << QByteArray() << QByteArray();
    // '&' in the keyword becomes %26, so it cannot start a new parameter. The explicit base
    // switches the scheme to http and keeps Baidu's own path and parameters.
    QTest::newRow("baidu moved to plain http")
        << u"baidu"_s << u"a&b"_s << u"pan.baidu.com"_s << QUrl(u"http://www.baidu.com"_s)
        << QByteArray("GET")
        << QByteArray("http://www.baidu.com/s?word=a%26b+site:pan.baidu.com&rn=100&lm=0&ct=0")
        << QByteArray() << QByteArray();
    // Both the space in the keyword and the one before "site:" are written as %20, and the colon
    // as %3A.
    QTest::newRow("bing") << u"bing"_s << u"hello world"_s << u"pan.baidu.com"_s << QUrl()
                          << QByteArray("GET")
                          << QByteArray("https://cn.bing.com/search?q=hello%20world%20site%3Apan."
                                        "baidu.com")
                          << QByteArray() << QByteArray();
    // Spaces, tabs, CR and LF around the keyword are trimmed before it is encoded.
    QTest::newRow("sogou, Chinese, trimmed")
        << u"sogou"_s << u" \t电影\r\n"_s << u"dytt8.net"_s << QUrl() << QByteArray("GET")
        << QByteArray("https://www.sogou.com/web?query=%E7%94%B5%E5%BD%B1%20site%3Adytt8.net")
        << QByteArray() << QByteArray();
    // Nothing typed can add a parameter, end the query or turn into a space.
    QTest::newRow("so360, structure characters")
        << u"so360"_s << u"a&b=c#d+e%f/g?"_s << u"115.com"_s << QUrl() << QByteArray("GET")
        << QByteArray("https://www.so.com/s?q=a%26b%3Dc%23d%2Be%25f%2Fg%3F%20site%3A115.com")
        << QByteArray() << QByteArray();
    // POST: the address has no query, and the same encoded text goes in a form-encoded body.
    QTest::newRow("duckduckgo posts a form")
        << u"duckduckgo"_s << u"x y"_s << u"hiapk.com"_s << QUrl() << QByteArray("POST")
        << QByteArray("https://html.duckduckgo.com/html/")
        << QByteArray("q=x%20y%20site%3Ahiapk.com")
        << QByteArray("application/x-www-form-urlencoded");
    QTest::newRow("moved engine") << u"bing"_s << u"k"_s << u"115.com"_s
                                  << QUrl(u"http://127.0.0.1:8080"_s) << QByteArray("GET")
                                  << QByteArray("http://127.0.0.1:8080/search?q=k%20site%3A115.com")
                                  << QByteArray() << QByteArray();
    // With an empty domain, no " site:" part is added.
    QTest::newRow("no domain: the keyword alone")
        << u"sogou"_s << u"k"_s << QString() << QUrl() << QByteArray("GET")
        << QByteArray("https://www.sogou.com/web?query=k") << QByteArray() << QByteArray();
}

void TestEngine::request()
{
    QFETCH(QString, engineId);
    QFETCH(QString, keyword);
    QFETCH(QString, domain);
    QFETCH(QUrl, base);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);

    // A site search of the given domain. The caption "站" plays no part in what is checked.
    const SearchSource source{u"站"_s, SourceKind::SiteSearch, domain};
    // An empty base means the engine's built-in base, as the rows with QUrl() show.
    const PageRequest request = engine(engineId).request(SearchRequest{source, keyword}, base);
    QCOMPARE(request.method, method);
    QCOMPARE(request.url.toEncoded(), url);
    QCOMPARE(request.body, body);
    QCOMPARE(request.contentType, contentType);
    if (engineId == u"baidu")
        return; // its word is the keyword and the site joined by a literal "+"
    // The value the engine reads back is what was typed, trimmed.
    const QByteArray query =
        body.isEmpty() ? request.url.query(QUrl::FullyEncoded).toLatin1() : body;
    // The value after the first '='. Every row that gets here has only one parameter, so this runs
    // to the end of the query.
    const QByteArray value = query.mid(query.indexOf('=') + 1);
    const QString expected =
        domain.isEmpty() ? keyword.trimmed() : keyword.trimmed() + u" site:"_s + domain;
    // fromPercentEncoding leaves '+' alone, so the round trip holds only because spaces were
    // written as %20. For example, the so360 row's value decodes back to "a&b=c#d+e%f/g?
    // site:115.com".
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(value)), expected);
}

void TestEngine::requestRefused_data()
{
    QTest::addColumn<QString>("engineId");
    QTest::addColumn<QString>("keyword");

    // A keyword of whitespace only counts as empty once trimmed, so no request is made for it.
    QTest::newRow("blank keyword") << u"bing"_s << u" \t\r\n"_s;
    QTest::newRow("empty keyword") << u"duckduckgo"_s << QString();
    QTest::newRow("baidu, blank") << u"baidu"_s << u" "_s;
}

void TestEngine::requestRefused()
{
    QFETCH(QString, engineId);
    QFETCH(QString, keyword);

    const SearchSource source{u"站"_s, SourceKind::SiteSearch, u"115.com"_s};
    // A refused request is one with an empty URL. No base is passed, so the built-in one applies.
    QVERIFY(engine(engineId).request(SearchRequest{source, keyword}).url.isEmpty());
}

void TestEngine::request_pages_data()
{
    QTest::addColumn<QString>("engineId");
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("url");

    // Page 1 adds no page parameter, so its URL is the same as in request_data.
    QTest::newRow("baidu, page 1")
        << u"baidu"_s << 1
        << QByteArray("https://www.baidu.com/s?word=k+site:115.com&rn=100&lm=0&ct=0");
    // pn is (page − 1) × rn: for page 3, (3 − 1) × 100 = 200.
    QTest::newRow("baidu, page 3: pn in steps of rn")
        << u"baidu"_s << 3
        << QByteArray("https://www.baidu.com/s?word=k+site:115.com&rn=100&lm=0&ct=0&pn=200");
    // first is (page − 1) × 10 + 1: for page 2, 11.
    QTest::newRow("bing, page 2")
        << u"bing"_s << 2 << QByteArray("https://cn.bing.com/search?q=k%20site%3A115.com&first=11");
    // Sogou and 360 take the page number itself, under different parameter names.
    QTest::newRow("sogou, page 2")
        << u"sogou"_s << 2
        << QByteArray("https://www.sogou.com/web?query=k%20site%3A115.com&page=2");
    QTest::newRow("so360, page 4")
        << u"so360"_s << 4 << QByteArray("https://www.so.com/s?q=k%20site%3A115.com&pn=4");
}

// Pages after the first, in each engine's own way; the first as it always was.
void TestEngine::request_pages()
{
    QFETCH(QString, engineId);
    QFETCH(int, page);
    QFETCH(QByteArray, url);

    const SearchSource source{u"站"_s, SourceKind::SiteSearch, u"115.com"_s};
    // QUrl() keeps the built-in base, and the page is passed as the third argument.
    QCOMPARE(engine(engineId).request(SearchRequest{source, u"k"_s}, QUrl(), page).url.toEncoded(),
             url);
}

// An engine entry of the user's sources.json with a built-in id replaces that
// engine's rules: here Bing's result rule, so that the same page gives what
// the new rule finds.
void TestEngine::userEntry_replacesBingRules()
{
    const QByteArray html = ReadTestData(u"bing-2024-03-q-microsoft-wikipedia.html"_s);
    const QUrl asked(u"https://www.bing.com/search?q=Microsoft+wikipedia"_s);
    // The built-in rule reads 10 rows from this page. The replaced rule below must read the same
    // number.
    QCOMPARE(engine(u"bing"_s).read(loaded(html, asked)).rows.size(), 10);

    // An entry of kind "engine" with a built-in id replaces only the result rule. Its "name" reads
    // each block's cite, and "link" reads the h2 anchor.
    const SourceSet set = ParseSources(R"json([{"kind": "engine", "id": "bing",
        "results": {"kind": "xpath", "group": "//ol[@id='b_results']/li[contains(@class, 'b_algo')]",
                    "name": ".//cite", "link": ".//h2/a/@href"}}])json");
    // The entry must parse without any message.
    QCOMPARE(set.messages, QStringList());
    const Engine mended = FindEngine(set.engines, u"bing");
    // The set has as many engines as the built-in list, so the entry replaced Bing instead of
    // being added.
    QCOMPARE(set.engines.size(), BuiltInEngines().size());
    // The replaced engine keeps Bing's position in the order.
    QCOMPARE(set.engines.indexOf(mended), BuiltInEngines().indexOf(engine(u"bing"_s)));
    // What the entry leaves out stays the engine's own.
    QCOMPARE(mended.caption(), engine(u"bing"_s).caption());
    // The request and blocked rules are inherited unchanged, since the entry leaves them out.
    QCOMPARE(mended.rules().request, engine(u"bing"_s).rules().request);
    QCOMPARE(mended.rules().blocked, engine(u"bing"_s).rules().blocked);

    const EngineAnswer answer = mended.read(loaded(html, asked));
    QCOMPARE(answer.kind, EngineAnswer::Kind::Rows);
    // The address the page shows as each row's title, where Bing's own rule
    // takes the heading; and no destination, which the new rule does not read.
    QCOMPARE(answer.rows.size(), 10);
    // A two-field SearchResult leaves the target empty. The link must match the one that the
    // built-in rule reads from the same block.
    QCOMPARE(answer.rows.first(), (SearchResult{u"https://en.wikipedia.org/wiki/Microsoft"_s,
                                                bingResults().first().link}));
}

// QTEST_APPLESS_MAIN creates no application object. These tests need no event loop, no widgets and
// no network.
QTEST_APPLESS_MAIN(TestEngine)

#include "tst_engine.moc"
