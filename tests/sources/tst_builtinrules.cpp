/*
 * Tests the compiled-in search catalogue and rules document. It checks the twenty source captions
 * in order, that the rules JSON reads back through ApplySources and ParseSources to exactly the
 * built-in set, that it, the README's example and a test data file all satisfy
 * docs/sources.schema.json, and how keywords are cleaned and encoded into first-page request
 * addresses. SchemaCheck walks a schema object key by key, recursing through $ref, anyOf,
 * properties and items, and tags each fault with a path such as "/0/request/page/step". Small
 * helpers read project files relative to the test data and pick the engines the request tests ask.
 */
#include "TestData.h"

#include "common/Keyword.h"
#include "engines/Engine.h"
#include "sources/SourcesFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

// ---------------------------------------------------------------------------
// A JSON Schema validator for the part of the standard that
// docs/sources.schema.json uses. A keyword it does not know is itself an
// error, so that the schema cannot say more than is checked.
class SchemaCheck
{
public:
    // The root is kept whole because every $ref is resolved against its $defs, however deep the
    // check has gone.
    explicit SchemaCheck(QJsonObject root) : m_root(std::move(root)) {}

    // Where `value` breaks the schema, one line each; empty when it fits.
    QStringList faults(const QJsonValue& value) { return check(m_root, value, u""_s); }

private:
    // Each key of the schema is judged on its own and all faults are gathered, so one value can
    // yield several lines; `at` is the path from the root, empty for the top value and "/0/name"
    // for the name of the first entry.
    QStringList check(const QJsonObject& schema, const QJsonValue& value, const QString& at)
    {
        QStringList faults;
        // Prefixes the current path, so a fault at "/0/name" reads "/0/name: longer than 24".
        const auto fault = [&](const QString& text) { faults.append(at + u": "_s + text); };
        for (auto it = schema.begin(); it != schema.end(); ++it) {
            const QString key = it.key();
            const QJsonValue rule = it.value();
            // $defs is skipped here because its definitions are only reached through $ref.
            if (key == u"$schema" || key == u"$id" || key == u"title" || key == u"description"
                || key == u"$defs") {
                continue;
            } else if (key == u"$ref") {
                // A reference is checked at the same path and its faults merged, as if the
                // definition stood inline.
                faults += check(resolve(rule.toString()), value, at);
            } else if (key == u"type") {
                if (!hasType(value, rule.toString()))
                    fault(u"not of type "_s + rule.toString());
            } else if (key == u"enum") {
                if (!rule.toArray().contains(value))
                    fault(u"not one of "_s + text(rule));
            } else if (key == u"const") {
                if (value != rule)
                    fault(u"not "_s + text(rule));
            } else if (key == u"anyOf") {
                // Every option is tried and its faults kept; they are reported only when no option
                // fits, joined with "; ", so a nested path like "/0/results/kind" appears inside
                // this one message.
                QStringList all;
                bool fits = false;
                for (const QJsonValue& option : rule.toArray()) {
                    const QStringList optionFaults = check(option.toObject(), value, at);
                    fits = fits || optionFaults.isEmpty();
                    all += optionFaults;
                }
                if (!fits)
                    fault(u"fits none of anyOf: "_s + all.join(u"; "_s));
            } else if (key == u"required") {
                for (const QJsonValue& name : rule.toArray()) {
                    // Only objects are checked for required keys; a value of another kind passes
                    // here and is left to "type".
                    if (value.isObject() && !value.toObject().contains(name.toString()))
                        fault(u"lacks "_s + name.toString());
                }
            } else if (key == u"properties") {
                const QJsonObject properties = rule.toObject();
                const QJsonObject object = value.toObject();
                for (auto p = properties.begin(); p != properties.end(); ++p) {
                    // Only keys the value actually has are descended into; missing ones are the
                    // business of "required".
                    if (value.isObject() && object.contains(p.key()))
                        faults +=
                            check(p.value().toObject(), object.value(p.key()), at + u'/' + p.key());
                }
            } else if (key == u"additionalProperties") {
                // toBool(true) makes anything but a literal false allow extra keys, and the
                // allowed names come only from "properties" in this same schema object, not from
                // ones reached through $ref or anyOf.
                if (rule.toBool(true) || !value.isObject())
                    continue;
                const QJsonObject properties = schema.value(u"properties"_s).toObject();
                for (const QString& name : value.toObject().keys()) {
                    if (!properties.contains(name))
                        fault(u"has no key "_s + name);
                }
            } else if (key == u"items") {
                // A non-array gives an empty list here, so nothing is checked; each item's index
                // is added to the path, e.g. "/0".
                const QJsonArray items = value.toArray();
                for (qsizetype i = 0; i < items.size(); ++i)
                    faults += check(rule.toObject(), items.at(i), at + u'/' + QString::number(i));
            } else if (key == u"minItems") {
                // Like the other bounds, this applies only to values of the matching kind and is
                // silent for the rest.
                if (value.isArray() && value.toArray().size() < rule.toInt())
                    fault(u"fewer items than "_s + text(rule));
            } else if (key == u"minProperties") {
                if (value.isObject() && value.toObject().size() < rule.toInt())
                    fault(u"fewer keys than "_s + text(rule));
            } else if (key == u"maxItems") {
                if (value.isArray() && value.toArray().size() > rule.toInt())
                    fault(u"more items than "_s + text(rule));
            } else if (key == u"minLength") {
                if (value.isString() && value.toString().size() < rule.toInt())
                    fault(u"shorter than "_s + text(rule));
            } else if (key == u"maxLength") {
                // In characters, as JSON Schema counts them, not UTF-16 units.
                if (value.isString() && value.toString().toUcs4().size() > rule.toInt())
                    fault(u"longer than "_s + text(rule));
            } else if (key == u"pattern") {
                // The expression is unanchored, so a match anywhere in the string passes unless
                // the schema's pattern anchors itself; a pattern that fails to compile is reported
                // even when the value is not a string.
                const QRegularExpression pattern(rule.toString());
                if (!pattern.isValid())
                    fault(u"schema pattern does not compile: "_s + rule.toString());
                else if (value.isString() && !pattern.match(value.toString()).hasMatch())
                    fault(text(value) + u" does not match "_s + rule.toString());
            } else if (key == u"minimum") {
                // Every JSON number, whole or not, counts as double here.
                if (value.isDouble() && value.toDouble() < rule.toDouble())
                    fault(u"below "_s + text(rule));
            } else if (key == u"maximum") {
                if (value.isDouble() && value.toDouble() > rule.toDouble())
                    fault(u"above "_s + text(rule));
            } else {
                fault(u"schema keyword not checked here: "_s + key);
            }
        }
        return faults;
    }

