/*
 * Runs RegexMatchTexts and RegexMatches on both engines, the JIT and the interpreter, and requires
 * the same result from each. The rows check that matches come in order with no overlaps and no
 * empty matches, that offsets count UTF-8 bytes, that lone surrogates read as U+FFFD, and that bad
 * patterns throw with a UTF-16 offset. They also pin known counts on captured pages, require every
 * match on a 16 MiB page, and expect lists to end early rather than run unbounded on hostile
 * pages. initTestCase switches LC_CTYPE to a Latin-1 locale when one can be built, so every test
 * also shows that character classes keep to the "C" locale.
 */
#include "extract/RegexMatches.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cctype>
#include <clocale>
#include <utility>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

// The four patterns the parsers use: a lazy title group from data-tools to the first url, the
// engine's redirect links, and a magnet site's titles and links.
const QString kTitlePattern = u"data-tools(.*?)url"_s;
// The class [-0-9a-zA-z] runs from capital A to small z, so it also takes the six ASCII characters
// between Z and a; one matches row relies on this.
const QString kLinkPattern = u"href=\"http:\\/\\/www\\.baidu\\.com\\/link\\?url=[-0-9a-zA-z]+"_s;
const QString kMagnetTitlePattern = u"<a class=\"title\"(.*?)</a>"_s;
const QString kMagnetLinkPattern = u"magnet:\\?xt=urn:bt(?:ih|mh):\\w+"_s;

// kNoFlags is empty; the title patterns run with DotAll and the link patterns with Caseless
// throughout.
const RegexOptions kNoFlags;
const RegexOptions kDotAll{RegexOption::DotAll};
const RegexOptions kCaseless{RegexOption::Caseless};

// Each pair gives an engine and the label put into row names, so each row added through the helper
// below appears twice, tagged [jit] and [interpreter].
const std::pair<RegexEngine, const char*> kEngines[] = {
    {RegexEngine::JitWhenAvailable, "jit"},
    {RegexEngine::InterpreterOnly, "interpreter"},
};

// The interpreter is what runs where no JIT code can be made, so every case
// runs on both and both must give the same list.
template <typename... Values>
void addRowOnBothEngines(const char* name, const Values&... values)
{
    // The fold streams the engine first and then each value in order, so the engine column must be
    // the first column of every table filled through this helper.
    for (const auto& [engine, label] : kEngines)
        ((QTest::addRow("%s [%s]", name, label) << engine) << ... << values);
}

// Three ordinary titles, then `openings` title starts that no "url" closes,
// one every `spacing` bytes, then `tail`. Each unclosed start sends the engine
// through the whole rest of the page, so the work grows with the square of
// the page unless something bounds it.
std::pair<QString, QStringList> pageWithUnclosedTitles(int openings, int spacing,
                                                       const QString& tail)
{
    const QStringList titles = {
        u"data-tools='{\"title\":\"电影_1\",\"url"_s,
        u"data-tools='{\"title\":\"Win7 旗舰版 - 免费高速下载\",\"url"_s,
        u"data-tools='{\"title\":\"三\n行\",\"url"_s,
    };
    // The filler holds ur but never url, so none of it can close a title. opening is data-tools
    // plus spacing - 10 filler characters, so it is exactly spacing characters long. With a
    // spacing of 100, 50000 openings make 5,000,000 characters.
    const QString filler = u"<span class=\"ur\">u r</span>"_s.repeated(spacing);
    const QString opening = u"data-tools"_s + filler.left(spacing - 10);

    QString page;
    // Room for the openings plus some for the three titles and the tail, so the string does not
    // reallocate while it grows.
    page.reserve(qsizetype(openings) * spacing + 1000);
    // Each title closes at the url inside it, so the expected list is the three title strings
    // themselves; the third one crosses a line break.
    for (const QString& title : titles)
        page += u"<div>"_s + title + u"\":\"http://www.baidu.com/link?url=x\"}'></div>\n"_s;
    for (int i = 0; i < openings; ++i)
        page += opening;
    page += tail;
    return {page, titles};
}

} // namespace

