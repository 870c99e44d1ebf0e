#include "TestData.h"

#include "shares/ShareLink.h"
#include "shares/ShareService.h"
#include "shares/ShareState.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace sarnivo;

Q_DECLARE_METATYPE(sarnivo::ShareLinkKind)
Q_DECLARE_METATYPE(sarnivo::ShareEndpoint)

// Which links are shares we check, where a check asks, what the settings
// say of the service, and how states read.
class TestShareLink : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void formsOfOneShare_shareOneKey();
    void checkUrl_data();
    void checkUrl();
    void serviceAddress_data();
    void serviceAddress();
    void stateTexts_data();
    void stateTexts();
    void countsText_data();
    void countsText();
};

void TestShareLink::parse_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("isShare");
    QTest::addColumn<ShareLinkKind>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("shareId");
    QTest::addColumn<QString>("uk");

    const auto share = [](const char* name, const QString& link, ShareLinkKind kind,
                          const QString& id, const QString& shareId = {}, const QString& uk = {}) {
        QTest::newRow(name) << link << true << kind << id << shareId << uk;
    };
    const auto none = [](const char* name, const QString& link) {
        QTest::newRow(name) << link << false << ShareLinkKind::ShortLink << QString() << QString()
                            << QString();
    };

    share("short", u"https://pan.baidu.com/s/1AbC-d_9"_s, ShareLinkKind::ShortLink, u"AbC-d_9"_s);
    share("short, http, host in capitals", u"http://PAN.Baidu.COM/s/1AbC"_s,
          ShareLinkKind::ShortLink, u"AbC"_s);
    share("short, code and fragment after it", u"https://pan.baidu.com/s/1AbC?pwd=x1y2#list"_s,
          ShareLinkKind::ShortLink, u"AbC"_s);
    share("short, slash after it", u"https://pan.baidu.com/s/1AbC/"_s, ShareLinkKind::ShortLink,
          u"AbC"_s);
    share("short, explicit default port", u"https://pan.baidu.com:443/s/1AbC"_s,
          ShareLinkKind::ShortLink, u"AbC"_s);
    share("short id starting with 1", u"https://pan.baidu.com/s/11x"_s, ShareLinkKind::ShortLink,
          u"1x"_s);
    share("init keeps its id whole", u"https://pan.baidu.com/share/init?surl=1AbC"_s,
          ShareLinkKind::InitLink, u"1AbC"_s);
    share("pair", u"https://pan.baidu.com/share/link?uk=456&shareid=123"_s, ShareLinkKind::PairLink,
          QString(), u"123"_s, u"456"_s);

    none("another host", u"https://www.baidu.com/s/1AbC"_s);
    none("host that only starts alike", u"https://pan.baidu.com.example.org/s/1AbC"_s);
    none("share named in the query of another host",
         u"https://example.org/?u=https://pan.baidu.com/s/1AbC"_s);
    none("other port", u"https://pan.baidu.com:8443/s/1AbC"_s);
    none("user info", u"https://someone@pan.baidu.com/s/1AbC"_s);
    none("ftp", u"ftp://pan.baidu.com/s/1AbC"_s);
    none("short without its 1", u"https://pan.baidu.com/s/AbC"_s);
    none("short with no id", u"https://pan.baidu.com/s/1"_s);
    none("short with a path after the id", u"https://pan.baidu.com/s/1AbC/more"_s);
    none("path in capitals", u"https://pan.baidu.com/S/1AbC"_s);
    none("init without surl", u"https://pan.baidu.com/share/init?x=AbC"_s);
    none("pair without uk", u"https://pan.baidu.com/share/link?shareid=123"_s);
    none("pair with a word for a number", u"https://pan.baidu.com/share/link?shareid=x&uk=1"_s);
    none("disk home", u"https://pan.baidu.com/"_s);
    none("empty", QString());
}

void TestShareLink::parse()
{
    QFETCH(QString, link);
    QFETCH(bool, isShare);
    QFETCH(ShareLinkKind, kind);
    QFETCH(QString, id);
    QFETCH(QString, shareId);
    QFETCH(QString, uk);

    const std::optional<ShareLink> share = ParseShareLink(link);
    QCOMPARE(share.has_value(), isShare);
    if (isShare) {
        QCOMPARE(share->kind, kind);
        QCOMPARE(share->id, id);
        QCOMPARE(share->shareId, shareId);
        QCOMPARE(share->uk, uk);
    }
}

void TestShareLink::formsOfOneShare_shareOneKey()
{
    const QString shortKey = ParseShareLink(u"https://pan.baidu.com/s/1AbC"_s)->key();
    QCOMPARE(ParseShareLink(u"http://pan.baidu.com/share/init?surl=AbC"_s)->key(), shortKey);
    // Ids differ by case.
    QVERIFY(ParseShareLink(u"https://pan.baidu.com/s/1abc"_s)->key() != shortKey);
    QVERIFY(ParseShareLink(u"https://pan.baidu.com/share/link?shareid=1&uk=23"_s)->key()
            != ParseShareLink(u"https://pan.baidu.com/share/link?shareid=12&uk=3"_s)->key());
}

