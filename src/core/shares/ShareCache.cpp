/*
 * Keeps share verdicts and per-service pauses in memory and mirrors them to one JSON file shared
 * by several running programs. answer and pause first call refresh, which rereads the file only
 * when its stat mark differs from the one last read. It accepts the file's contents all or nothing
 * and merges them in, the later answer and the longer pause winning. keepAnswer and keepPause
 * change memory, then write, which takes a lock file, refreshes again to pick up other programs'
 * entries, drops ended ones and replaces the file atomically. With an empty file path everything
 * stays in memory only.
 */
#include "ShareCache.h"

#include "common/AppDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

#include <algorithm>

#include <sys/stat.h>

namespace sarnivo {

namespace {

// The file's format word and version must match exactly, or refresh ignores the whole file.
const QString kFormat = QStringLiteral("sarnivo share answers");
constexpr int kVersion = 1;
// Far above what kMostAnswers entries take; a larger file is no file of ours.
constexpr qint64 kMostFileBytes = 16 * 1024 * 1024;
// Reasons are cut to this many characters when kept and written; a longer one read from the file
// rejects the file.
constexpr int kMostReasonChars = 500;
// Clocks of two programs on one machine agree; a time far ahead of ours
// was not written by one of them.
constexpr qint64 kClockSlackMs = 24 * 3600 * 1000;
// No pause lasts longer than this; a longer one is not believed.
constexpr qint64 kLongestPauseMs = 24 * 3600 * 1000;
// How long a write waits for another program's write to end.
constexpr int kLockWaitMs = 2'000;

// The only states an entry may carry. stateOfWord maps a word back through ShareStateWord, and any
// other word rejects the entry.
const ShareState kKeptStates[] = {ShareState::Valid, ShareState::NeedsCode, ShareState::Dead,
                                  ShareState::Unknown};

std::optional<ShareState> stateOfWord(const QString& word)
{
    for (const ShareState state : kKeptStates) {
        if (ShareStateWord(state) == word)
            return state;
    }
    return std::nullopt;
}

QDateTime fromMs(qint64 ms)
{
    // Milliseconds in the file are read as UTC.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// One answer of the file; nullopt when anything about it is not as we
// write it.
std::optional<ShareCache::Answer> readAnswer(const QJsonValue& value, const QDateTime& now)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // Exactly the four keys state, reason, at and until; any extra or missing key rejects the
    // entry.
    if (object.size() != 4 || !object.value(QLatin1String("reason")).isString())
        return std::nullopt;
    const std::optional<ShareState> state =
        stateOfWord(object.value(QLatin1String("state")).toString());
    const std::optional<qint64> at = IntegerMember(object, QLatin1String("at"));
    const std::optional<qint64> until = IntegerMember(object, QLatin1String("until"));
    const QString reason = object.value(QLatin1String("reason")).toString();
    if (!state || !at || !until || reason.size() > kMostReasonChars)
        return std::nullopt;
    // until must come after at, and by no more than the state's lifetime. A Dead entry may span up
    // to 7 days, an Unknown one 30 minutes. at may be at most one day ahead of now.
    if (*until <= *at || *until - *at > ShareCache::lifetimeSeconds(*state) * 1000
        || *at > now.toMSecsSinceEpoch() + kClockSlackMs)
        return std::nullopt;
    return ShareCache::Answer{ShareVerdict{*state, reason, false}, fromMs(*at), fromMs(*until)};
}

std::optional<ShareCache::Pause> readPause(const QJsonValue& value, const QDateTime& now)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    if (object.size() != 2)
        return std::nullopt;
    const std::optional<qint64> until = IntegerMember(object, QLatin1String("until"));
    const std::optional<qint64> next = IntegerMember(object, QLatin1String("next"));
    // next must lie in 1 ms to 24 h. until may be at most 24 h plus the one-day slack ahead of
    // now, that is two days.
    if (!until || !next || *next <= 0 || *next > kLongestPauseMs
        || *until > now.toMSecsSinceEpoch() + kLongestPauseMs + kClockSlackMs)
        return std::nullopt;
    return ShareCache::Pause{fromMs(*until), *next};
}

QJsonObject answerObject(const ShareCache::Answer& answer)
{
    return {{QStringLiteral("state"), ShareStateWord(answer.verdict.state)},
            {QStringLiteral("reason"), answer.verdict.reason.left(kMostReasonChars)},
            {QStringLiteral("at"), answer.at.toMSecsSinceEpoch()},
            {QStringLiteral("until"), answer.until.toMSecsSinceEpoch()}};
}

QJsonObject pauseObject(const ShareCache::Pause& pause)
{
    return {{QStringLiteral("until"), pause.until.toMSecsSinceEpoch()},
            {QStringLiteral("next"), pause.nextMs}};
}

} // namespace