// Registers RegexMatch with the meta-type system, so QList<RegexMatch> can serve as a test column
// and be fetched.
Q_DECLARE_METATYPE(sarnivo::RegexMatch)

class TestRegexMatches : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void matches_data();
    void matches();
    void byteOffsets_data();
    void byteOffsets();
    void byteWise_data();
    void byteWise();
    void loneSurrogates_data();
    void loneSurrogates();
    void badPattern_throwsWithOffsetAndMessage_data();
    void badPattern_throwsWithOffsetAndMessage();
    void realPages_giveTheirKnownCounts_data();
    void realPages_giveTheirKnownCounts();
    void densePage_keepsEveryMatch_data();
    void densePage_keepsEveryMatch();
    void hostilePage_keepsEarlierMatchesAndEndsList_data();
    void hostilePage_keepsEarlierMatchesAndEndsList();
    void wordClass_staysAsciiUnderSingleByteLocale();

private:
    // Keeps the built locale on disk for the whole run; the directory is removed with the test
    // object.
    QTemporaryDir m_localeDir;
    // A copy of the locale name, since the string setlocale returns may be overwritten by the next
    // call.
    QByteArray m_savedCtype;
    // Set only when the locale was built and the C library really takes é for a letter; otherwise
    // the last test skips.
    bool m_singleByteLocale = false;
};

// Runs every test under a Latin-1 locale where one can be built: there "é"
// is a letter to the C library, and the matcher must still treat it as the
// "C" locale does. Nothing has matched yet, so no character tables exist.
void TestRegexMatches::initTestCase()
{
    m_savedCtype = std::setlocale(LC_CTYPE, nullptr);
    const QString localedef = QStandardPaths::findExecutable(u"localedef"_s);
    // Without localedef or a usable temporary directory, the tests run in the current locale and
    // only the last one is skipped.
    if (localedef.isEmpty() || !m_localeDir.isValid())
        return;
    const QString name = u"sarnivo_latin1"_s;
    QProcess build;
    build.start(localedef, {u"-c"_s, u"-i"_s, u"de_DE"_s, u"-f"_s, u"ISO-8859-1"_s,
                            m_localeDir.filePath(name)});
    // -1 waits with no time limit; a failed build shows up only as setlocale failing below.
    build.waitForFinished(-1);
    // LOCPATH makes the C library look for locales in the temporary directory, where the name
    // below resolves.
    qputenv("LOCPATH", QFile::encodeName(m_localeDir.path()));
    // Both conditions are needed: the switch must succeed, and 0xE9 must be a letter there, or the
    // locale tests nothing.
    m_singleByteLocale =
        std::setlocale(LC_CTYPE, name.toLatin1().constData()) != nullptr && std::isalpha(0xE9);
}

void TestRegexMatches::cleanupTestCase()
{
    // Restores the saved LC_CTYPE and drops LOCPATH, so later code in the process sees the
    // environment as it was.
    std::setlocale(LC_CTYPE, m_savedCtype.constData());
    qunsetenv("LOCPATH");
}

