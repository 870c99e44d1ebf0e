/*
 * Tests how the sources file becomes a SourceSet. The built-in sources and engines come first in a
 * fixed order. File entries either mend a built-in in place or are appended after the built-ins in
 * file order. Each entry that is dropped or trimmed leaves a message saying where it stood.
 * ParseSources reads bytes and LoadSources reads a path: files drives LoadSources on temporary
 * files and directories, and the other tests call ParseSources on inline JSON.
 */
#include "TestData.h"

#include "engines/EngineSettings.h"
#include "engines/SearchRequest.h"
#include "sources/SourcesFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

// Lets SourceKind serve as a data column.
Q_DECLARE_METATYPE(sarnivo::SourceKind)

// Declared before the JSON texts below: moc misreads "//" inside raw strings
// that span lines.
class TestSourcesFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pastedRule();
    void pathOfPaths_data();
    void pathOfPaths();
    void replaceBuiltIn_data();
    void replaceBuiltIn();
    void addedSources_afterBuiltIns_inFileOrder();

    void badEntries_data();
    void badEntries();
    void mirrors_firstSixteenEachOnce();
    void addedEntries_capped();
    void repeatedMendsOfABuiltIn_countTowardTheCap();
    void notJson_saysWhere();

    void files_data();
    void files();

private:
    // A temporary directory kept for the whole run. initTestCase checks that it was made, and
    // pastedRule writes its sources file there.
    QTemporaryDir m_dir;
};

namespace {

// One entry every file in the table holds, so that a bad neighbour is seen
// not to take it down.
const QByteArray kGoodEntry =
    R"json({"name": "好站", "url": "https://good.example.com", "paths": {"preset": "/s/{k}"},
        "xpath": {"group": "//li", "name": "./a", "magnet": "./a/@href"}})json";

// Captions in set order, so comparing two of these lists checks membership and order at once.
QStringList captionsOf(const QList<SearchSource>& sources)
{
    QStringList captions;
    for (const SearchSource& source : sources)
        captions.append(source.caption);
    return captions;
}

QStringList builtInCaptions()
{
    return captionsOf(BuiltInSources());
}

} // namespace

void TestSourcesFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// A rule as users share them, pasted in with keys the program has no use for.
void TestSourcesFile::pastedRule()
{
    const QString path = m_dir.filePath(SourcesFileName());
    QVERIFY(test::WriteFileBytes(path, test::ReadTestData("sources-pasted-rule.json")));
    const SourceSet set = LoadSources(path);
    QCOMPARE(set.messages, QStringList());
    // One source is added, and the built-ins stay first and unchanged.
    QCOMPARE(set.sources.size(), BuiltInSources().size() + 1);
    QCOMPARE(set.sources.first(BuiltInSources().size()), BuiltInSources());

    const SearchSource& added = set.sources.last();
    QCOMPARE(added.caption, u"卡片磁力"_s);
    QCOMPARE(added.kind, SourceKind::ListSearch);
    QCOMPARE(added.list.baseAddress, QUrl(u"https://cards.example.com"_s));
    QCOMPARE(added.list.request.path, u"/search?q={k}&p={p}"_s);
    QCOMPARE(added.list.results.xpath.group, u"//div[@class=\"card mb-4\"]"_s);
    QCOMPARE(added.list.results.xpath.title, u"./div[1]/div[1]/a"_s);
    QCOMPARE(added.list.results.xpath.link, u"./div[1]/div[2]/div/button[1]/@data-src"_s);
    QCOMPARE(added.list.results.xpath.size, u"./div[2]/div/div[1]/small[2]/span"_s);
    QCOMPARE(added.list.results.xpath.date, u"./div[2]/div/div[1]/small[1]/span"_s);
    // A list source with no mirrors is searched only at its url, without a path.
    QCOMPARE(SourceAddresses(added), QStringList{u"https://cards.example.com"_s});
    // find points into the set itself, at the very element just read.
    QCOMPARE(set.find(u"卡片磁力"_s), &added);
}