    // Any type name not listed, such as "null", returns false and so is always reported as a type
    // fault.
    static bool hasType(const QJsonValue& value, const QString& type)
    {
        if (type == u"object")
            return value.isObject();
        if (type == u"array")
            return value.isArray();
        if (type == u"string")
            return value.isString();
        if (type == u"boolean")
            return value.isBool();
        if (type == u"number")
            return value.isDouble();
        // A number is an integer when it converts to a whole value and back unchanged: 2 passes,
        // 2.5 fails.
        if (type == u"integer")
            return value.isDouble() && value.toDouble() == double(value.toInteger());
        return false;
    }

    // Renders a value for a fault message in compact JSON, so strings keep their quotes and
    // escapes.
    static QString text(const QJsonValue& value)
    {
        if (value.isArray())
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        if (value.isObject())
            return QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        // A single value as it stands in the file: "[v]" without its brackets.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Wrapping in an array lets QJsonDocument serialise a scalar; for the string abc the array
        // is ["abc"] and the slice leaves "abc" with its quotes.
        return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
    }

    // Only local "#/$defs/name" references are supported; any other form or an unknown name stops
    // the whole run through qFatal instead of becoming a fault.
    QJsonObject resolve(const QString& reference) const
    {
        static const QString prefix = u"#/$defs/"_s;
        if (!reference.startsWith(prefix))
            qFatal("reference not checked here: %s", qPrintable(reference));
        const QJsonObject definitions = m_root.value(u"$defs"_s).toObject();
        const QString name = reference.mid(prefix.size());
        if (!definitions.contains(name))
            qFatal("no definition %s", qPrintable(name));
        return definitions.value(name).toObject();
    }

    QJsonObject m_root;
};

