/*
 * Tests the search-engine table, the reading of engine result pages, block detection and request
 * building, using data-driven QTest slots in which each _data slot fills rows and its partner
 * fetches them. Captured pages come from test data files and are checked against expected lists
 * written out by the helper functions. Small pages built by page() each test a single parsing or
 * blocking rule. Each result is compared as a title, a link (the heading anchor's absolute
 * address) and a target (the destination, or empty when the page gives none). Engines are looked
 * up through engine(), which stops the whole run when an id is missing.
 */
#include "TestData.h"
#include "engines/SearchEngines.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

using sarnivo::test::ReadTestData;

namespace {

// Used in the _data slots as well as in the test bodies, so a missing id is fatal to the whole run
// instead of failing one row. The reference points into the engine table, not at a copy.
const SearchEngine& engine(const QString& id)
{
    // FindSearchEngine returns null for an unknown id, as table() checks with "google".
    const SearchEngine* found = FindSearchEngine(id);
    if (!found)
        qFatal("no engine %s", qPrintable(id));
    return *found;
}

// The heading links of the captured Bing page differ only in these two parameters.
QString bingLink(const QString& p, const QString& u)
{
    // The two parts are joined without encoding, so p and u must already be safe inside a query
    // string, as the base64url-style tokens passed in are.
    return u"https://www.bing.com/ck/a?!&&p="_s + p
           + u"&ptn=3&ver=2&hsh=3&fclid=15ebbcc3-9be7-6756-34a4-a8809a5d6617"
             u"&psq=Microsoft+wikipedia&u=a1"_s
           + u + u"&ntb=1"_s;
}

QString sogouLink(const QString& token)
{
    return u"https://www.sogou.com/link?url="_s + token;
}

// The token is appended as the page writes it, with its percent escapes kept, so the expected link
// matches the href character for character.
QString so360Link(const QString& m)
{
    return u"http://www.so.com/link?m="_s + m;
}

// A DuckDuckGo result without a redirect: the link is the destination.
EngineResult direct(const QString& title, const QString& link)
{
    // Brace order is title, link, target. Unlike Bing, where a plain link gets no target, a
    // DuckDuckGo link that is no redirect counts as its own destination.
    return EngineResult{title, link, link};
}

// The part of the p parameter shared by every heading link on the captured page. Each result's p
// is a 16-character prefix, then this, then a short suffix of its own.
const char* const kBingP = "JmltdHM9MTcxMDQ2MDgwMCZpZ3VpZD0xNWViYmNjMy05YmU3LTY3NTYtMzRhNC1hODgwOW"
                           "E1ZDY2MTcmaW5zaWQ9";

// Results are listed in page order, since compareResults matches rows by index. The third field is
// the destination the parser must derive from each link's u parameter.
EngineResults bingResults()
{
    const QString p = QString::fromLatin1(kBingP);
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
EngineResults sogouResults()
{
    // The third field is left empty for each row, so a parser that invents a target for these
    // links fails on the target check.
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
EngineResults so360Results()
{
    // The link is the so.com redirect. The target is the destination with its non-ASCII path
    // already percent-encoded as UTF-8, which is how QUrl writes it out.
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

EngineResults duckDuckGoResults()
{
    // Every row goes through direct(), so each expected link equals its target. The page's ads and
    // other non-result blocks must yield nothing.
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
    // The body is inserted as raw markup and is not escaped. The title matters to the 360 block
    // check, which treats a verification title as a block. The UTF-8 bytes match the charset named
    // in the meta tag.
    return (u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"_s + title
            + u"</title></head><body>"_s + body + u"</body></html>"_s)
        .toUtf8();
}

// Rows are compared pairwise up to the shorter length before the sizes, so a failure names the
// first differing row and field and shows the actual value. For example, with 9 results against 10
// expected, rows 1 to 9 are checked and then the size check fails with 9 against 10.
void compareResults(const EngineResults& actual, const EngineResults& expected)
{
    for (qsizetype i = 0; i < qMin(actual.size(), expected.size()); ++i) {
        // The row number is 1-based for the failure message.
        const QByteArray where = "result " + QByteArray::number(i + 1) + ": ";
        // A failed QVERIFY2 returns from this helper only, but the test function is already marked
        // as failed.
        QVERIFY2(actual[i].title == expected[i].title,
                 (where + "title " + actual[i].title.toUtf8()).constData());
        QVERIFY2(actual[i].link == expected[i].link,
                 (where + "link " + actual[i].link.toUtf8()).constData());
        QVERIFY2(actual[i].target == expected[i].target,
                 (where + "target " + actual[i].target.toUtf8()).constData());
    }
    QCOMPARE(actual.size(), expected.size());
}

} // namespace

// Each check has a _data slot that defines columns and rows, and a slot of the same name that
// fetches one row per run.
class TestSearchEngines : public QObject
{
    Q_OBJECT

private slots:
    // Checks the engine table as a whole: its order, the lookup by id, the single built-in engine,
    // and the form of the base addresses.
    void table();

    void capturedPages_data();
    void capturedPages();

    void results_data();
    void results();

    void blocked_data();
    void blocked();
    void blockedAnswer_hasNoRows();

    void request_data();
    void request();
    void requestRefused_data();
    void requestRefused();
};

// Each engine must be found by its own id, flagged as built-in only if it is baidu, and have a
// valid base address with no path.
void TestSearchEngines::table()
{
    QStringList ids;
    for (const SearchEngine& engine : SearchEngines()) {
        ids << engine.id;
        // Comparing addresses asserts that FindSearchEngine returns the table entry itself. That
        // requires SearchEngines() to hand out the same stored entries on each call.
        QCOMPARE(FindSearchEngine(engine.id), &engine);
        QVERIFY2(engine.builtInBaidu == (engine.id == u"baidu"), qPrintable(engine.id));
        // The path must be empty because the request builder adds its own path, such as /search
        // for Bing, onto the base. The "moved engine" request row depends on this.
        QVERIFY2(engine.baseAddress.isValid() && engine.baseAddress.path().isEmpty(),
                 qPrintable(engine.id));
    }
    // The order is part of the check, so adding or reordering engines changes this list.
    QCOMPARE(ids, QStringList({u"baidu"_s, u"bing"_s, u"sogou"_s, u"so360"_s, u"duckduckgo"_s}));
    QCOMPARE(FindSearchEngine(u"google"), nullptr);
}

// Each row names a saved page and the address it was served from. That address is passed as both
// the requested and the final address.
void TestSearchEngines::capturedPages_data()
{
    QTest::addColumn<QString>("engineId");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QUrl>("pageUrl");
    QTest::addColumn<EngineResults>("expected");

    QTest::newRow("bing") << u"bing"_s << u"bing-2024-03-q-microsoft-wikipedia.html"_s
                          << QUrl(u"https://www.bing.com/search?q=Microsoft+wikipedia"_s)
                          << bingResults();
    // Saved without its address: relative links resolve against the engine's own.
    QTest::newRow("sogou") << u"sogou"_s << u"sogou-2022-03-q-qiqiang.html"_s
                           << engine(u"sogou"_s).baseAddress << sogouResults();
    // The 360 expectations rely on the data-url attribute for targets, not on the address.
    QTest::newRow("so360") << u"so360"_s << u"so360-2019-03-q-site-chaxun-biz.html"_s
                           << QUrl(u"https://www.so.com/s?q=site:chaxun.biz"_s) << so360Results();
    // The HTML-only DuckDuckGo endpoint, whose links need no redirect decoding on this page.
    QTest::newRow("duckduckgo") << u"duckduckgo"_s << u"duckduckgo-html-2021-05-q-hello.html"_s
                                << QUrl(u"https://html.duckduckgo.com/html/?q=Hello"_s)
                                << duckDuckGoResults();
}

// Every organic result of a real page, and nothing else: ads, answer boxes,
// news strips and pagination are not results.
void TestSearchEngines::capturedPages()
{
    QFETCH(QString, engineId);
    QFETCH(QString, file);
    QFETCH(QUrl, pageUrl);
    QFETCH(EngineResults, expected);

    // Status 200 and a content type with no charset, so the text is decoded without a charset from
    // the header. The same URL is both requested and final, so no address-based block rule
    // applies.
    const EngineAnswer answer =
        ReadEngineAnswer(engine(engineId), pageUrl, pageUrl, 200, "text/html", ReadTestData(file));
    // Blocking is checked first, because a blocked answer carries no rows and would otherwise show
    // up only as a size mismatch.
    QVERIFY(!answer.blocked);
    compareResults(answer.results, expected);
}

// Small synthetic pages that each check one selection or resolution rule. Relative links resolve
// against pageUrl.
void TestSearchEngines::results_data()
{
    QTest::addColumn<QString>("engineId");
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QUrl>("pageUrl");
    QTest::addColumn<EngineResults>("expected");

    // Block selection: b_ad and b_algoBig are not results, a heading without an anchor is dropped,
    // and b_algo is matched as one whitespace-separated class token, even among tabs and other
    // classes. The title collapses whitespace, keeps inner tag text and decodes entities, so "
    // A\n <strong>one</strong>&amp;two&nbsp;" becomes "A one&two". The relative /ck/a link
    // resolves against cn.bing.com, and the a1-prefixed u parameter gives the target.
    const QUrl bingPage(u"https://cn.bing.com/search?q=x"_s);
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
        << EngineResults{{u"A one&two"_s,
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
        << EngineResults{{u"J"_s, u"https://www.bing.com/ck/a?u=a1amF2YXNjcmlwdDox"_s, {}},
                         {u"P"_s, u"https://www.bing.com/ck/a?u=a1%25%25"_s, {}},
                         {u"D"_s, u"https://direct.example/"_s, {}}};
    // Only blocks inside ol#b_results count, so a b_algo div at the top level gives an empty list,
    // not an error.
    QTest::newRow("bing: results outside the list are not the engine's")
        << u"bing"_s
        << page(u"<div class=\"b_algo\"><h2><a href=\"https://x.example/\">X</a></h2></div>"_s)
        << bingPage << EngineResults{};

    // The heading's class went from vrTitle to vr-title: neither is needed.
    const QUrl sogouPage(u"https://www.sogou.com/web?query=x"_s);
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
        << EngineResults{
               {u"Old"_s, u"https://www.sogou.com/link?url=old"_s, {}},
               {u"Rb"_s, u"https://www.sogou.com/link?url=rb"_s, {}},
               {u"New"_s, u"https://www.sogou.com/link?url=new"_s, u"https://dest.example/a?b=1"_s},
               {u"Inner"_s, u"https://abs.example/x"_s, u"http://inner.example/"_s}};
    QTest::newRow("sogou: relative link resolves against a moved engine")
        << u"sogou"_s
        << page(u"<div class=\"vrwrap\"><h3><a href=\"link?url=r\">R</a></h3></div>"_s)
        << QUrl(u"http://127.0.0.1:8080/web?query=x"_s)
        << EngineResults{{u"R"_s, u"http://127.0.0.1:8080/link?url=r"_s, {}}};

    // Results come from li.res-list. The ad list #e_idea_pp does not count.
    const QUrl so360Page(u"https://www.so.com/s?q=x"_s);
    // data-mdurl wins when it is a web address. The ftp one falls back to data-url, and with
    // neither attribute the target is empty. Raw non-ASCII characters and spaces in the attribute
    // are percent-encoded as UTF-8, for example the space becomes %20. Anchors with no href, or
    // with a javascript: href, give no row.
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
        << EngineResults{{u"M"_s, u"https://www.so.com/link?m=1"_s, u"https://md.example/"_s},
                         {u"U"_s, u"https://www.so.com/link?m=2"_s, u"https://url.example/"_s},
                         {u"N"_s, u"https://www.so.com/link?m=3"_s, {}},
                         {u"C"_s, u"https://www.so.com/link?m=4"_s,
                          u"http://www.chaxun.biz/%E7%BA%AA%E5%BF%B5%E5%93%81%201.html"_s}};

    const QUrl duckPage(u"https://html.duckduckgo.com/html/"_s);
    // result--ad blocks and the nav-link pager are skipped. The protocol-relative href takes https
    // from the page, and &amp; becomes &. The uddg value is percent-decoded once, so %25E4 becomes
    // %E4 and %26 becomes &. A mailto: uddg is no web address, so its target is empty and its link
    // resolves against html.duckduckgo.com. The plain link is its own target.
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
        << EngineResults{{u"Redirect"_s,
                          u"https://duckduckgo.com/l/"
                          u"?uddg=https%3A%2F%2Fwww.example.com%2Fa%3Fb%3D1%26c%3D%25E4"
                          u"&rut=abc"_s,
                          u"https://www.example.com/a?b=1&c=%E4"_s},
                         {u"Mail"_s, u"https://html.duckduckgo.com/l/?uddg=mailto%3Ax%40y"_s, {}},
                         direct(u"Straight"_s, u"https://straight.example/"_s)};
}

void TestSearchEngines::results()
{
    QFETCH(QString, engineId);
    QFETCH(QByteArray, html);
    QFETCH(QUrl, pageUrl);
    QFETCH(EngineResults, expected);

    // Here the charset is named in the content type, unlike the captured pages.
    const EngineAnswer answer =
        ReadEngineAnswer(engine(engineId), pageUrl, pageUrl, 200, "text/html; charset=utf-8", html);
    QVERIFY(!answer.blocked);
    compareResults(answer.results, expected);
}

// Each row gives the requested and final addresses, the status and the page, and states whether
// the engine should call it blocked.
void TestSearchEngines::blocked_data()
{
    QTest::addColumn<QString>("engineId");
    QTest::addColumn<QUrl>("requested");
    QTest::addColumn<QUrl>("final");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<bool>("blocked");

    // Bing is blocked by a captcha or challenge path in the final address, by a challenge form
    // when there is no results list, or by status 429. Query text does not count.
    const QUrl bing(u"https://cn.bing.com/search?q=x"_s);
    const QByteArray bingResults =
        page(u"<ol id=\"b_results\"><li class=\"b_algo\"><h2><a href=\"https://a.example/\">A</a>"
             u"</h2></li></ol>"_s);
    const QByteArray challengeForm =
        page(u"<form id=\"challenge\" action=\"/challenge/verify\" method=\"post\"></form>"_s);
    QTest::newRow("bing: results") << u"bing"_s << bing << bing << 200 << bingResults << false;
    QTest::newRow("bing: captcha path")
        << u"bing"_s << bing << QUrl(u"https://cn.bing.com/turing/captcha/challenge?q=x"_s) << 200
        << page(u"<p>checking</p>"_s) << true;
    // The capitalised "Challenge" in the path still counts as a challenge page.
    QTest::newRow("bing: challenge path")
        << u"bing"_s << bing << QUrl(u"https://www.bing.com/Challenge/x"_s) << 200
        << page(QString()) << true;
    QTest::newRow("bing: challenge form, no results list")
        << u"bing"_s << bing << bing << 200 << challengeForm << true;
    // A results list next to the form means the page is a real result page.
    QTest::newRow("bing: a form of that name beside the results")
        << u"bing"_s << bing << bing << 200
        << page(u"<form id=\"challenge\"></form><ol id=\"b_results\"></ol>"_s) << false;
    QTest::newRow("bing: the keyword captcha in the query")
        << u"bing"_s << QUrl(u"https://cn.bing.com/search?q=captcha"_s)
        << QUrl(u"https://cn.bing.com/search?q=captcha"_s) << 200 << bingResults << false;
    // The status alone decides this row: the body holds a normal result.
    QTest::newRow("bing: too many requests")
        << u"bing"_s << bing << bing << 429 << bingResults << true;

    // Sogou is blocked by an antispider path. It is taken from the final address, or from the
    // requested one when the final address is empty.
    const QUrl sogou(u"https://www.sogou.com/web?query=x"_s);
    QTest::newRow("sogou: redirect to antispider")
        << u"sogou"_s << sogou
        << QUrl(u"https://www.sogou.com/antispider/?from=%2Fweb%3Fquery%3Dx"_s) << 200
        << page(u"<form></form>"_s) << true;
    QTest::newRow("sogou: no final address, antispider asked for")
        << u"sogou"_s << QUrl(u"https://www.sogou.com/antispider/?from=x"_s) << QUrl() << 200
        << page(QString()) << true;
    // The word in the query string, not the path, is not a block.
    QTest::newRow("sogou: antispider only in the query")
        << u"sogou"_s << sogou << QUrl(u"https://www.sogou.com/web?query=antispider"_s) << 200
        << page(QString()) << false;

    // 360 is blocked by a captcha host, a captcha path or a verification title. The same words
    // inside a result's text do not count.
    const QUrl so360(u"https://www.so.com/s?q=x"_s);
    QTest::newRow("so360: captcha host")
        << u"so360"_s << so360 << QUrl(u"https://qcaptcha.so.com/?ret=x"_s) << 200
        << page(QString()) << true;
    QTest::newRow("so360: captcha path")
        << u"so360"_s << so360 << QUrl(u"https://www.so.com/captcha/index"_s) << 200
        << page(QString()) << true;
    QTest::newRow("so360: title") << u"so360"_s << so360 << so360 << 200
                                  << page(QString(), u"360搜索_安全验证"_s) << true;
    QTest::newRow("so360: the words in a result")
        << u"so360"_s << so360 << so360 << 200
        << page(
               u"<li class=\"res-list\"><h3><a href=\"https://a.example/\">安全验证</a></h3></li>"_s,
               u"360搜索"_s)
        << false;

    // DuckDuckGo is blocked by its challenge-form. An empty result list is an answer, not a block.
    const QUrl duck(u"https://html.duckduckgo.com/html/"_s);
    QTest::newRow("duckduckgo: challenge form")
        << u"duckduckgo"_s << duck << duck << 200
        << page(u"<form id=\"challenge-form\" action=\"//duckduckgo.com/anomaly.js\"></form>"_s)
        << true;
    QTest::newRow("duckduckgo: no results at all")
        << u"duckduckgo"_s << duck << duck << 200
        << page(u"<div id=\"links\"><div class=\"no-results\">No results.</div></div>"_s) << false;
    // Bing's form rule is Bing's alone.
    QTest::newRow("duckduckgo: bing's challenge form")
        << u"duckduckgo"_s << duck << duck << 200 << challengeForm << false;
}

void TestSearchEngines::blocked()
{
    QFETCH(QString, engineId);
    QFETCH(QUrl, requested);
    QFETCH(QUrl, final);
    QFETCH(int, status);
    QFETCH(QByteArray, html);
    QFETCH(bool, blocked);

    // The standalone check and the flag in the full answer must agree for each row, so the two
    // paths cannot drift apart.
    QCOMPARE(IsEngineBlocked(engine(engineId), requested, final, status, html), blocked);
    QCOMPARE(
        ReadEngineAnswer(engine(engineId), requested, final, status, "text/html", html).blocked,
        blocked);
}

// The check comes before the rows: a verification page that happens to hold
// blocks like results still gives none.
void TestSearchEngines::blockedAnswer_hasNoRows()
{
    // The title holds the verification words, while the body holds a block that would otherwise be
    // read as a result.
    const QUrl so360(u"https://www.so.com/s?q=x"_s);
    const QByteArray html =
        page(u"<li class=\"res-list\"><h3><a href=\"https://a.example/\">A</a></h3></li>"_s,
             u"安全验证"_s);
    const EngineAnswer answer =
        ReadEngineAnswer(engine(u"so360"_s), so360, so360, 200, "text/html", html);
    // A blocked answer must carry no rows, even though the body would yield one.
    QVERIFY(answer.blocked);
    QVERIFY(answer.results.isEmpty());
    // The same blocks without the title are a result.
    QCOMPARE(ReadEngineAnswer(engine(u"so360"_s), so360, so360, 200, "text/html",
                              page(u"<li class=\"res-list\"><h3><a href=\"https://a.example/\">A"
                                   u"</a></h3></li>"_s))
                 .results.size(),
             1);
}

// base is empty where the engine's own address is used. method, url, body and contentType are the
// exact expected request.
void TestSearchEngines::request_data()
{
    QTest::addColumn<QString>("engineId");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QUrl>("base");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");

    // The keyword and domain are joined as "keyword site:domain". Spaces become %20, not +, and
    // the colon becomes %3A.
    QTest::newRow("bing") << u"bing"_s << u"hello world"_s << u"pan.baidu.com"_s << QUrl()
                          << QByteArray("GET")
                          << QByteArray("https://cn.bing.com/search?q=hello%20world%20site%3Apan."
                                        "baidu.com")
                          << QByteArray() << QByteArray();
    // The keyword is trimmed of surrounding whitespace, then encoded as UTF-8 percent escapes.
    QTest::newRow("sogou, Chinese, trimmed")
        << u"sogou"_s << u" \t电影\r\n"_s << u"dytt8.net"_s << QUrl() << QByteArray("GET")
        << QByteArray("https://www.sogou.com/web?query=%E7%94%B5%E5%BD%B1%20site%3Adytt8.net")
        << QByteArray() << QByteArray();
    // Nothing typed can add a parameter, end the query or turn into a space.
    QTest::newRow("so360, structure characters")
        << u"so360"_s << u"a&b=c#d+e%f/g?"_s << u"115.com"_s << QUrl() << QByteArray("GET")
        << QByteArray("https://www.so.com/s?q=a%26b%3Dc%23d%2Be%25f%2Fg%3F%20site%3A115.com")
        << QByteArray() << QByteArray();
    // For a POST the query goes in the body with a form content type, and the URL carries no query
    // string.
    QTest::newRow("duckduckgo posts a form")
        << u"duckduckgo"_s << u"x y"_s << u"hiapk.com"_s << QUrl() << QByteArray("POST")
        << QByteArray("https://html.duckduckgo.com/html/")
        << QByteArray("q=x%20y%20site%3Ahiapk.com")
        << QByteArray("application/x-www-form-urlencoded");
    // The base replaces the scheme, host and port, while the engine's /search path is kept.
    QTest::newRow("moved engine") << u"bing"_s << u"k"_s << u"115.com"_s
                                  << QUrl(u"http://127.0.0.1:8080"_s) << QByteArray("GET")
                                  << QByteArray("http://127.0.0.1:8080/search?q=k%20site%3A115.com")
                                  << QByteArray() << QByteArray();
    // An empty domain adds no " site:" part.
    QTest::newRow("no domain: the keyword alone")
        << u"sogou"_s << u"k"_s << QString() << QUrl() << QByteArray("GET")
        << QByteArray("https://www.sogou.com/web?query=k") << QByteArray() << QByteArray();
}

void TestSearchEngines::request()
{
    QFETCH(QString, engineId);
    QFETCH(QString, keyword);
    QFETCH(QString, domain);
    QFETCH(QUrl, base);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);

    // The base is passed even when empty, and an empty base falls back to the engine's own
    // address.
    const EngineRequest request = BuildEngineRequest(engine(engineId), keyword, domain, base);
    QVERIFY(request.isValid());
    QCOMPARE(request.method, method);
    QCOMPARE(request.url.toEncoded(), url);
    QCOMPARE(request.body, body);
    QCOMPARE(request.contentType, contentType);
    // The value the engine reads back is what was typed, trimmed.
    const QByteArray query =
        body.isEmpty() ? request.url.query(QUrl::FullyEncoded).toLatin1() : body;
    const QByteArray value = query.mid(query.indexOf('=') + 1);
    const QString expected =
        domain.isEmpty() ? keyword.trimmed() : keyword.trimmed() + u" site:"_s + domain;
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(value)), expected);
}

void TestSearchEngines::requestRefused_data()
{
    QTest::addColumn<QString>("engineId");
    QTest::addColumn<QString>("keyword");

    // Whitespace only is refused after trimming, the same as an empty keyword.
    QTest::newRow("blank keyword") << u"bing"_s << u" \t\r\n"_s;
    QTest::newRow("empty keyword") << u"duckduckgo"_s << QString();
    // The built-in engine builds no request here, even with a valid keyword.
    QTest::newRow("baidu takes the built-in path") << u"baidu"_s << u"k"_s;
}

void TestSearchEngines::requestRefused()
{
    QFETCH(QString, engineId);
    QFETCH(QString, keyword);

    // A domain is given, so each refusal comes from the engine or the keyword alone.
    QVERIFY(!BuildEngineRequest(engine(engineId), keyword, u"115.com"_s).isValid());
}

// The tests need no Qt application object, so none is created.
QTEST_APPLESS_MAIN(TestSearchEngines)

#include "tst_searchengines.moc"