void TestRegexMatches::matches_data()
{
    QTest::addColumn<RegexEngine>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<RegexOptions>("options");
    QTest::addColumn<QStringList>("expected");

    // An empty text gives an empty list, not an error.
    addRowOnBothEngines("empty text", QString(), u"a"_s, kNoFlags, QStringList());
    addRowOnBothEngines("no match", u"abc"_s, u"x"_s, kNoFlags, QStringList());
    // Each search resumes at the end of the last match, so aaaa gives two aa and no overlapping
    // third.
    addRowOnBothEngines("matches do not overlap", u"aaaa"_s, u"aa"_s, kNoFlags,
                        QStringList{u"aa"_s, u"aa"_s});
    // b* matches empty at a and at c; those matches are dropped, leaving bb.
    addRowOnBothEngines("empty matches are skipped", u"abbc"_s, u"b*"_s, kNoFlags,
                        QStringList{u"bb"_s});
    // The three-byte characters between the digits must not shift where each later search starts.
    addRowOnBothEngines("left to right after wide characters", u"一1二22三333"_s, u"\\d+"_s,
                        kNoFlags, QStringList{u"1"_s, u"22"_s, u"333"_s});
    // The lazy group stops at the first url, so the second url is left unmatched.
    addRowOnBothEngines("lazy group stops at the first url", u"data-tools a url b url"_s,
                        kTitlePattern, kDotAll, QStringList{u"data-tools a url"_s});

    // Dot and line breaks: the title pattern crosses lines, the link
    // options would not, and every Unicode line ending counts.
    const QString acrossLines = u"x data-tools='{\"title\":\"a\nb\",\"url\":1"_s;
    addRowOnBothEngines("dot-all: lazy group crosses a line break", acrossLines, kTitlePattern,
                        kDotAll, QStringList{u"data-tools='{\"title\":\"a\nb\",\"url"_s});
    // Without DotAll the dot stops at the line break, so no title crosses it.
    addRowOnBothEngines("caseless: dot stops at a line break", acrossLines, kTitlePattern,
                        kCaseless, QStringList());
    // CR, U+2028 and NEL also end lines, so the dot stops at each of them.
    addRowOnBothEngines("caseless: dot stops at CR", u"data-tools\rurl"_s, kTitlePattern, kCaseless,
                        QStringList());
    addRowOnBothEngines("caseless: dot stops at U+2028", u"data-tools\u2028url"_s, kTitlePattern,
                        kCaseless, QStringList());
    addRowOnBothEngines("caseless: dot stops at NEL", u"data-tools\u0085url"_s, kTitlePattern,
                        kCaseless, QStringList());

    // Letter case.
    addRowOnBothEngines("caseless matches capitals and mixed case", u"abc ABC AbC"_s, u"abc"_s,
                        kCaseless, QStringList{u"abc"_s, u"ABC"_s, u"AbC"_s});
    // DotAll alone does not ignore case, so only the lower-case abc matches.
    addRowOnBothEngines("dot-all keeps case", u"abc ABC AbC"_s, u"abc"_s, kDotAll,
                        QStringList{u"abc"_s});
    // Without Caseless the capital URL does not close the group, which runs on to the lower-case
    // url.
    addRowOnBothEngines("title pattern ignores URL in capitals", u"data-tools a URL b url"_s,
                        kTitlePattern, kDotAll, QStringList{u"data-tools a URL b url"_s});
    // Caseless folding reaches ä and ö beyond ASCII.
    addRowOnBothEngines("caseless folds letters beyond ASCII", u"äö ÄÖ"_s, u"äö"_s, kCaseless,
                        QStringList{u"äö"_s, u"ÄÖ"_s});

    // Character classes follow the "C" locale.
    addRowOnBothEngines("word class skips Chinese", u"abc中文def"_s, u"\\w+"_s, kNoFlags,
                        QStringList{u"abc"_s, u"def"_s});
    // é is not a word character, so café splits, while the underscore is one.
    addRowOnBothEngines("word class skips Latin-1 letters", u"café_1"_s, u"\\w+"_s, kNoFlags,
                        QStringList{u"caf"_s, u"_1"_s});
    // The two non-ASCII digits are not \d, so the run 12 ends before them and 5 stands alone.
    addRowOnBothEngines("digit class is ASCII only", u"12\u0663\u096A5"_s, u"\\d+"_s, kNoFlags,
                        QStringList{u"12"_s, u"5"_s});

    // Text beyond ASCII comes back as it stood.
    addRowOnBothEngines(
        "Chinese title comes back unchanged",
        u"<li><a class=\"title\" href=\"/d/1\">流浪地球 <b>2</b>\n蓝光</a></li>"_s,
        kMagnetTitlePattern, kDotAll,
        QStringList{u"<a class=\"title\" href=\"/d/1\">流浪地球 <b>2</b>\n蓝光</a>"_s});
    // The dot takes the whole surrogate pair as one code point.
    addRowOnBothEngines("surrogate pair is one character", u"x\U0001F600y"_s, u"x.y"_s, kNoFlags,
                        QStringList{u"x\U0001F600y"_s});

    // The parsers' link patterns.
    addRowOnBothEngines("magnet link ends before its parameters",
                        u"magnet:?xt=urn:btih:0aF9&dn=a MAGNET:?XT=URN:BTIH:ABC_1 "
                        "magnet:?xt=urn:btih:中"_s,
                        kMagnetLinkPattern, kCaseless,
                        QStringList{u"magnet:?xt=urn:btih:0aF9"_s, u"MAGNET:?XT=URN:BTIH:ABC_1"_s});
    // The range A-z also takes [\]^_` between Z and a, so the link runs through them and stops at
    // the &, which no class member covers.
    addRowOnBothEngines("link class runs from A to small z",
                        u"<a HREF=\"http://WWW.baidu.com/link?url=aZ-09[\\]^_`z&w=1\">"_s,
                        kLinkPattern, kCaseless,
                        QStringList{u"HREF=\"http://WWW.baidu.com/link?url=aZ-09[\\]^_`z"_s});

    // Back-references work: \1 must repeat the captured a.
    addRowOnBothEngines("groups capture", u"aa"_s, u"(a)\\1"_s, kNoFlags, QStringList{u"aa"_s});
    // Blanks in the pattern are literal, so no extended mode is on.
    addRowOnBothEngines("space in the pattern is matched", u"ab a b"_s, u"a b"_s, kNoFlags,
                        QStringList{u"a b"_s});

    // A long run of alternatives outgrows the JIT's own stack; the list must
    // not lose the match for that.
    addRowOnBothEngines("long alternation run", u"ab"_s.repeated(20000) + u"!"_s, u"(?:a|b)+"_s,
                        kNoFlags, QStringList{u"ab"_s.repeated(20000)});
    // "\C" takes one byte, so the first match ends inside "中"; searching on
    // from there must end the list rather than read a split character.
    addRowOnBothEngines("match ending inside a character ends the list", u"中x"_s, u"\\C"_s,
                        kNoFlags, QStringList{QString(QChar::ReplacementCharacter)});
}

