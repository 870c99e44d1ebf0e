#pragma once

#include "shares/ShareVerdict.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>
#include <sys/types.h>
#include <time.h>

namespace sarnivo {

// The share answers and the services' pauses, kept for the run and, given a
// file, across runs and between the programs: each reads what another wrote
// there since (it looks whenever it is asked and the file has changed), and
// adds its own with a whole new file put in place at once. A file that is
// not wholly one of ours, well formed and believable (a cut or garbled
// file, another program's, answers kept longer than they may be) is ignored
// and replaced by the next write. Answers and pauses that have run out are
// dropped.
class ShareCache
{
public:
    struct Answer
    {
        ShareVerdict verdict; // never a throttled one: that is no answer about the share
        QDateTime at;         // when it came
        QDateTime until;      // when it no longer holds
    };
    struct Pause
    {
        QDateTime until;
        qint64 nextMs = 0; // how long the next pause of the service lasts
    };

    // How long an answer holds: a share that worked may go, a dead one
    // stays dead. Valid a day, needs a code 12 hours, dead a week, unknown
    // half an hour.
    static qint64 lifetimeSeconds(ShareState state);
    // The most entries a file keeps; past it, those that end soonest go.
    static constexpr int kMostAnswers = 20'000;

    // Kept in `file`; an empty path keeps everything in memory only.
    explicit ShareCache(const QString& file = {});
    ShareCache(const ShareCache&) = delete;
    ShareCache& operator=(const ShareCache&) = delete;

    QString file() const { return m_file; }

    // The answer kept under `key` that still holds at `now`.
    std::optional<Answer> answer(const QString& key, const QDateTime& now);
    // Keeps an answer that came at `now`, for its state's lifetime.
    void keepAnswer(const QString& key, const ShareVerdict& verdict, const QDateTime& now);
    // The pause of `service` that lasts beyond `now`.
    std::optional<Pause> pause(const QString& service, const QDateTime& now);
    void keepPause(const QString& service, const Pause& pause, const QDateTime& now);

private:
    struct FileMark
    {
        bool exists = false;
        bool regular = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        bool operator==(const FileMark& other) const;
    };
    struct Contents
    {
        QHash<QString, Answer> answers;
        QHash<QString, Pause> pauses;
    };

    FileMark markOfFile() const;
    // Takes in what the file holds when it changed since it was last read.
    void refresh(const QDateTime& now);
    void merge(const Contents& contents, const QDateTime& now);
    void dropEnded(const QDateTime& now);
    void write(const QDateTime& now);

    QString m_file;
    FileMark m_read; // the file as it was when last read or written
    Contents m_kept;
};

// Where the programs keep their share answers: "shares" in the cache
// folder; empty when there is none.
QString ShareCacheFile();

} // namespace sarnivo
