/*
 * Tests ShareCache, the on-disk store of share answers and per-service pauses, by opening several
 * ShareCache objects on one path inside a fresh temporary folder, as separate programs would. Each
 * case writes through one object and reads through another, or through one built afterwards, so a
 * result can only have come from the file. cacheFile and answerEntry assemble raw cache files from
 * parts, so each data row can spoil a single part. init must run before each case because path()
 * reads m_dir, and cleanup deletes the folder so no case sees another's file.
 */
#include "TestData.h"

#include "shares/ShareCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace sarnivo;
using sarnivo::test::ReadFileBytes;
using sarnivo::test::WriteFileBytes;

namespace {

// A fixed UTC instant, so stored times and expiry bounds compare exactly instead of against the
// wall clock.
const QDateTime kNow(QDate(2026, 1, 22), QTime(5, 0), Qt::UTC);
// The same instant in milliseconds since the epoch, the unit the raw entries below store for at
// and until, as the accepted rows show.
const qint64 kNowMs = kNow.toMSecsSinceEpoch();
constexpr qint64 kHourMs = 3600 * 1000;

// The dead verdict most cases store; the comparisons below need all three members to match.
const ShareVerdict kDead{ShareState::Dead, u"分享已删除（errno 145）"_s, false};

// A cache file as the programs write it, from its parts, so that each part
// can be spoilt on its own.
QByteArray cacheFile(const QByteArray& answers, const QByteArray& pauses = "{}",
                     const QByteArray& head = R"("format":"sarnivo share answers","version":1)")
{
    // The head comes first, then answers, then pauses, all in one object; the parts are pasted in
    // raw, so a malformed part yields a malformed file.
    return "{" + head + R"(,"answers":)" + answers + R"(,"pauses":)" + pauses + "}";
}

QByteArray answerEntry(const QByteArray& state, qint64 at, qint64 until)
{
    // The reason is fixed at r; at and until are written as plain integers, which the row with 1.5
    // breaks on purpose.
    return R"({"state":")" + state + R"(","reason":"r","at":)" + QByteArray::number(at)
           + R"(,"until":)" + QByteArray::number(until) + "}";
}

// A dead share's answer under "k", an hour old.
const QByteArray kGoodAnswers =
    R"({"baidu s:k":)" + answerEntry("dead", kNowMs - kHourMs, kNowMs + 24 * kHourMs) + "}";

} // namespace

// The share answers and pauses the programs keep for each other.
class TestShareCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answers_areSharedBetweenPrograms();
    void writersTakeTurns_andLoseNothing();
    void answer_holdsForItsStatesLifetime_data();
    void answer_holdsForItsStatesLifetime();
    void pause_isSharedUntilItEnds();
    void untrustedFile_isIgnoredAndReplaced_data();
    void untrustedFile_isIgnoredAndReplaced();
    void noFile_keepsAnswersForTheRunOnly();

private:
    // The sarnivo subfolder does not exist at first; keepAnswer creates it, as
    // answers_areSharedBetweenPrograms shows by finding the file right after the first write.
    QString path() const { return m_dir->filePath(u"sarnivo/shares"_s); }
    // Rebuilt by init for every case, so each case starts without a cache file.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestShareCache::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Without a valid folder, path() would point nowhere useful, so the case stops here.
    QVERIFY(m_dir->isValid());
}

void TestShareCache::cleanup()
{
    // Deletes the folder together with any cache file written in it.
    m_dir.reset();
}

void TestShareCache::answers_areSharedBetweenPrograms()
{
    // Two programs with the cache open at once: each finds what the other
    // wrote since, without opening it anew.
    ShareCache window(path());
    ShareCache tool(path());
    // Nothing is stored yet, so the window's first lookup is empty.
    QVERIFY(!window.answer(u"baidu s:a"_s, kNow));

    tool.keepAnswer(u"baidu s:a"_s, kDead, kNow);
    // The first kept answer reaches the file at once, not when the object goes away.
    QVERIFY(QFile::exists(path()));
    // The window was opened before the tool wrote, and it still finds the answer without being
    // reopened.
    const std::optional<ShareCache::Answer> found = window.answer(u"baidu s:a"_s, kNow);
    QVERIFY(found);
    QCOMPARE(found->verdict, kDead);
    QCOMPARE(found->at, kNow);
    // For a dead answer, until is at plus seven days, the dead lifetime that
    // answer_holdsForItsStatesLifetime checks.
    QCOMPARE(found->until, kNow.addDays(7));

    const ShareVerdict valid{ShareState::Valid, u"分享有效"_s, false};
    // One second later, so each write carries its own at time.
    window.keepAnswer(u"quark s:b"_s, valid, kNow.addSecs(1));
    QCOMPARE(tool.answer(u"quark s:b"_s, kNow.addSecs(1))->verdict, valid);
    // A later answer of the same share replaces the earlier one everywhere.
    tool.keepAnswer(u"baidu s:a"_s, valid, kNow.addSecs(2));
    QCOMPARE(window.answer(u"baidu s:a"_s, kNow.addSecs(2))->verdict, valid);
    // A cache opened only now reads the same answers back from the file.
    QCOMPARE(ShareCache(path()).answer(u"quark s:b"_s, kNow.addSecs(2))->verdict, valid);
}