void TestRegexMatches::matches()
{
    QFETCH(RegexEngine, engine);
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(RegexOptions, options);
    QFETCH(QStringList, expected);

    QCOMPARE(RegexMatchTexts(text, pattern, options, engine), expected);
}

void TestRegexMatches::byteOffsets_data()
{
    QTest::addColumn<RegexEngine>("engine");
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<RegexMatch>>("expected");

    // Offsets count bytes of the UTF-8 text, not characters.
    addRowOnBothEngines("after three-byte characters",
                        "\xE4\xB8\x80"
                        "1\xE4\xBA\x8C"
                        "22"_ba,
                        u"\\d+"_s, QList<RegexMatch>{{3, 4}, {7, 9}});
    // In a中b the a is byte 0, 中 takes bytes 1 to 3 and b byte 4, so the match is {1, 5} with an
    // exclusive end. Likewise, in the row above 一 takes bytes 0 to 2, so 1 is {3, 4}, and 二 takes
    // 4 to 6, so 22 is {7, 9}.
    addRowOnBothEngines("a match of wide characters",
                        "a\xE4\xB8\xAD"
                        "b"_ba,
                        u"中b?"_s, QList<RegexMatch>{{1, 5}});
    // The text is checked once: bytes that are no UTF-8 end the list at once.
    addRowOnBothEngines("text that is no UTF-8", "1 \xFF 2"_ba, u"\\d"_s, QList<RegexMatch>());
    // An empty byte array gives an empty list.
    addRowOnBothEngines("nothing", QByteArray(), u"a"_s, QList<RegexMatch>());
}

void TestRegexMatches::byteOffsets()
{
    QFETCH(RegexEngine, engine);
    QFETCH(QByteArray, utf8);
    QFETCH(QString, pattern);
    QFETCH(QList<RegexMatch>, expected);

    QCOMPARE(RegexMatches(utf8, pattern, kNoFlags, engine), expected);
}