// Also bounds the span of entries read back from the file. Unknown, and any state not listed,
// lasts 30 minutes.
qint64 ShareCache::lifetimeSeconds(ShareState state)
{
    switch (state) {
    case ShareState::Valid:
        return 24 * 3600;
    case ShareState::NeedsCode:
        return 12 * 3600;
    case ShareState::Dead:
        return 7 * 24 * 3600;
    default:
        return 30 * 60;
    }
}

bool ShareCache::FileMark::operator==(const FileMark& other) const
{
    // Device, inode, size and nanosecond mtime are all compared, so a file replaced by another
    // write counts as changed even at the same size.
    return exists == other.exists && regular == other.regular && device == other.device
           && inode == other.inode && size == other.size && modified.tv_sec == other.modified.tv_sec
           && modified.tv_nsec == other.modified.tv_nsec;
}

// Nothing is read here; the file is first read by the first answer or pause call.
ShareCache::ShareCache(const QString& file) : m_file(file) {}

ShareCache::FileMark ShareCache::markOfFile() const
{
    FileMark mark;
    struct stat info
    {};
    // An empty path or a failed stat gives the default mark with exists false.
    if (m_file.isEmpty() || ::stat(QFile::encodeName(m_file).constData(), &info) != 0)
        return mark;
    mark.exists = true;
    mark.regular = S_ISREG(info.st_mode);
    mark.device = info.st_dev;
    mark.inode = info.st_ino;
    mark.size = info.st_size;
    mark.modified = info.st_mtim;
    return mark;
}

void ShareCache::refresh(const QDateTime& now)
{
    const FileMark mark = markOfFile();
    if (mark == m_read)
        return;
    // The mark is stored before the file is read. A file that is rejected is not read again until
    // it changes.
    m_read = mark;
    // Gone, or nothing we would have written: what we hold stays.
    if (!mark.exists || !mark.regular || mark.size > kMostFileBytes)
        return;
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Reading one byte past the limit catches a file that grew between stat and read.
    const QByteArray bytes = file.read(kMostFileBytes + 1);
    if (bytes.size() > kMostFileBytes)
        return;
    const std::optional<QJsonObject> root = AnswerObject(bytes);
    // IntegerMember gives nullopt for a missing version, and nullopt never equals kVersion, so the
    // file is rejected.
    if (!root || root->size() != 4 || root->value(QLatin1String("format")).toString() != kFormat
        || IntegerMember(*root, QLatin1String("version")) != kVersion
        || !root->value(QLatin1String("answers")).isObject()
        || !root->value(QLatin1String("pauses")).isObject())
        return;
    // All or nothing: one entry that is not believable makes the file no
    // file of ours.
    Contents contents;
    const QJsonObject answers = root->value(QLatin1String("answers")).toObject();
    for (auto it = answers.begin(); it != answers.end(); ++it) {
        const std::optional<Answer> answer = readAnswer(it.value(), now);
        if (!answer)
            return;
        contents.answers.insert(it.key(), *answer);
    }
    const QJsonObject pauses = root->value(QLatin1String("pauses")).toObject();
    for (auto it = pauses.begin(); it != pauses.end(); ++it) {
        const std::optional<Pause> pause = readPause(it.value(), now);
        if (!pause)
            return;
        contents.pauses.insert(it.key(), *pause);
    }
    // Nothing from the file is merged until every entry has passed.
    merge(contents, now);
}

void ShareCache::merge(const Contents& contents, const QDateTime& now)
{
    // The later answer of a share wins, and the longer pause of a service.
    for (auto it = contents.answers.cbegin(); it != contents.answers.cend(); ++it) {
        const auto held = m_kept.answers.constFind(it.key());
        // Entries in memory are replaced, never cleared, so answers kept here survive a file that
        // lacks them.
        if (held == m_kept.answers.cend() || held->at < it->at)
            m_kept.answers.insert(it.key(), *it);
    }
    for (auto it = contents.pauses.cbegin(); it != contents.pauses.cend(); ++it) {
        const auto held = m_kept.pauses.constFind(it.key());
        if (held == m_kept.pauses.cend() || held->until < it->until)
            m_kept.pauses.insert(it.key(), *it);
    }
    dropEnded(now);
}