// A file of the project beside tests/data.
QByteArray projectFile(const QString& path)
{
    // Test data lives two levels below the project root, so project files are reached by climbing
    // from it.
    return test::ReadTestData(u"../../"_s + path);
}

// Invalid JSON stops the run, so every test below can assume a parsed value.
QJsonValue parsed(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("not JSON: %s", qPrintable(error.errorString()));
    // A document that is not an array is handed on as its object.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// The example of sources.json the README gives: the indented block that
// opens with "[" after the section's heading.
QByteArray readmeExample()
{
    // A "## " heading switches the section on or off by whether it names sources.json; inside it
    // the first line exactly "    [" starts the example.
    const QList<QByteArray> lines = projectFile(u"README.md"_s).split('\n');
    QByteArray example;
    bool inSection = false;
    for (const QByteArray& line : lines) {
        // Once started, indented or blank lines are appended with four characters of indent
        // removed, and the first other line ends the example; if none is found the result is
        // empty, which schema() rejects.
        if (line.startsWith("## "))
            inSection = line.contains("sources.json");
        else if (inSection && example.isEmpty() && line == "    [")
            example = "[\n";
        else if (!example.isEmpty() && (line.startsWith("    ") || line.isEmpty()))
            example += line.mid(4) + '\n';
        else if (!example.isEmpty())
            break;
    }
    return example;
}

Engine firstEngine()
{
    // The first built-in engine is the one the tests expect site searches to go to, the Baidu
    // address checked below.
    return BuiltInEngines().first();
}

Engine magnetSite()
{
    // Engine built from the list of the first ListSearch source in the catalogue; having none
    // stops the run.
    for (const SearchSource& source : BuiltInSources()) {
        if (source.kind == SourceKind::ListSearch)
            return Engine(source.list);
    }
    qFatal("no list source");
}

} // namespace

class TestBuiltInRules : public QObject
{
    Q_OBJECT

private slots:
    void catalogue_hasTwentySourcesInGroupOrder();
    void rulesDocument_isWhatTheProgramsRead();
    void schema_data();
    void schema();
    void schema_tellsWhichFieldIsWrong_data();
    void schema_tellsWhichFieldIsWrong();

    void searchKeyword_data();
    void searchKeyword();
    void searchAddress_data();
    void searchAddress();
    void searchAddress_everySource();
    void searchAddress_blankKeywordGivesNone_data();
    void searchAddress_blankKeywordGivesNone();
};

// Position matters as well as content: index 2 must be the only list source and the only one with
// an empty domain.
void TestBuiltInRules::catalogue_hasTwentySourcesInGroupOrder()
{
    const QStringList expected = {u"百度网盘"_s, u"华为网盘"_s,   u"电影磁力下载"_s, u"电影天堂"_s,
                                  u"115网盘"_s,  u"一木禾网盘"_s, u"威盘网盘"_s,     u"金山快盘"_s,
                                  u"城通网盘"_s, u"可乐网盘"_s,   u"华军软件"_s,     u"天空软件"_s,
                                  u"非凡软件"_s, u"ZOL软件"_s,    u"电脑之家"_s,     u"驱动之家"_s,
                                  u"系统之家"_s, u"安卓网"_s,     u"机锋网"_s,       u"应用汇"_s};
    const QList<SearchSource> catalogue = BuiltInSources();
    QCOMPARE(catalogue.size(), expected.size());
    for (int i = 0; i < catalogue.size(); ++i) {
        QCOMPARE(catalogue.at(i).caption, expected.at(i));
        const bool magnet = i == 2;
        QCOMPARE(catalogue.at(i).kind == SourceKind::ListSearch, magnet);
        // Every site source must restrict the search to a real host name.
        QCOMPARE(catalogue.at(i).domain.isEmpty(), magnet);
    }
    // The list source's own list carries the same caption as the source.
    QCOMPARE(BuiltInSources().at(2).list.caption, u"电影磁力下载"_s);
    QCOMPARE(BuiltInSources().at(0).domain, u"pan.baidu.com"_s);
    QCOMPARE(BuiltInSources().at(13).domain, u"xiazai.zol.com.cn"_s);
}