void TestRegexMatches::byteWise_data()
{
    QTest::addColumn<RegexEngine>("engine");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<RegexOptions>("options");
    QTest::addColumn<QList<RegexMatch>>("expected");

    // ByteWise makes the engine read single bytes. Offsets still count bytes, but text that is not
    // UTF-8 no longer ends the list.
    const RegexOptions bytes = RegexOption::ByteWise;
    // The dot takes the first byte of 中, so x. ends at byte 2, inside the character.
    addRowOnBothEngines("a dot takes one byte of a character",
                        "x\xE4\xB8\xAD"
                        "y"_ba,
                        u"x."_s, bytes, QList<RegexMatch>{{0, 2}});
    // \xFF would end a character-wise list, but byte-wise the 2 at byte 4 is still found.
    addRowOnBothEngines("bytes that are no UTF-8 are searched", "1 \xFF 2"_ba, u"\\d"_s, bytes,
                        QList<RegexMatch>{{0, 1}, {4, 5}});
    // The parsers' patterns give what they give character by character.
    const QByteArray page = "<a class=\"title\" href=\"/d\">\xE6\xB5\x81 <b>2</b>\n\xE8\x93\x9D"
                            "</a> MAGNET:?xt=urn:BTIH:ab_9\xE7\x94\xB5 data-tools \xE7\x94\xB5 url "
                            "<a HREF=\"http://www.baidu.com/link?url=Ab_\xE7\x94\xB5\">";
    // The expected list comes from the character-wise call. The row holds only when the pattern
    // matches the same bytes both ways on a page that puts UTF-8 text within every pattern's
    // reach.
    addRowOnBothEngines("site title pattern", page, kTitlePattern, kDotAll | bytes,
                        RegexMatches(page, kTitlePattern, kDotAll));
    addRowOnBothEngines("magnet title pattern", page, kMagnetTitlePattern, kDotAll | bytes,
                        RegexMatches(page, kMagnetTitlePattern, kDotAll));
    addRowOnBothEngines("site link pattern", page, kLinkPattern, kCaseless | bytes,
                        RegexMatches(page, kLinkPattern, kCaseless));
    addRowOnBothEngines("magnet link pattern", page, kMagnetLinkPattern, kCaseless | bytes,
                        RegexMatches(page, kMagnetLinkPattern, kCaseless));
}

void TestRegexMatches::byteWise()
{
    QFETCH(RegexEngine, engine);
    QFETCH(QByteArray, text);
    QFETCH(QString, pattern);
    QFETCH(RegexOptions, options);
    QFETCH(QList<RegexMatch>, expected);

    QCOMPARE(RegexMatches(text, pattern, options, engine), expected);
}

void TestRegexMatches::loneSurrogates_data()
{
    QTest::addColumn<RegexEngine>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");

    const QString fffd(QChar::ReplacementCharacter);
    // Text with a lone surrogate is still searched; the surrogate reads as U+FFFD to the pattern
    // and in the returned text.
    addRowOnBothEngines("page is still searched", u"\xD800 中x y"_s, u"\\w"_s,
                        QStringList{u"x"_s, u"y"_s});
    addRowOnBothEngines("lone high surrogate reads as U+FFFD",
                        u"a\xD800"
                        "b"_s,
                        u"a.b"_s, QStringList{u"a"_s + fffd + u"b"_s});
    addRowOnBothEngines("lone low surrogate reads as U+FFFD",
                        u"a\xDC00"
                        "b"_s,
                        u"a.b"_s, QStringList{u"a"_s + fffd + u"b"_s});
    // A low surrogate followed by a high one is no pair, so each reads as one U+FFFD and the
    // pattern needs two dots.
    addRowOnBothEngines("reversed pair is two lone surrogates",
                        u"a\xDE00\xD83D"
                        "b"_s,
                        u"a..b"_s, QStringList{u"a"_s + fffd + fffd + u"b"_s});
    // A high surrogate at the very end has nothing to pair with.
    addRowOnBothEngines("high surrogate at the very end", u"ab\xD83D"_s, u"b."_s,
                        QStringList{u"b"_s + fffd});
    // The valid pair in the middle stays one character between the lone surrogates around it.
    addRowOnBothEngines("lone surrogate beside a valid pair", u"\xD83D\xD83D\xDE00\xDE00"_s, u"."_s,
                        QStringList{fffd, u"\U0001F600"_s, fffd});
    // The lone surrogates lie past the first thousand characters, so their replacement must not
    // depend on where they stand.
    addRowOnBothEngines("lone surrogates far into a long text",
                        u"a"_s.repeated(1001)
                            + u"\xDC00"
                              "b\xD800"_s,
                        u"[^a-z]"_s, QStringList{fffd, fffd});
    addRowOnBothEngines("valid pair, then a lone surrogate",
                        u"abc\U0001F600"
                        "d\xDC00"_s,
                        u"[^a-z]"_s, QStringList{u"\U0001F600"_s, fffd});
    // A lone surrogate in the pattern also reads as U+FFFD, so it matches a different lone
    // surrogate in the text.
    addRowOnBothEngines("lone surrogate in the pattern",
                        u"a\xDFFF"
                        "b"_s,
                        u"\xD800"
                        "b"_s,
                        QStringList{fffd + u"b"_s});
}