void TestSourcesFile::pathOfPaths_data()
{
    QTest::addColumn<QByteArray>("paths");
    QTest::addColumn<QString>("pathTemplate");

    // A preset key wins even when it is not written first.
    QTest::newRow("preset, wherever it stands")
        << QByteArray(R"json({"time": "/t/{k}", "preset": "/p/{k}"})json") << u"/p/{k}"_s;
    // Written order, not the alphabetical one Qt keeps objects in.
    QTest::newRow("no preset: the first written")
        << QByteArray(R"json({"time": "/t/{k}/{p}", "hot": "/h/{k}", "a\u0062c": "/abc/{k}"})json")
        << u"/t/{k}/{p}"_s;
    // The first key holds an escaped quote, so its text must be read past the escape to find the
    // first written entry.
    QTest::newRow("no preset, escaped first key")
        << QByteArray("{\"z\\\"q\": \"/z/{k}\", \"a\": \"/a/{k}\"}") << u"/z/{k}"_s;
    // An object value and an empty string are passed over.
    QTest::newRow("no preset: the first that is a path")
        << QByteArray(R"json({"z": {"x": 1}, "y": "", "b": "/b/{k}", "a": "/a/{k}"})json")
        << u"/b/{k}"_s;
    // In a list, the first text that is not empty is used.
    QTest::newRow("a list") << QByteArray(R"json(["", "/l/{k}", "/m/{k}"])json") << u"/l/{k}"_s;
    // A single string is used with its surrounding blanks trimmed.
    QTest::newRow("one text") << QByteArray(R"json(" /one/{k} ")json") << u"/one/{k}"_s;
}

void TestSourcesFile::pathOfPaths()
{
    QFETCH(QByteArray, paths);
    QFETCH(QString, pathTemplate);

    // An earlier entry with its own nested objects and its own paths, so the
    // walk over the text must keep entries and depths apart.
    const QByteArray json =
        R"json({"comment": {"paths": {"x": "/no/{k}"}}, "sources": [
        {"name": "前", "url": "https://a.example", "paths": {"b": ["/b/{k}"], "a": "/a/{k}"},
         "xpath": {"group": "//li", "name": "a", "link": "a/@href"}},
        {"name": "测", "url": "https://x.example", "paths": )json"
        + paths + R"json(, "xpath": {"group": "//li", "name": "a", "link": "a/@href"}}]})json";
    const SourceSet set = ParseSources(json);
    QCOMPARE(set.messages, QStringList());
    QCOMPARE(set.find(u"测"_s)->list.request.path, pathTemplate);
}

void TestSourcesFile::replaceBuiltIn_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<SourceKind>("type");
    QTest::addColumn<QStringList>("addresses");

    // Mending a built-in site lower-cases the domain, as the expected address shows.
    QTest::newRow("site moved to another domain")
        << QByteArray(
               R"json({"name": "电影天堂", "kind": "site", "domain": "DYTT.example.net"})json")
        << u"电影天堂"_s << SourceKind::SiteSearch << QStringList{u"dytt.example.net"_s};
    // A built-in source becomes a list source, with url then mirror as its addresses.
    QTest::newRow("magnet source read from a list site")
        << QByteArray(R"json({"name": "电影磁力下载", "url": "https://bt.example.com",
                          "mirrors": ["https://bt2.example.com"],
                          "paths": {"preset": "/list/{k}/{p}"},
                          "xpath": {"group": "//li", "name": "./a", "magnet": "./a/@href"}})json")
        << u"电影磁力下载"_s << SourceKind::ListSearch
        << QStringList{u"https://bt.example.com"_s, u"https://bt2.example.com"_s};
}