void ShareCache::dropEnded(const QDateTime& now)
{
    // An entry ending exactly at now counts as ended.
    m_kept.answers.removeIf([&](const auto& entry) { return entry.value().until <= now; });
    m_kept.pauses.removeIf([&](const auto& entry) { return entry.value().until <= now; });
    if (m_kept.answers.size() <= kMostAnswers)
        return;
    QList<QDateTime> ends;
    ends.reserve(m_kept.answers.size());
    for (const Answer& answer : std::as_const(m_kept.answers))
        ends.append(answer.until);
    // nth_element puts the (size − kMostAnswers)-th end, counted from zero, at cut. With
    // kMostAnswers + 2 answers this is index 2, the third-earliest end. The two earlier ends are
    // removed, and ties at keepFrom all stay, so a few more than kMostAnswers may remain.
    const auto cut = ends.begin() + (ends.size() - kMostAnswers);
    std::nth_element(ends.begin(), cut, ends.end());
    const QDateTime keepFrom = *cut;
    m_kept.answers.removeIf([&](const auto& entry) { return entry.value().until < keepFrom; });
}

std::optional<ShareCache::Answer> ShareCache::answer(const QString& key, const QDateTime& now)
{
    refresh(now);
    const auto kept = m_kept.answers.constFind(key);
    // An entry may have ended since the last dropEnded, so the end is checked again here.
    if (kept == m_kept.answers.cend() || kept->until <= now)
        return std::nullopt;
    return *kept;
}

void ShareCache::keepAnswer(const QString& key, const ShareVerdict& verdict, const QDateTime& now)
{
    ShareVerdict kept = verdict;
    // Throttling is never stored. The lifetime follows the state: a Valid answer kept at now lasts
    // until now plus 24 h.
    kept.throttled = false;
    kept.reason = kept.reason.left(kMostReasonChars);
    m_kept.answers.insert(key, Answer{kept, now, now.addSecs(lifetimeSeconds(verdict.state))});
    write(now);
}

std::optional<ShareCache::Pause> ShareCache::pause(const QString& service, const QDateTime& now)
{
    refresh(now);
    const auto kept = m_kept.pauses.constFind(service);
    if (kept == m_kept.pauses.cend() || kept->until <= now)
        return std::nullopt;
    return *kept;
}

void ShareCache::keepPause(const QString& service, const Pause& pause, const QDateTime& now)
{
    Pause kept = pause;
    // until is capped at 24 h from now, and nextMs is clamped to 1 ms to 24 h. This matches what
    // readPause accepts back.
    kept.until = std::min(pause.until, now.addMSecs(kLongestPauseMs));
    kept.nextMs = std::clamp<qint64>(pause.nextMs, 1, kLongestPauseMs);
    m_kept.pauses.insert(service, kept);
    write(now);
}

void ShareCache::write(const QDateTime& now)
{
    if (m_file.isEmpty()) {
        // Memory-only cache: ended entries and the kMostAnswers limit are still applied.
        dropEnded(now);
        return;
    }
    const QString folder = QFileInfo(m_file).absolutePath();
    if (!QDir().mkpath(folder))
        return;
    // One program writes at a time, so that none drops what another just
    // added; if the other does not finish, ours stay in memory.
    QLockFile lock(m_file + QLatin1String(".lock"));
    lock.setStaleLockTime(10'000);
    // If the lock is not had within 2 s, nothing is written. A lock older than 10 s counts as
    // stale and may be taken over.
    if (!lock.tryLock(kLockWaitMs))
        return;
    // Rereading under the lock merges what another program wrote since our last read, so the file
    // written holds both.
    refresh(now);
    dropEnded(now);

    QJsonObject answers;
    for (auto it = m_kept.answers.cbegin(); it != m_kept.answers.cend(); ++it)
        answers.insert(it.key(), answerObject(*it));
    QJsonObject pauses;
    for (auto it = m_kept.pauses.cbegin(); it != m_kept.pauses.cend(); ++it)
        pauses.insert(it.key(), pauseObject(*it));
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("version"), kVersion},
                           {QStringLiteral("answers"), answers},
                           {QStringLiteral("pauses"), pauses}};

    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    // QSaveFile replaces the file only on commit. Taking our own file's mark afterwards keeps the
    // next refresh from rereading it; after a failed commit the mark is left as it was.
    if (file.commit())
        m_read = markOfFile();
}

QString ShareCacheFile()
{
    const QString folder = CacheFolder();
    // With no cache folder the path is empty, which keeps the cache in memory only.
    return folder.isEmpty() ? QString() : folder + QLatin1String("/shares");
}

} // namespace sarnivo