void TestShareCache::writersTakeTurns_andLoseNothing()
{
    ShareCache first(path());
    ShareCache second(path());
    // Each reads what the other wrote before it adds its own, so neither
    // writes over the other's answers with its older view.
    first.keepAnswer(u"baidu s:1"_s, kDead, kNow);
    // Interleaved writes from two objects: if either one wrote its in-memory view without
    // rereading the file, key 1 or key 2 would be lost.
    second.keepAnswer(u"baidu s:2"_s, kDead, kNow);
    first.keepAnswer(u"baidu s:3"_s, kDead, kNow);
    // A pause ending 600 seconds after kNow, kept through the second object after its two answers.
    second.keepPause(u"quark"_s, {kNow.addSecs(600), 1'200'000}, kNow);

    // Opened after all the writes, so it sees only what reached the file.
    ShareCache later(path());
    for (const QString& key : {u"baidu s:1"_s, u"baidu s:2"_s, u"baidu s:3"_s})
        QVERIFY2(later.answer(key, kNow), qPrintable(key));
    QVERIFY(later.pause(u"quark"_s, kNow));
}

void TestShareCache::answer_holdsForItsStatesLifetime_data()
{
    // The span in seconds from the moment the answer was kept to the moment it stops counting.
    QTest::addColumn<ShareState>("state");
    QTest::addColumn<qint64>("lifetimeSeconds");

    QTest::newRow("valid, a day") << ShareState::Valid << qint64(24 * 3600);
    QTest::newRow("needs a code, 12 hours") << ShareState::NeedsCode << qint64(12 * 3600);
    QTest::newRow("dead, a week") << ShareState::Dead << qint64(7 * 24 * 3600);
    QTest::newRow("unknown, half an hour") << ShareState::Unknown << qint64(30 * 60);
}

void TestShareCache::answer_holdsForItsStatesLifetime()
{
    QFETCH(ShareState, state);
    QFETCH(qint64, lifetimeSeconds);

    // Each call builds a fresh ShareCache, so the answer has to come back from the file.
    ShareCache(path()).keepAnswer(u"k"_s, {state, u"r"_s, false}, kNow);
    // Read back by programs started later.
    QVERIFY(ShareCache(path()).answer(u"k"_s, kNow.addSecs(lifetimeSeconds - 1)));
    // The span is half-open: one second before at plus lifetime the answer holds, and at that
    // instant it is gone. For dead, kept at kNow, it is found at kNow plus 604799 s and missing at
    // kNow plus 604800 s.
    QVERIFY(!ShareCache(path()).answer(u"k"_s, kNow.addSecs(lifetimeSeconds)));
}

void TestShareCache::pause_isSharedUntilItEnds()
{
    ShareCache tool(path());
    ShareCache window(path());
    tool.keepPause(u"baidu"_s, {kNow.addSecs(600), 1'200'000}, kNow);

    const std::optional<ShareCache::Pause> pause = window.pause(u"baidu"_s, kNow.addSecs(1));
    QVERIFY(pause);
    // The pause's end and its second number come back unchanged through the file.
    QCOMPARE(pause->until, kNow.addSecs(600));
    QCOMPARE(pause->nextMs, qint64(1'200'000));
    // Each service its own; a mirror's pause is not the service's.
    QVERIFY(!window.pause(u"quark"_s, kNow));
    QVERIFY(!window.pause(u"baidu@http://127.0.0.1:1"_s, kNow));
    // At its end instant the pause no longer counts, so this span is half-open too.
    QVERIFY(!ShareCache(path()).pause(u"baidu"_s, kNow.addSecs(600)));
}