// What `sarnivo-cli rules` prints is the document compiled in, and read by
// the reader of sources.json it gives exactly the built-in rules, without a
// word of complaint: pasted into sources.json, it changes nothing.
void TestBuiltInRules::rulesDocument_isWhatTheProgramsRead()
{
    // The compiled-in rules read without messages and give five engines.
    const SourceSet& builtIn = BuiltInRules();
    QCOMPARE(builtIn.messages, QStringList());
    QCOMPARE(builtIn.engines.size(), 5);
    // Two routes from the same JSON, applying onto an empty set and parsing directly, must both
    // yield the built-in sources and engines exactly.
    const SourceSet fromScratch = ApplySources(SourceSet{}, BuiltInRulesJson(), u"rules.json"_s);
    QCOMPARE(fromScratch.messages, QStringList());
    QCOMPARE(fromScratch.sources, builtIn.sources);
    QCOMPARE(fromScratch.engines, builtIn.engines);
    const SourceSet pasted = ParseSources(BuiltInRulesJson());
    QCOMPARE(pasted.messages, QStringList());
    QCOMPARE(pasted.sources, builtIn.sources);
    QCOMPARE(pasted.engines, builtIn.engines);
}

void TestBuiltInRules::schema_data()
{
    QTest::addColumn<QByteArray>("json");

    // Three documents that must pass both the reader and the schema.
    QTest::newRow("the built-in rules") << BuiltInRulesJson();
    QTest::newRow("the README's example") << readmeExample();
    QTest::newRow("a rule pasted from a magnet tool")
        << test::ReadTestData(u"sources-pasted-rule.json"_s);
}

// docs/sources.schema.json describes what the programs read.
void TestBuiltInRules::schema()
{
    QFETCH(QByteArray, json);

    QVERIFY(!json.isEmpty());
    // Reading without messages is asked first, so the reader and the schema are held to agree on
    // these inputs.
    QCOMPARE(ParseSources(json).messages, QStringList());
    SchemaCheck check(parsed(projectFile(u"docs/sources.schema.json"_s)).toObject());
    QCOMPARE(check.faults(parsed(json)), QStringList());
}

void TestBuiltInRules::schema_tellsWhichFieldIsWrong_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("where");

    // Here the fault sits inside the anyOf message, so only the path is expected, not the text
    // after it.
    QTest::newRow("a result rule of no known kind")
        << QByteArray(R"json({"kind": "engine", "id": "bing",
                      "results": {"kind": "css", "group": "li", "name": "a", "link": "a"}})json")
        << u"/0/results/kind"_s;
    QTest::newRow("a misspelt key in a block rule")
        << QByteArray(R"json({"kind": "engine", "id": "bing", "blocked": {"stauts": [429]}})json")
        << u"/0/blocked: has no key stauts"_s;
    QTest::newRow("a page step of none")
        << QByteArray(R"json({"kind": "engine", "id": "x", "url": "https://x.example",
                      "request": {"path": "/s?q={q}", "page": {"key": "p", "step": 0}},
                      "results": {"group": "//li", "name": "a", "link": "a/@href"}})json")
        << u"/0/request/page/step: below 1"_s;
    // Twenty-five ideographs against a limit of 24, counted as characters by maxLength.
    QTest::newRow("a name of 25 characters")
        << QByteArray(R"json({"name": "一二三四五六七八九十一二三四五六七八九十一二三四五",
                      "kind": "site", "domain": "a.example"})json")
        << u"/0/name: longer than 24"_s;
    // The inserted bytes are the character U+202E seen in the expected text; the name pattern must
    // reject it.
    QTest::newRow("a name that turns its text around")
        << (QByteArray(R"json({"name": "abc)json") + "\xE2\x80\xAE"
            + R"json(exe.txt", "kind": "site", "domain": "a.example"})json")
        << u"/0/name: \"abc\u202Eexe.txt\" does not match"_s;
    // One mirror over the maxItems limit of 16.
    QTest::newRow("17 mirrors") << QByteArray(
        R"json({"name": "镜像", "url": "https://x.example", "paths": "/s/{k}",
                      "xpath": {"group": "//li", "name": "a", "magnet": "a/@href"},
                      "mirrors": ["https://m1.example", "https://m2.example", "https://m3.example",
                        "https://m4.example", "https://m5.example", "https://m6.example",
                        "https://m7.example", "https://m8.example", "https://m9.example",
                        "https://m10.example", "https://m11.example", "https://m12.example",
                        "https://m13.example", "https://m14.example", "https://m15.example",
                        "https://m16.example", "https://m17.example"]})json")
                                << u"/0/mirrors: more items than 16"_s;
}