// The source keeps its place in the group; nothing else changes.
void TestSourcesFile::replaceBuiltIn()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, caption);
    QFETCH(SourceKind, type);
    QFETCH(QStringList, addresses);

    // The good entry comes first and the mending one second, so only the good one adds a caption.
    const SourceSet set = ParseSources('[' + kGoodEntry + ',' + entry + ']');
    QCOMPARE(set.messages, QStringList());
    QCOMPARE(captionsOf(set.sources), builtInCaptions() << u"好站"_s);

    const qsizetype index = builtInCaptions().indexOf(caption);
    const SearchSource& replaced = set.sources.at(index);
    QCOMPARE(replaced.kind, type);
    QCOMPARE(SourceAddresses(replaced), addresses);
    // Every other built-in still equals its default.
    for (qsizetype i = 0; i < BuiltInSources().size(); ++i) {
        if (i != index)
            QCOMPARE(set.sources.at(i), BuiltInSources().at(i));
    }

    // A moved site is searched at its new domain by the engine search.
    if (type == SourceKind::SiteSearch) {
        // Page 1 through the first built-in engine must carry a site: term with the lower-cased
        // domain.
        const QUrl address =
            BuiltInEngines().first().request(SearchRequest{replaced, u"x"_s, 1}).url;
        QVERIFY2(address.toString().contains(u"site:dytt.example.net"_s),
                 qPrintable(address.toString()));
    }
}

void TestSourcesFile::addedSources_afterBuiltIns_inFileOrder()
{
    // An entry with a domain but neither kind nor url loads as a site search, as the third entry
    // shows.
    const SourceSet set = ParseSources(R"json({"sources": [
        {"name": "新站", "kind": "site", "domain": "files.example.org"},
        )json" + kGoodEntry + R"json(,
        {"name": "网盘二", "domain": "pan2.example.org"}
    ]})json");
    QCOMPARE(set.messages, QStringList());
    QCOMPARE(captionsOf(set.sources), builtInCaptions() << u"新站"_s << u"好站"_s << u"网盘二"_s);

    const SearchSource* site = set.find(u"新站"_s);
    QCOMPARE(site->kind, SourceKind::SiteSearch);
    QCOMPARE(site->domain, u"files.example.org"_s);
    QCOMPARE(set.find(u"网盘二"_s)->kind, SourceKind::SiteSearch);
}