void TestRegexMatches::loneSurrogates()
{
    QFETCH(RegexEngine, engine);
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);

    // All lone-surrogate rows run with DotAll.
    QCOMPARE(RegexMatchTexts(text, pattern, kDotAll, engine), expected);
}

void TestRegexMatches::badPattern_throwsWithOffsetAndMessage_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<RegexOptions>("options");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<QString>("messagePart");

    // An empty pattern is an error at offset 0, not a pattern that matches everywhere.
    QTest::newRow("empty") << QString() << kDotAll << qsizetype(0) << u"empty"_s;
    // The offset is where the fault is found, here the end of the three-unit pattern.
    QTest::newRow("unclosed group")
        << u"(ab"_s << kNoFlags << qsizetype(3) << u"missing closing parenthesis"_s;
    // Offsets count UTF-16 units, not UTF-8 bytes: the two Chinese characters count 2, so the end
    // of the pattern is 5.
    QTest::newRow("offset in UTF-16 units")
        << u"电影(ab"_s << kNoFlags << qsizetype(5) << u"missing closing parenthesis"_s;
    // The emoji counts two units, and a, {, 2, the comma and 1 bring the offset to 7, the closing
    // brace, where the bounds are found out of order.
    QTest::newRow("offset past a surrogate pair")
        << u"\U0001F600a{2,1}"_s << kNoFlags << qsizetype(7) << u"out of order"_s;
    // The trailing backslash gives offset 4, the pattern's length.
    QTest::newRow("backslash at the end")
        << u"abc\\"_s << kCaseless << qsizetype(4) << u"\\ at end of pattern"_s;
}

void TestRegexMatches::badPattern_throwsWithOffsetAndMessage()
{
    QFETCH(QString, pattern);
    QFETCH(RegexOptions, options);
    QFETCH(qsizetype, offset);
    QFETCH(QString, messagePart);

    try {
        // The text is a valid search target, so only the pattern can make the call throw; if
        // nothing throws, the test fails and lists the matches.
        const QStringList matches = RegexMatchTexts(u"aa (ab"_s, pattern, options);
        QFAIL(qPrintable(u"no error; matches: "_s + matches.join(u'|')));
    } catch (const RegexError& error) {
        QCOMPARE(error.offset(), offset);
        // The message only has to contain the expected part, not equal it.
        QVERIFY2(error.message().contains(messagePart), qPrintable(error.message()));
        // What the top-level error box shows.
        QVERIFY(QString::fromUtf8(error.what()).contains(error.message()));
    }
}

