#include "BuiltInPatterns.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

// About 5 MB: `count` openings of a title, none of them closed, padded to
// 100 characters each, and one `lastChar` at the very end so the engine
// cannot rule the closing text out before it starts scanning.
QString unclosedTitles(const QString& opening, int count, QChar lastChar)
{
    QString unit = opening;
    unit += QString(100 - opening.size(), QLatin1Char('-'));
    QString page;
    page.reserve(unit.size() * count + 1);
    for (int i = 0; i < count; ++i)
        page += unit;
    page += lastChar;
    return page;
}

} // namespace

Q_DECLARE_METATYPE(sarnivo::Engine)

class TestSlowPage : public QObject
{
    Q_OBJECT

private slots:
    void slowPage_keepsTheRowsBeforeIt_data();
    void slowPage_keepsTheRowsBeforeIt();
};

void TestSlowPage::slowPage_keepsTheRowsBeforeIt_data()
{
    QTest::addColumn<Engine>("site");
    QTest::addColumn<QString>("results");
    QTest::addColumn<QString>("hostile");
    QTest::addColumn<QStringList>("links");

    QString site;
    QString magnet;
    QStringList siteLinks;
    QStringList magnetLinks;
    for (int i = 1; i <= 3; ++i) {
        site += u"<div data-tools='{\"title\":\"result %1\",\"url\":\"x\"}'>"
                u"<a href=\"http://www.baidu.com/link?url=r%1\">t</a></div>\n"_s.arg(i);
        siteLinks << u"http://www.baidu.com/link?url=r%1"_s.arg(i);
        magnet += u"<a class=\"title\" href=\"/d/%1\">result %1</a>"
                  u"<a href=\"magnet:?xt=urn:btih:r%1\">磁力链接</a>\n"_s.arg(i);
        magnetLinks << u"magnet:?xt=urn:btih:r%1"_s.arg(i);
    }

    QTest::newRow("site: data-tools without url")
        << test::BaiduEngine() << site << unclosedTitles(u"data-tools"_s, 50'000, QLatin1Char('l'))
        << siteLinks;
    QTest::newRow("magnet: title anchors without </a>")
        << test::MagnetSite() << magnet
        << unclosedTitles(u"<a class=\"title\">"_s, 50'000, QLatin1Char('>')) << magnetLinks;
}

// Both passes end, the title pass where the engine gives up on the page.
void TestSlowPage::slowPage_keepsTheRowsBeforeIt()
{
    QFETCH(Engine, site);
    QFETCH(QString, results);
    QFETCH(QString, hostile);
    QFETCH(QStringList, links);

    const SearchResults rows = test::RowsOf(site, (results + hostile).toUtf8());

    SearchResults expected;
    for (int k = 1; k <= 3; ++k)
        expected.append({u"result %1"_s.arg(k), links.at(k - 1)});
    QCOMPARE(rows, expected);
}

QTEST_GUILESS_MAIN(TestSlowPage)
#include "tst_slowpage.moc"