void TestSourcesFile::badEntries_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("message");

    const auto list = [](const char* xpath) {
        return R"json({"name": "坏", "url": "https://bad.example", "paths": {"preset": "/s/{k}"},
                   "xpath": )json"
               + QByteArray(xpath) + '}';
    };
    // The bad entry stands second, after the good one.
    const QString at = u"sources.json 第 2 项（名称 \"坏\"）："_s;
    // Messages for an entry with a usable name begin with its position and its name, as in at.
    // Entries without one give only the position.
    QTest::newRow("not an object")
        << QByteArray(R"json("坏")json") << u"sources.json 第 2 项：不是对象"_s;
    QTest::newRow("no name") << QByteArray(R"json({"url": "https://x.example"})json")
                             << u"sources.json 第 2 项：缺少 name"_s;
    // A name made only of blanks counts as missing.
    QTest::newRow("blank name") << QByteArray(R"json({"name": "  ", "kind": "site"})json")
                                << u"sources.json 第 2 项：缺少 name"_s;
    // A control character in the name is reported by its code point.
    QTest::newRow("line break in name")
        << QByteArray(R"json({"name": "a\nb", "kind": "site", "domain": "a.example"})json")
        << u"sources.json 第 2 项：name 含有控制字符 U+000A"_s;
    // U+202E turns the text after it around: "abc" then "txt.exe" read backwards.
    QTest::newRow("right-to-left override in name")
        << QByteArray(
               R"json({"name": "abc\u202Eexe.txt", "kind": "site", "domain": "a.example"})json")
        << u"sources.json 第 2 项：name 含有格式字符 U+202E"_s;
    // The escaped surrogate pair stands for one character past U+FFFF, and it is reported as one
    // code point rather than two halves.
    QTest::newRow("a format character past the first plane in name")
        << QByteArray(
               R"json({"name": "a\uDB40\uDC01b", "kind": "site", "domain": "a.example"})json")
        << u"sources.json 第 2 项：name 含有格式字符 U+E0001"_s;
    // Twenty-five characters, one over the limit. The prefix still quotes the whole name.
    QTest::newRow("name longer than 24 characters")
        << QByteArray(
               R"json({"name": "一二三四五六七八九十一二三四五六七八九十一二三四五", "kind": "site",
                          "domain": "a.example"})json")
        << u"sources.json 第 2 项（名称 \"一二三四五六七八九十一二三四五六七八九十一二三四五\"）："
           u"name \"一二三四五六七八九十一二三四五六七八九十一二三四五\" 超过 24 个字符"_s;
    // Engine entries are named in the prefix by their id, not their caption.
    QTest::newRow("engine caption with a format character")
        << QByteArray(R"json({"kind": "engine", "id": "bing", "caption": "必\u200F应"})json")
        << u"sources.json 第 2 项（搜索引擎 \"bing\"）：caption 含有格式字符 U+200F"_s;
    // Twenty-five letters, one over the same limit for ids.
    QTest::newRow("engine id longer than 24 characters")
        << QByteArray(R"json({"kind": "engine", "id": "abcdefghijklmnopqrstuvwxy"})json")
        << u"sources.json 第 2 项（搜索引擎 \"abcdefghijklmnopqrstuvwxy\"）："
           u"id \"abcdefghijklmnopqrstuvwxy\" 超过 24 个字符"_s;
    // What the file says is quoted with its unseen characters written out.
    QTest::newRow("terminal escapes in a url")
        << QByteArray(
               R"json({"name": "坏", "url": "ftp://x\u001B]0;t\u0007\u001B[2J\u009B", "paths": ["/s/{k}"]})json")
        << at + u"url \"ftp://x\\u001B]0;t\\u0007\\u001B[2J\\u009B\" 不是 http 或 https 地址"_s;
    QTest::newRow("a long url is shown in part")
        << "{\"name\": \"坏\", \"url\": \"ftp://" + QByteArray(200, 'x')
               + "\", \"paths\": [\"/s/{k}\"]}"
        << at + u"url \"ftp://"_s + QString(94, u'x') + u"…\" 不是 http 或 https 地址"_s;
    QTest::newRow("no url") << QByteArray(R"json({"name": "坏", "paths": ["/s/{k}"]})json")
                            << at + u"缺少 url"_s;
    QTest::newRow("url not http") << QByteArray(
        R"json({"name": "坏", "url": "ftp://bad.example", "paths": ["/s/{k}"]})json")
                                  << at + u"url \"ftp://bad.example\" 不是 http 或 https 地址"_s;
    // A query in the url is refused with the same message as a wrong scheme.
    QTest::newRow("url with a query")
        << QByteArray(
               R"json({"name": "坏", "url": "https://bad.example/?q=1", "paths": ["/{k}"]})json")
        << at + u"url \"https://bad.example/?q=1\" 不是 http 或 https 地址"_s;
    QTest::newRow("no paths") << QByteArray(
        R"json({"name": "坏", "url": "https://bad.example"})json")
                              << at + u"缺少 paths"_s;
    QTest::newRow("empty paths") << QByteArray(
        R"json({"name": "坏", "url": "https://bad.example", "paths": {}})json")
                                 << at + u"paths 中没有搜索路径"_s;
    QTest::newRow("path without keyword")
        << QByteArray(R"json({"name": "坏", "url": "https://bad.example", "paths": ["/s/%s"]})json")
        << at + u"搜索路径 \"/s/%s\" 不含关键词位置 {k}"_s;
    QTest::newRow("no xpath") << QByteArray(
        R"json({"name": "坏", "url": "https://bad.example", "paths": ["/s/{k}"]})json")
                              << at + u"缺少 xpath"_s;
    QTest::newRow("no group") << list(R"json({"name": "a", "magnet": "a/@href"})json")
                              << at + u"缺少 xpath.group"_s;
    QTest::newRow("no title") << list(R"json({"group": "//li", "magnet": "a/@href"})json")
                              << at + u"缺少 xpath.name"_s;
    // A row needs magnet or link; size alone does not give an address.
    QTest::newRow("no address") << list(R"json({"group": "//li", "name": "a", "size": "b"})json")
                                << at + u"缺少 xpath.magnet 或 xpath.link"_s;
    QTest::newRow("group does not compile")
        << list(R"json({"group": "//div[@id=1", "name": "a", "magnet": "a/@href"})json")
        << at + u"xpath.group \"//div[@id=1\" 不是有效的 XPath"_s;
    QTest::newRow("link does not compile")
        << list(R"json({"group": "//li", "name": "a", "link": "a/@@href"})json")
        << at + u"xpath.link \"a/@@href\" 不是有效的 XPath"_s;
    QTest::newRow("date does not compile")
        << list(R"json({"group": "//li", "name": "a", "magnet": "a/@href", "date": "span)"})json")
        << at + u"xpath.date \"span)\" 不是有效的 XPath"_s;
    QTest::newRow("site without domain")
        << QByteArray(R"json({"name": "坏", "kind": "site"})json") << at + u"缺少 domain"_s;
    // A domain holding & and = is refused because it is placed into an engine's query.
    QTest::newRow("domain that would change the engine's query")
        << QByteArray(R"json({"name": "坏", "kind": "site", "domain": "a.example&rn=1"})json")
        << at + u"domain \"a.example&rn=1\" 不是有效的域名"_s;
    QTest::newRow("unknown kind")
        << QByteArray(R"json({"name": "坏", "kind": "torrent", "url": "https://bad.example"})json")
        << at + u"kind \"torrent\" 未知（可写 \"site\"、\"list\" 或 \"engine\"，或不写 kind 而给出 url）"_s;
    // A later entry reusing a name is skipped, and the message gives the position of the earlier
    // entry.
    QTest::newRow("same name as an earlier entry")
        << QByteArray(R"json({"name": "好站", "kind": "site", "domain": "dup.example"})json")
        << u"sources.json 第 2 项（名称 \"好站\"）：与第 1 项同名，已跳过"_s;
}

// The bad entry is left out and named; the built-in sources and the good
// entry load as if it were not there.
void TestSourcesFile::badEntries()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, message);

    const SourceSet set = ParseSources("[\n" + kGoodEntry + ",\n" + entry + "\n]");
    QCOMPARE(set.messages, QStringList{message});
    // The sources equal those of a file that holds only the good entry.
    QCOMPARE(set.sources, ParseSources('[' + kGoodEntry + ']').sources);
    QCOMPARE(set.find(u"好站"_s)->list.baseAddress, QUrl(u"https://good.example.com"_s));
}

// A list source is tried at its first 16 mirrors, each address once; the
// rest of a long list is skipped and said.
void TestSourcesFile::mirrors_firstSixteenEachOnce()
{
    // The url itself, m1 with and without a slash, then m2 to m20: 22 written addresses in all.
    QStringList mirrors{u"https://good.example.com"_s, u"https://m1.example/"_s,
                        u"https://m1.example"_s};
    for (int i = 2; i <= 20; ++i)
        mirrors << u"https://m"_s + QString::number(i) + u".example"_s;
    QByteArray list;
    for (const QString& mirror : mirrors)
        list += (list.isEmpty() ? "\"" : ",\"") + mirror.toUtf8() + '"';
    const SourceSet set = ParseSources(R"json([{"name": "镜像", "url": "https://good.example.com",
        "paths": "/s/{k}", "xpath": {"group": "//li", "name": "a", "magnet": "a/@href"},
        "mirrors": [)json" + list + "]}]");
    // The cap counts written addresses, duplicates included: 22 written, 16 used, 6 skipped.
    QCOMPARE(set.messages,
             QStringList{u"sources.json 第 1 项（名称 \"镜像\"）：mirrors 有 22 个地址，只用前 16 "
                         u"个，其余 6 个已跳过"_s});
    // The first 16 written: the url itself again, m1 twice, then m2 to m14.
    QStringList expected{u"https://good.example.com"_s, u"https://m1.example"_s};
    for (int i = 2; i <= 14; ++i)
        expected << u"https://m"_s + QString::number(i) + u".example"_s;
    // Duplicates are dropped after the cut, so the 16 written become 15 addresses: the url once,
    // m1 once, and m2 to m14.
    QCOMPARE(SourceAddresses(*set.find(u"镜像"_s)), expected);
}

// Entries that add a source or an engine are read up to 500, whatever the
// file holds; those that mend a built-in one are read wherever they stand.
void TestSourcesFile::addedEntries_capped()
{
    QByteArray json = "[";
    // 503 added sites, and after the 500th one extra broken entry.
    for (int i = 1; i <= kMaxAddedEntries + 3; ++i) {
        json += "{\"name\": \"站" + QByteArray::number(i)
                + "\", \"kind\": \"site\", \"domain\": \"s" + QByteArray::number(i)
                + ".example\"},";
        if (i == kMaxAddedEntries) // a broken one past the limit, counted, not read
            json += "{\"name\": \"\\u202E\"},";
    }
    // One entry mends a built-in source and one mends a built-in engine's caption. The last would
    // add a new engine, so it falls past the cap as well.
    json += R"json({"name": "电影天堂", "kind": "site", "domain": "moved.example"},
                  {"kind": "engine", "id": "sogou", "caption": "搜狗二"},
                  {"kind": "engine", "id": "more", "caption": "更多", "url": "https://more.example",
                   "request": {"path": "/s?q={q}"},
                   "results": {"group": "//li", "name": "a", "link": "a/@href"}}])json";
    const SourceSet set = ParseSources(json);
    // Five are skipped: sites 501 to 503, the broken entry and the new engine. The broken entry
    // gives no message of its own.
    QCOMPARE(set.messages,
             QStringList{u"sources.json 新增的来源和搜索引擎最多读取 500 项，其余 5 项已跳过"_s});
    QCOMPARE(set.sources.size(), BuiltInSources().size() + kMaxAddedEntries);
    QCOMPARE(set.sources.last().caption, u"站500"_s);
    QCOMPARE(set.find(u"电影天堂"_s)->domain, u"moved.example"_s);
    QCOMPARE(set.engines.size(), BuiltInEngines().size());
    QCOMPARE(FindEngine(set.engines, u"sogou"_s).caption(), u"搜狗二"_s);
}

// Only the first entry of a built-in id is read whatever it holds: later
// ones, broken or not, are read up to the cap with the added ones.
void TestSourcesFile::repeatedMendsOfABuiltIn_countTowardTheCap()
{
    // 503 copies of one mend of a built-in engine, each with a results value that is not an
    // object.
    QByteArrayList entries(kMaxAddedEntries + 3,
                           R"json({"kind": "engine", "id": "bing", "results": 1})json");
    const SourceSet set = ParseSources("[" + entries.join(",") + "]");
    // One message for the first copy, read as the mend, then one for each of the 500 copies read
    // up to the cap, then one for the 2 past it.
    QCOMPARE(set.messages.size(), 1 + kMaxAddedEntries + 1);
    QCOMPARE(set.messages.last(),
             u"sources.json 新增的来源和搜索引擎最多读取 500 项，其余 2 项已跳过"_s);
    QCOMPARE(set.engines.size(), BuiltInEngines().size());
}

void TestSourcesFile::notJson_saysWhere()
{
    // The trailing comma makes the file invalid JSON.
    const QByteArray bad = "{\"name\": \"x\",}";
    const QByteArray json = "[\n" + kGoodEntry + ",\n" + bad + "\n]";
    const SourceSet set = ParseSources(json);
    // One bad entry drops the whole file, so even the good entry is not loaded.
    QCOMPARE(set.sources, BuiltInSources());
    QCOMPARE(set.messages.size(), 1);
    const QString& message = set.messages.first();
    QVERIFY2(message.startsWith(u"sources.json 不是有效的 JSON："_s), qPrintable(message));
    // The bad entry's line is one more than the line breaks before it, counting the one inside
    // kGoodEntry. The message must end with that number.
    const qsizetype badLine = json.left(json.indexOf(bad)).count('\n') + 1;
    QVERIFY2(message.endsWith(u" (第 "_s + QString::number(badLine) + u" 行)"_s),
             qPrintable(message));
}

void TestSourcesFile::files_data()
{
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QByteArray>("bytes"); // null: no such file
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("messages");

    // No file gives only the built-ins, no message, and no file is created.
    QTest::newRow("missing: no error") << false << QByteArray() << QStringList() << QStringList();
    // A directory with the file's name is refused with a message.
    QTest::newRow("a directory") << true << QByteArray() << QStringList()
                                 << QStringList{u"sources.json 不是普通文件，未读取"_s};
    // A UTF-8 byte order mark before the JSON is accepted.
    QTest::newRow("byte order mark")
        << false << "\xEF\xBB\xBF[" + kGoodEntry + ']' << QStringList{u"好站"_s} << QStringList();
    // Empty bytes are still written as a file, unlike the null array that means no file.
    QTest::newRow("empty file") << false << QByteArray("") << QStringList()
                                << QStringList{u"sources.json 不是有效的 JSON："_s};
    QTest::newRow("object without sources")
        << false << QByteArray(R"json({"rules": []})json") << QStringList()
        << QStringList{u"sources.json 应是来源的数组，或带 sources 数组的对象"_s};
    // Each mirror that is not an http or https address is dropped with its own message, and the
    // number 7 is quoted as empty text. The entry itself still loads.
    QTest::newRow("bad mirror: the rest of the entry loads")
        << false << QByteArray(R"json([{"name": "镜像", "url": "https://a.example",
                           "mirrors": ["https://b.example", "b.example", 7],
                           "paths": ["/s/{k}"],
                           "xpath": {"group": "//li", "name": "a", "link": "a/@href"}}])json")
        << QStringList{u"镜像"_s}
        << QStringList{u"sources.json 第 1 项（名称 \"镜像\"）：mirrors 中的 \"b.example\" "
                       "不是 http 或 https 地址，已忽略"_s,
                       u"sources.json 第 1 项（名称 \"镜像\"）：mirrors 中的 \"\" "
                       "不是 http 或 https 地址，已忽略"_s};
    // The good entry padded with SourcesFileLimit blanks goes over the limit, so none of it is
    // read.
    QTest::newRow("too big") << false
                             << '[' + kGoodEntry + ',' + QByteArray(SourcesFileLimit(), ' ') + ']'
                             << QStringList() << QStringList{u"sources.json 大于 4 MiB，未读取"_s};
}

// What LoadSources makes of the file in the working directory.
void TestSourcesFile::files()
{
    QFETCH(bool, directory);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, added);
    QFETCH(QStringList, messages);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(SourcesFileName());
    if (directory)
        QVERIFY(QDir(dir.path()).mkdir(SourcesFileName()));
    else if (!bytes.isNull())
        QVERIFY(test::WriteFileBytes(path, bytes));

    const SourceSet set = LoadSources(path);
    QCOMPARE(captionsOf(set.sources), builtInCaptions() + added);
    QCOMPARE(set.messages.size(), messages.size());
    // Messages are compared by prefix, because the JSON ones go on with parser detail.
    for (qsizetype i = 0; i < messages.size(); ++i)
        QVERIFY2(set.messages.at(i).startsWith(messages.at(i)), qPrintable(set.messages.at(i)));
    // A file that was read keeps its bytes, and where there was no file none is created.
    if (!bytes.isNull())
        QCOMPARE(test::ReadFileBytes(path), bytes); // read, never written
    else if (!directory)
        QVERIFY(!QFileInfo::exists(path));
}

QTEST_GUILESS_MAIN(TestSourcesFile)
#include "tst_sourcesfile.moc"
