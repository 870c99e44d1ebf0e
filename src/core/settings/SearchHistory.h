#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace sarnivo {

// One remembered search: what was typed and where it was sent. Both make
// the entry: choosing it selects the source again and searches, so the same
// keyword sent to two sources is two entries.
struct HistoryEntry
{
    QString keyword;
    QString source; // the source's caption as the source list shows it; may be empty

    friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

using HistoryEntries = QList<HistoryEntry>;

// The last searches, newest first, kept in a file of their own (normally
// $XDG_DATA_HOME/sarnivo/history) so that the next start, and any other
// program running at the same time, finds them.
//
// The file is UTF-8 text with "\n" line ends: the line
//     sarnivo search history 1
// then one line per entry, newest first: the keyword, a tab, the source
// caption. Nothing else is in it.
//
// What is read is not trusted. A file that is not a regular file, is larger
// than kMaxFileBytes (it is not read at all then), does not start with that
// first line, or is not UTF-8 counts as no history, and is replaced at the
// next write. Inside it, a line without a tab or with a blank keyword is
// skipped, and so is a last line without its line end (a file cut short).
// Keywords and captions are cleaned as add() cleans them; a repeat of an
// entry further up is skipped; entries past kMaxEntries are dropped.
//
// Each add() and clear() reads the file again first and rewrites it whole:
// a new file beside the old one, synced and renamed over it, so two
// programs adding at the same time leave the list of one of them (the last
// to write), never a mix of both. The folder is created (mode 0700) at the
// first write, the file is mode 0600: searches are nobody else's business.
//
// No call shows anything to the user: a write that fails says so in its
// result only, and the caller decides what to say (the window says nothing).
class SearchHistory
{
public:
    static constexpr qsizetype kMaxEntries = 50;
    // Longer keywords and captions are kept to their first characters (a
    // surrogate pair is never cut in two).
    static constexpr qsizetype kMaxKeywordLength = 500;
    static constexpr qsizetype kMaxSourceLength = 100;
    // Far more than kMaxEntries entries of the longest kind take.
    static constexpr qint64 kMaxFileBytes = 256 * 1024;

    // DataFolder()/history; empty when there is no data folder (no home).
    static QString defaultPath();

    // Reads the file at `path` at once. An empty path keeps nothing.
    explicit SearchHistory(QString path = defaultPath());

    QString path() const { return m_path; }

    // Whether add() remembers searches; on by default. Switched off, add()
    // changes and writes nothing (no file or folder is created); what the
    // file already holds is still read, and clear() still empties it.
    bool keeping() const { return m_keeping; }
    void setKeeping(bool keep) { m_keeping = keep; }

    // The entries as the file held them at the last read or write, newest first.
    const HistoryEntries& entries() const { return m_entries; }

    // Reads the file again: what another program added since shows up.
    void reload();

    // Puts the search first: an entry of the same keyword and source moves
    // there from further down, the oldest beyond kMaxEntries is dropped.
    // The keyword and caption are cleaned first: control characters
    // (U+0000-U+001F, U+007F-U+009F) dropped, spaces at both ends trimmed,
    // then cut to their maximum length. The file is read again before and
    // written at once.
    // False when the file could not be written (no data folder, a folder
    // that cannot be created or written, a folder in the file's place); the
    // entries are then as the file still holds them. True otherwise, also
    // when nothing was to be written: keeping is off, or the keyword is blank.
    bool add(const QString& keyword, const QString& source);

    // Empties the history by removing the file. False when the file is
    // there and could not be removed; the entries are then as it still
    // holds them.
    bool clear();

private:
    bool write(const HistoryEntries& entries) const;

    QString m_path;
    bool m_keeping = true;
    HistoryEntries m_entries;
};

} // namespace sarnivo