void TestShareCache::untrustedFile_isIgnoredAndReplaced_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("trusted");

    // The base that the accepted rows and most spoilt rows start from: one dead answer, an hour
    // old, ending a day on, and no pauses.
    const QByteArray good = cacheFile(kGoodAnswers);
    QTest::newRow("well formed") << good << true;
    QTest::newRow("well formed, with a pause")
        << cacheFile(kGoodAnswers, R"({"baidu":{"until":)" + QByteArray::number(kNowMs + kHourMs)
                                       + R"(,"next":1200000}})")
        << true;

    // Dropping the last 9 bytes leaves the object unclosed.
    QTest::newRow("cut short") << good.left(good.size() - 9) << false;
    QTest::newRow("empty") << QByteArray() << false;
    // The explicit length of 12 keeps the leading zero byte from ending the array early.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe{\"answers\"", 12) << false;
    // Valid JSON, but the top level is an array and not an object.
    QTest::newRow("a JSON array") << "[" + good + "]" << false;
    QTest::newRow("another program's")
        << cacheFile(kGoodAnswers, "{}", R"("format":"other answers","version":1)") << false;
    QTest::newRow("a later version")
        << cacheFile(kGoodAnswers, "{}", R"("format":"sarnivo share answers","version":2)")
        << false;
    // A member beyond the expected head is enough to refuse the file.
    QTest::newRow("a member we never write") << cacheFile(
        kGoodAnswers, "{}", R"("format":"sarnivo share answers","version":1,"extra":true)")
                                             << false;
    QTest::newRow("a state we never keep") << cacheFile(
        R"({"baidu s:k":)" + answerEntry("checking", kNowMs - kHourMs, kNowMs + kHourMs) + "}")
                                           << false;
    // From an hour before kNow to eight days after it, longer than the seven days a dead answer
    // may be kept.
    QTest::newRow("kept longer than its state may be") << cacheFile(
        R"({"baidu s:k":)" + answerEntry("dead", kNowMs - kHourMs, kNowMs + 8 * 24 * kHourMs) + "}")
                                                       << false;
    // until lies an hour before at.
    QTest::newRow("ending before it came")
        << cacheFile(R"({"baidu s:k":)" + answerEntry("dead", kNowMs, kNowMs - kHourMs) + "}")
        << false;
    // 1.5 is a valid JSON number but not a whole count of milliseconds.
    QTest::newRow("a time that is no integer")
        << cacheFile(R"({"baidu s:k":{"state":"dead","reason":"r","at":1.5,"until":)"
                     + QByteArray::number(kNowMs + kHourMs) + "}}")
        << false;
    // at lies 48 hours after kNow, the time the case reads with.
    QTest::newRow("an answer from days ahead")
        << cacheFile(R"({"baidu s:k":)"
                     + answerEntry("valid", kNowMs + 48 * kHourMs, kNowMs + 49 * kHourMs) + "}")
        << false;
    // The second entry lacks reason, at and until; the row expects k to be missing as well, so one
    // bad entry refuses the whole file.
    QTest::newRow("one bad answer among good ones") << cacheFile(
        R"({"baidu s:k":)" + answerEntry("dead", kNowMs - kHourMs, kNowMs + 24 * kHourMs)
        + R"(,"baidu s:x":{"state":"dead"}})") << false;
    // A pause ending 72 hours after kNow.
    QTest::newRow("a pause of days") << cacheFile(
        kGoodAnswers, R"({"baidu":{"until":)" + QByteArray::number(kNowMs + 72 * kHourMs)
                          + R"(,"next":1200000}})")
                                     << false;
    // Well-formed JSON followed by 17 MiB of spaces, so only its size can cause the refusal.
    QTest::newRow("larger than any file of ours")
        << good + QByteArray(17 * 1024 * 1024, ' ') << false;
}

void TestShareCache::untrustedFile_isIgnoredAndReplaced()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, trusted);

    // The cache's subfolder has to exist before the raw file can be written into it.
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    QVERIFY(WriteFileBytes(path(), file));
    ShareCache cache(path());
    // A refused file is ignored as a whole, so k is found only in accepted rows; there it yields
    // the dead answer from kGoodAnswers.
    QCOMPARE(cache.answer(u"baidu s:k"_s, kNow).has_value(), trusted);
    if (trusted)
        QCOMPARE(cache.answer(u"baidu s:k"_s, kNow)->verdict.state, ShareState::Dead);

    // The next answer puts a whole file of ours in its place.
    cache.keepAnswer(u"baidu s:new"_s, kDead, kNow);
    // Opened after the rewrite, so it reads only what keepAnswer left on disk.
    ShareCache later(path());
    QVERIFY(later.answer(u"baidu s:new"_s, kNow));
    // In refused rows k stays missing after the rewrite, because the new file takes none of the
    // refused contents.
    QCOMPARE(later.answer(u"baidu s:k"_s, kNow).has_value(), trusted);
    QJsonParseError error;
    // However broken the old file was, the rewrite is a whole JSON object.
    QVERIFY(QJsonDocument::fromJson(ReadFileBytes(path()), &error).isObject());
}

void TestShareCache::noFile_keepsAnswersForTheRunOnly()
{
    // Built with no path, so answers and pauses live only in this object.
    ShareCache cache;
    cache.keepAnswer(u"baidu s:a"_s, kDead, kNow);
    cache.keepPause(u"baidu"_s, {kNow.addSecs(60), 600'000}, kNow);
    QCOMPARE(cache.answer(u"baidu s:a"_s, kNow)->verdict, kDead);
    QVERIFY(cache.pause(u"baidu"_s, kNow));
    // The case's temporary folder stays empty, so nothing from this run was written there.
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestShareCache)
#include "tst_sharecache.moc"