void TestRegexMatches::realPages_giveTheirKnownCounts_data()
{
    QTest::addColumn<RegexEngine>("engine");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("titles");
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("magnetTitles");
    QTest::addColumn<int>("magnetLinks");

    // Captured pages and the counts a second, independent engine gives for
    // the parsers' four patterns (tests/data/SOURCES.md).
    addRowOnBothEngines("2015 page 9", u"baidu-serp-2015-01-a-page9.html"_s, 10, 6, 0, 0);
    addRowOnBothEngines("2018", u"baidu-serp-2018-09-wd-lianyungang.html"_s, 10, 17, 0, 0);
    addRowOnBothEngines("https stub", u"baidu-https-redirect-stub-2018-03.html"_s, 0, 0, 0, 0);
    addRowOnBothEngines("security check", u"baidu-security-verify-2020-06.html"_s, 0, 0, 0, 0);
    addRowOnBothEngines("2021", u"baidu-serp-2021-05-wd-hello.html"_s, 8, 61, 0, 0);
    addRowOnBothEngines("2022", u"baidu-serp-2022-12-wd-worldcup.html"_s, 9, 36, 0, 0);
}

void TestRegexMatches::realPages_giveTheirKnownCounts()
{
    QFETCH(RegexEngine, engine);
    QFETCH(QString, file);
    QFETCH(int, titles);
    QFETCH(int, links);
    QFETCH(int, magnetTitles);
    QFETCH(int, magnetLinks);

    // SARNIVO_TEST_DATA_DIR is a string literal naming the folder of captured pages; the file name
    // is printed if opening fails.
    QFile page(QStringLiteral(SARNIVO_TEST_DATA_DIR) + u'/' + file);
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    // Captured pages are read as UTF-8.
    const QString html = QString::fromUtf8(page.readAll());

    const QStringList titleMatches = RegexMatchTexts(html, kTitlePattern, kDotAll, engine);
    QCOMPARE(titleMatches.size(), titles);
    // Each title match must span from data-tools to url, as the lazy group requires.
    for (const QString& title : titleMatches)
        QVERIFY(title.startsWith(u"data-tools"_s) && title.endsWith(u"url"_s));
    const QStringList linkMatches = RegexMatchTexts(html, kLinkPattern, kCaseless, engine);
    QCOMPARE(linkMatches.size(), links);
    QCOMPARE(RegexMatchTexts(html, kMagnetTitlePattern, kDotAll, engine).size(), magnetTitles);
    QCOMPARE(RegexMatchTexts(html, kMagnetLinkPattern, kCaseless, engine).size(), magnetLinks);
}

// The largest page there is, packed with results: the limits on the engine's
// work must leave every match of it alone.
void TestRegexMatches::densePage_keepsEveryMatch_data()
{
    QTest::addColumn<RegexEngine>("engine");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<RegexOptions>("options");

    addRowOnBothEngines(
        "site titles",
        u"<div data-tools='{\"title\":\"流浪地球 2 1080p 蓝光_免费高速下载\",\"url\":\"x\"}'></div>\n"_s,
        kTitlePattern, kDotAll);
    addRowOnBothEngines(
        "magnet titles with markup",
        u"<li><a class=\"title\" href=\"/h/0123abcd\">流浪地球 <b>2</b> 1080p 蓝光</a></li>\n"_s,
        kMagnetTitlePattern, kDotAll);
    // The link items carry capitals, as real pages do: with no capital "H" or
    // "M" anywhere ahead, the interpreter looks for one through the whole rest
    // of the page at every match, and a page like this takes a minute.
    addRowOnBothEngines("site links",
                        u"<a href=\"http://www.baidu.com/link?url=AbC-12_x\">Hot Movie</a>\n"_s,
                        kLinkPattern, kCaseless);
    addRowOnBothEngines("magnet links",
                        u"<a href=\"magnet:?xt=urn:btih:0123456789abcdef&dn=x\">Hot Movie</a>\n"_s,
                        kMagnetLinkPattern, kCaseless);
}

