#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

namespace sarnivo {

// Engines that answered with their check for a human rest: searches skip
// them for a while rather than earn one more block each time (an engine's
// defences count them). The first block rests an engine for ten minutes,
// each further one twice as long as the one before, up to a day; an answer
// with rows, or a page of the engine's own that it knows, ends the rest and
// the count.
//
// Kept in a small file of the program's own, shared by the window and the
// command line and read afresh at each question, so that what one learns the
// other knows. The file is written whole into its place (never half); a file
// that cannot be read as one of ours is ignored, and replaced at the next
// write.
class EngineRest
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr qint64 kFirstRestSeconds = 10 * 60;
    static constexpr qint64 kLongestRestSeconds = 24 * 60 * 60;

    // `filePath` is where the rest is kept; `clock` gives the time (the
    // system's when empty).
    explicit EngineRest(QString filePath = DefaultFilePath(), Clock clock = {});

    // $XDG_STATE_HOME/sarnivo/engines.ini (see StateFolder()).
    static QString DefaultFilePath();

    QString filePath() const { return m_filePath; }
    QDateTime now() const;

    // Until when the engine rests, in UTC; an invalid time when it does not.
    QDateTime restsUntil(const QString& id) const;
    // The engine answered with its check: its rest starts now. False when the
    // file could not be written.
    bool blocked(const QString& id);
    // The engine answered with a page it knows: no more rest, no count.
    // False when the file could not be written.
    bool answered(const QString& id);

private:
    struct Entry
    {
        QDateTime until;
        int blocks = 0;
    };
    QHash<QString, Entry> read() const;
    bool write(const QHash<QString, Entry>& entries) const;

    QString m_filePath;
    Clock m_clock;
};

} // namespace sarnivo