void TestShareLink::checkUrl_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("link");
    QTest::addColumn<ShareEndpoint>("preferred");
    QTest::addColumn<QString>("url");

    const QString base = DefaultShareServiceAddress().toString();
    QTest::newRow("short, page") << base << u"http://pan.baidu.com/s/1AbC?pwd=1"_s
                                 << ShareEndpoint::SharePage << u"https://pan.baidu.com/s/1AbC"_s;
    QTest::newRow("init, page") << base << u"https://pan.baidu.com/share/init?surl=AbC"_s
                                << ShareEndpoint::SharePage << u"https://pan.baidu.com/s/1AbC"_s;
    QTest::newRow("short, list")
        << base << u"https://pan.baidu.com/s/1AbC"_s << ShareEndpoint::ListApi
        << u"https://pan.baidu.com/share/list?web=1&page=1&num=20&order=time&desc=1&showempty=0"
           "&shorturl=AbC&root=1&clienttype=0"_s;
    QTest::newRow("pair has only its page")
        << base << u"https://pan.baidu.com/share/link?uk=2&shareid=1"_s << ShareEndpoint::ListApi
        << u"https://pan.baidu.com/share/link?shareid=1&uk=2"_s;
    QTest::newRow("other service, with a path")
        << u"http://127.0.0.1:8080/pan/"_s << u"https://pan.baidu.com/s/1AbC"_s
        << ShareEndpoint::SharePage << u"http://127.0.0.1:8080/pan/s/1AbC"_s;
}

void TestShareLink::checkUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, link);
    QFETCH(ShareEndpoint, preferred);
    QFETCH(QString, url);

    const ShareLink share = *ParseShareLink(link);
    QCOMPARE(ShareCheckUrl(QUrl(base), share, ShareCheckEndpoint(share, preferred))
                 .toString(QUrl::FullyEncoded),
             url);
}

void TestShareLink::serviceAddress_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("address");

    const QString standard = u"https://pan.baidu.com"_s;
    QTest::newRow("no key") << "[Config]\nOnTop=1\n"_ba << standard;
    QTest::newRow("http") << "[Shares]\nbaidu=http://127.0.0.1:8080\n"_ba
                          << u"http://127.0.0.1:8080"_s;
    QTest::newRow("https with a path, blanks and case")
        << "[shares]\r\n BAIDU = https://mirror.example/pan \r\n"_ba
        << u"https://mirror.example/pan"_s;
    QTest::newRow("ftp is ignored") << "[Shares]\nbaidu=ftp://mirror.example\n"_ba << standard;
    QTest::newRow("no host is ignored") << "[Shares]\nbaidu=https://\n"_ba << standard;
    QTest::newRow("a word is ignored") << "[Shares]\nbaidu=pan\n"_ba << standard;
    QTest::newRow("empty is ignored") << "[Shares]\nbaidu=\n"_ba << standard;
    QTest::newRow("other section") << "[Engines]\nbaidu=http://127.0.0.1:1\n"_ba << standard;
}

void TestShareLink::serviceAddress()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, address);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Config.ini"_s);
    QVERIFY(sarnivo::test::WriteFileBytes(path, file));
    QCOMPARE(ShareServiceAddress(path), QUrl(address));
    QCOMPARE(ShareServiceAddress(dir.filePath(u"missing.ini"_s)), DefaultShareServiceAddress());
}

void TestShareLink::stateTexts_data()
{
    QTest::addColumn<ShareState>("state");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("word");

    QTest::newRow("valid") << ShareState::Valid << u"有效"_s << u"valid"_s;
    QTest::newRow("needs code") << ShareState::NeedsCode << u"需提取码"_s << u"needs_code"_s;
    QTest::newRow("dead") << ShareState::Dead << u"已失效"_s << u"dead"_s;
    QTest::newRow("unknown") << ShareState::Unknown << u"未知"_s << u"unknown"_s;
    QTest::newRow("checking") << ShareState::Checking << u"检查中…"_s << u"checking"_s;
    QTest::newRow("unsupported") << ShareState::Unsupported << QString() << u"unsupported"_s;
}

void TestShareLink::stateTexts()
{
    QFETCH(ShareState, state);
    QFETCH(QString, caption);
    QFETCH(QString, word);

    QCOMPARE(ShareStateCaption(state), caption);
    QCOMPARE(ShareStateWord(state), word);
}

void TestShareLink::countsText_data()
{
    QTest::addColumn<QList<ShareState>>("states");
    QTest::addColumn<QString>("text");

    using S = ShareState;
    QTest::newRow("mixed, with rows not counted")
        << QList<S>{S::Dead, S::Valid,       S::Unknown, S::Dead, S::Valid,    S::NeedsCode,
                    S::Dead, S::Unsupported, S::Valid,   S::Dead, S::Checking, S::Dead}
        << u"网盘链接：有效 3，需提取码 1，失效 5，未知 1"_s;
    QTest::newRow("all still checking") << QList<S>{S::Checking, S::Unsupported}
                                        << u"网盘链接：有效 0，需提取码 0，失效 0，未知 0"_s;
    QTest::newRow("no shares") << QList<S>{S::Unsupported, S::Unsupported} << QString();
    QTest::newRow("no rows") << QList<S>{} << QString();
}

void TestShareLink::countsText()
{
    QFETCH(QList<ShareState>, states);
    QFETCH(QString, text);

    QCOMPARE(ShareCountsText(states), text);
}

QTEST_GUILESS_MAIN(TestShareLink)
#include "tst_sharelink.moc"