void TestRegexMatches::densePage_keepsEveryMatch()
{
    QFETCH(RegexEngine, engine);
    QFETCH(QString, item);
    QFETCH(QString, pattern);
    QFETCH(RegexOptions, options);

    const QByteArray utf8 = item.toUtf8();
    // Repeats one item to fill 16 MiB; for example, an item of 100 bytes gives 167772 items.
    const int items = 16 * 1024 * 1024 / int(utf8.size());
    const QList<RegexMatch> one = RegexMatches(utf8, pattern, options, engine);
    // One item gives exactly one match, so the large page must give exactly one per item.
    QCOMPARE(one.size(), 1);
    const QList<RegexMatch> matches = RegexMatches(utf8.repeated(items), pattern, options, engine);
    QCOMPARE(matches.size(), items);
    // The last match must sit at the start of the last item, utf8.size() * (items - 1), plus the
    // offsets found in the single item. This shows that no match was dropped or shifted along the
    // way.
    const qsizetype lastItem = utf8.size() * (items - 1);
    QCOMPARE(matches.last(), (RegexMatch{lastItem + one[0].begin, lastItem + one[0].end}));
}

void TestRegexMatches::hostilePage_keepsEarlierMatchesAndEndsList_data()
{
    QTest::addColumn<RegexEngine>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");

    // The "l" at the end keeps the engine from ruling the search out at once
    // for want of the last letter of "url".
    const auto fiveMegabytes = pageWithUnclosedTitles(50'000, 100, u"l"_s);
    // The list ends after the three real titles; the unclosed openings add nothing.
    addRowOnBothEngines("5 MB with 50000 unclosed titles", fiveMegabytes.first, kTitlePattern,
                        fiveMegabytes.second);
    // The same spacing on a page a fifth as long.
    const auto denseMegabyte = pageWithUnclosedTitles(10'000, 100, u"l"_s);
    addRowOnBothEngines("1 MB with an unclosed title every 100 bytes", denseMegabyte.first,
                        kTitlePattern, denseMegabyte.second);
    // A match after the hostile part would be found by the interpreter
    // given hours; its list ends where it gave up instead. The JIT rules
    // each unclosed title out without walking the rest of the page again,
    // and gets there.
    const auto withLaterMatch = pageWithUnclosedTitles(50'000, 100, u"END"_s);
    // The interpreter gives up inside the hostile part, so its list holds only the three titles.
    QTest::addRow("match behind the hostile part [interpreter]")
        << RegexEngine::InterpreterOnly << withLaterMatch.first << kTitlePattern + u"|END"_s
        << withLaterMatch.second;
    // The JIT gets past the hostile part and also finds END.
    QTest::addRow("match behind the hostile part [jit]")
        << RegexEngine::JitWhenAvailable << withLaterMatch.first << kTitlePattern + u"|END"_s
        << withLaterMatch.second + QStringList{u"END"_s};
    // The first z matches. The run of 40 a then sends (a+)+b into backtracking that grows with
    // every a, so the search gives up there and the list ends without the second z.
    addRowOnBothEngines("nested repeats fail at one start", u"z "_s + u"a"_s.repeated(40) + u" z"_s,
                        u"(a+)+b|z"_s, QStringList{u"z"_s});
}

void TestRegexMatches::hostilePage_keepsEarlierMatchesAndEndsList()
{
    QFETCH(RegexEngine, engine);
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);

    // All hostile rows run with DotAll; a row's pattern may add an alternative such as END.
    QCOMPARE(RegexMatchTexts(text, pattern, kDotAll, engine), expected);
}

void TestRegexMatches::wordClass_staysAsciiUnderSingleByteLocale()
{
    // Skipped unless initTestCase built the Latin-1 locale and switched to it.
    if (!m_singleByteLocale)
        QSKIP("no Latin-1 locale could be built here (localedef and its sources missing)");
    QVERIFY(std::isalpha(0xE9)); // the C library does take é for a letter now

    for (const auto& [engine, label] : kEngines) {
        // Caseless \w still skips é and É, so café gives caf and ÉTÉ gives only T.
        QCOMPARE(RegexMatchTexts(u"café ÉTÉ"_s, u"\\w+"_s, kCaseless, engine),
                 (QStringList{u"caf"_s, u"T"_s}));
        // The POSIX class [[:alpha:]] keeps to the "C" locale too.
        QCOMPARE(RegexMatchTexts(u"café"_s, u"[[:alpha:]]+"_s, kNoFlags, engine),
                 QStringList{u"caf"_s});
    }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestRegexMatches)
#include "tst_regexmatches.moc"
