#pragma once

#include "engines/Engine.h"
#include "engines/EngineSettings.h"
#include "engines/SearchRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace sarnivo {

// The rule files: every engine and source is data, read by one reader.
// The built-in rules are a JSON document compiled into the programs
// (rules/builtin.json); sources.json, beside Config.ini, lets users add a
// source or an engine, or mend one, without a new build. Both are a JSON
// array (or an object whose "sources" is one) of entries:
//   {"name": "百度网盘", "kind": "site", "domain": "pan.example.com"}
//       a site searched through the engines; a built-in name is replaced in
//       place, any other name is added after the built-in sources;
//   {"name": "...", "url": "https://host[:port]", "mirrors": ["https://..."],
//    "paths": {"preset": "/search/{k}/{p}"},
//    "xpath": {"group": "//tr", "name": "./td[1]/a", "magnet": "./td[2]/a/@href",
//              "size": "./td[3]", "date": "./td[4]"}}
//       a site read from its own list pages, in the shape of the rule files
//       magnet search tools share ("link" may stand for "magnet"; paths may
//       also be a list or one text; without "preset" the first path written
//       is used). "results" may stand for "xpath" (a result rule as engines
//       have them), with "noResults", "blocked" and "failures" beside it;
//   {"kind": "engine", "id": "bing", "caption": "必应", "url": "https://...",
//    "request": {...}, "results": {...}, "noResults": {...}, "blocked": {...},
//    "failures": [...]}
//       a web search engine; a built-in id has the keys given replaced, any
//       other id adds an engine after the built-in ones.
// Other keys are ignored. docs/sources.schema.json describes every key.

// The sources in the order the source group lists them (the built-in ones,
// each replaced in place where the file says so, then the added ones in file
// order), the engines in their default order (likewise), and what was wrong
// with the file, one message a line, for the user.
struct SourceSet
{
    QList<SearchSource> sources;
    QList<Engine> engines;
    QStringList messages;

    // The source of that caption, else null.
    const SearchSource* find(const QString& caption) const;
};

// What one file may hold. An entry over a limit is left out or cut short,
// with a message: a file of 40,000 mirrors or 50,000 sources is no list the
// programs can use.
//   the mirrors of a list source read: its first 16, each address once;
inline constexpr qsizetype kMaxMirrors = 16;
//   entries that add a source or an engine (and any other entry that does
//   not mend a built-in one) read, the rest skipped;
inline constexpr qsizetype kMaxAddedEntries = 500;
//   characters of a name, an engine's caption or id: a name is a caption in
//   the source chooser, a word or two.
inline constexpr qsizetype kMaxNameLength = 24;
// A name or caption holding a control or format character (U+202E, which
// turns the text after it around, and the other Cf ones) is refused.

// The file's name; it lives in the working directory beside the settings.
QString SourcesFileName();
// The file in the current directory, where the program reads it.
QString SourcesFilePath();
// The largest file read; a bigger one is not a list of sources.
qint64 SourcesFileLimit();

// The built-in rules: the document as compiled in (what `sarnivo-cli rules`
// prints, ready to paste into sources.json), and what it holds.
QByteArray BuiltInRulesJson();
const SourceSet& BuiltInRules();
QList<SearchSource> BuiltInSources();
QList<Engine> BuiltInEngines();

// The built-in rules with the file at `path` applied. A missing file gives
// the built-in ones and no message; an unreadable, oversized or broken file
// gives them and says why; a bad entry is left out and named in a message
// while the others load. The program only ever reads this file.
SourceSet LoadSources(const QString& path);

// The same from the file's bytes; `fileName` is what the messages call it.
SourceSet ParseSources(const QByteArray& json, const QString& fileName = SourcesFileName());

// The file's entries applied to `base` instead of the built-in rules.
SourceSet ApplySources(SourceSet base, const QByteArray& json, const QString& fileName);

// Where a source is found, for listing: the base addresses of a list source
// (first its url, then its mirrors), the domain of a site source.
QStringList SourceAddresses(const SearchSource& source);

} // namespace sarnivo