// The schema is no formality: a file that breaks it is told where.
void TestBuiltInRules::schema_tellsWhichFieldIsWrong()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, where);

    SchemaCheck check(parsed(projectFile(u"docs/sources.schema.json"_s)).toObject());
    // The entry is wrapped in an array so every path begins "/0"; `where` is matched as a
    // substring of all faults joined, so it may be a path alone or a path with its message.
    const QString faults = check.faults(parsed("[" + entry + "]")).join(u'\n');
    QVERIFY2(faults.contains(where), qPrintable(faults));
}

void TestBuiltInRules::searchKeyword_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keyword");
    QTest::newRow("plain") << u"win7"_s << u"win7"_s;
    // Rows show SearchKeyword dropping ASCII blanks, line breaks and C0 controls at both ends
    // while keeping inner spaces, DEL, the no-break space and the ideographic space.
    QTest::newRow("blanks and breaks around") << u" \t\r\n win 7 \n\t "_s << u"win 7"_s;
    QTest::newRow("control characters") << u"\x01\x1f"
                                           "abc\x7f\x1f"_s
                                        << u"abc\x7f"_s;
    // Text of only blanks gives a null string, the same as empty text.
    QTest::newRow("only blanks") << u" \t \r\n"_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("ideographic space stays") << u"\u3000电影\u3000"_s << u"\u3000电影\u3000"_s;
    QTest::newRow("no-break space stays") << u"\u00a0x\u00a0"_s << u"\u00a0x\u00a0"_s;
}

void TestBuiltInRules::searchKeyword()
{
    QFETCH(QString, text);
    QFETCH(QString, keyword);
    QCOMPARE(SearchKeyword(text), keyword);
}

void TestBuiltInRules::searchAddress_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QByteArray>("encoded"); // the keyword as the address carries it

    // UTF-8, every byte outside A-Z a-z 0-9 - . _ ~ percent-encoded.
    QTest::newRow("number sign") << u"C#"_s << "C%23"_ba;
    QTest::newRow("ampersand") << u"AT&T"_s << "AT%26T"_ba;
    QTest::newRow("percent") << u"100%"_s << "100%25"_ba;
    QTest::newRow("slash") << u"a/b"_s << "a%2Fb"_ba;
    QTest::newRow("plus and space") << u"c++ 入门"_s << "c%2B%2B%20%E5%85%A5%E9%97%A8"_ba;
    QTest::newRow("question mark and equals") << u"a?b=c"_s << "a%3Fb%3Dc"_ba;
    QTest::newRow("chinese") << u"电影 下载"_s << "%E7%94%B5%E5%BD%B1%20%E4%B8%8B%E8%BD%BD"_ba;
    QTest::newRow("ideographic space") << u"\u3000x"_s << "%E3%80%80x"_ba;
    // Dots are unreserved and stay as they are, even though ".." would be a dot-segment in a path.
    QTest::newRow("dot and dot") << u".."_s << ".."_ba;
    QTest::newRow("emoji") << u"\U0001F600"_s << "%F0%9F%98%80"_ba;
    QTest::newRow("quotes and brackets")
        << u"\"<x>\" [y] {z}"_s << "%22%3Cx%3E%22%20%5By%5D%20%7Bz%7D"_ba;
    // The keyword is cleaned before it is encoded.
    QTest::newRow("trimmed") << u" \t win7\r\n"_s << "win7"_ba;
}

// The first page of each search asks what it always asked; Baidu now over
// https.
void TestBuiltInRules::searchAddress()
{
    QFETCH(QString, keyword);
    QFETCH(QByteArray, encoded);

    // Site search: the engine's fixed parameters around the word, which
    // read as a form value is the keyword and its site restriction.
    const SearchSource site{u"115网盘"_s, SourceKind::SiteSearch, u"115.com"_s};
    // A SiteSearch source goes to the first engine, which puts the keyword and its site
    // restriction into the query.
    const PageRequest siteRequest = firstEngine().request({site, keyword});
    const QUrl siteUrl = siteRequest.url;
    QCOMPARE(siteRequest.method, "GET"_ba);
    QVERIFY2(siteUrl.isValid(), qPrintable(siteUrl.errorString()));
    // The restriction follows the encoded word with "+" as the space and a bare colon, then the
    // engine's fixed parameters.
    QCOMPARE(siteUrl.toEncoded(QUrl::FullyEncoded),
             "https://www.baidu.com/s?word=" + encoded + "+site:115.com&rn=100&lm=0&ct=0");
    const auto items = QUrlQuery(siteUrl).queryItems(QUrl::FullyEncoded);
    // Four items prove that an encoded "&" or "=" in the keyword did not split the query.
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0).first, u"word"_s);
    QString word = items.at(0).second;
    // In a form value "+" means space; a "+" the user typed was sent as %2B, so turning "+" into
    // spaces and decoding gives back the cleaned keyword and " site:115.com".
    word.replace(QLatin1Char('+'), QLatin1Char(' '));
    QCOMPARE(QUrl::fromPercentEncoding(word.toLatin1()),
             SearchKeyword(keyword) + u" site:115.com"_s);
    QVERIFY(!siteUrl.hasFragment());

    // Magnet search: the keyword is exactly one path segment.
    const SearchSource magnet = BuiltInSources().at(2);
    // The list source is asked through its own engine, and the keyword must land in the path,
    // never in a query.
    const QUrl magnetUrl = magnetSite().request({magnet, keyword}).url;
    QVERIFY2(magnetUrl.isValid(), qPrintable(magnetUrl.errorString()));
    QCOMPARE(magnetUrl.toEncoded(QUrl::FullyEncoded),
             "http://www.cilimao.info/list/" + encoded + "/1");
    QVERIFY(!magnetUrl.hasQuery());
    QVERIFY(!magnetUrl.hasFragment());
    // "/list/<word>/1" splits into an empty first part, "list", the word and "1"; a slash in the
    // keyword, sent as %2F, keeps the count at four.
    const QStringList segments = magnetUrl.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    QCOMPARE(segments.size(), 4);
    QCOMPARE(QUrl::fromPercentEncoding(segments.at(2).toLatin1()), SearchKeyword(keyword));
}

void TestBuiltInRules::searchAddress_everySource()
{
    // Each site source restricts the search to its own domain.
    for (const SearchSource& source : BuiltInSources()) {
        // Each source is asked the way the catalogue directs: list sources through their own list,
        // site sources through the first engine.
        const QByteArray address =
            (source.kind == SourceKind::ListSearch ? Engine(source.list) : firstEngine())
                .request({source, u"win7"_s})
                .url.toEncoded();
        if (source.kind == SourceKind::ListSearch)
            QCOMPARE(address, "http://www.cilimao.info/list/win7/1"_ba);
        else
            QCOMPARE(address, "https://www.baidu.com/s?word=win7+site:" + source.domain.toLatin1()
                                  + "&rn=100&lm=0&ct=0");
    }
    // A source without a domain leaves the bare restriction, as it always has.
    const SearchSource bare{u"x"_s, SourceKind::SiteSearch, QString()};
    QCOMPARE(firstEngine().request({bare, u"a"_s}).url.toEncoded(),
             "https://www.baidu.com/s?word=a+site:&rn=100&lm=0&ct=0"_ba);
}

void TestBuiltInRules::searchAddress_blankKeywordGivesNone_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::newRow("empty") << QString();
    QTest::newRow("controls and spaces") << u" \t\r\n\x01 "_s;
}

// A keyword that cleans to nothing gives an empty address from every source and from every
// built-in engine, so no request is built.
void TestBuiltInRules::searchAddress_blankKeywordGivesNone()
{
    QFETCH(QString, keyword);
    for (const SearchSource& source : BuiltInSources()) {
        const Engine asked =
            source.kind == SourceKind::ListSearch ? Engine(source.list) : firstEngine();
        QVERIFY(asked.request({source, keyword}).url.isEmpty());
    }
    for (const Engine& engine : BuiltInEngines())
        QVERIFY(engine.request({BuiltInSources().first(), keyword}).url.isEmpty());
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestBuiltInRules)
#include "tst_builtinrules.moc"
