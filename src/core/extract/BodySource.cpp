#include "BodySource.h"

#include "common/Ascii.h"
#include "extract/Charset.h"

#include <array>

namespace sarnivo {

namespace {

using ascii::isAlpha;
using ascii::isBlank;

// Elements whose content is text up to their own end tag; a "<body" in
// there is no tag.
bool isRawTextElement(QByteArrayView name)
{
    static constexpr std::array<QByteArrayView, 9> names = {
        "script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript"};
    for (QByteArrayView n : names) {
        if (ascii::equalsLower(name, n))
            return true;
    }
    return false;
}

// Just past the ">" that ends a tag whose name ends at `at`, reading the
// attributes as a browser's tokenizer does so that a ">" inside a quoted
// value does not end it; -1 when the tag never ends.
qsizetype tagEnd(QByteArrayView html, qsizetype at)
{
    const qsizetype n = html.size();
    for (;;) {
        while (at < n && (isBlank(html[at]) || html[at] == '/'))
            ++at;
        if (at >= n)
            return -1;
        if (html[at] == '>')
            return at + 1;
        ++at; // the name's first character may be anything, "=" included
        while (at < n && !isBlank(html[at]) && html[at] != '/' && html[at] != '>'
               && html[at] != '=')
            ++at;
        while (at < n && isBlank(html[at]))
            ++at;
        if (at >= n || html[at] != '=')
            continue;
        ++at;
        while (at < n && isBlank(html[at]))
            ++at;
        if (at < n && (html[at] == '"' || html[at] == '\'')) {
            const qsizetype close = html.indexOf(html[at], at + 1);
            if (close < 0)
                return -1;
            at = close + 1;
            continue;
        }
        while (at < n && !isBlank(html[at]) && html[at] != '>')
            ++at;
    }
}

struct TagSpan
{
    qsizetype begin = -1; // the "<"
    qsizetype end = -1;   // just past the ">"
    bool found() const { return begin >= 0; }
};

// Where the end tag of a raw text element starts, searching from `at`.
qsizetype rawTextEnd(QByteArrayView html, qsizetype at, QByteArrayView name)
{
    const qsizetype n = html.size();
    while ((at = html.indexOf("</", at)) >= 0) {
        const qsizetype after = at + 2 + name.size();
        if (after <= n && ascii::equalsIgnoringCase(html.sliced(at + 2, name.size()), name)
            && (after == n || isBlank(html[after]) || html[after] == '/' || html[after] == '>'))
            return at;
        at += 2;
    }
    return -1;
}

// The next tag named `lowerName` (a start tag, or an end tag when `endTag`)
// at or after `at` that a browser would take for one: not inside a comment,
// an attribute value or the text of a script, style and the like.
TagSpan findTag(QByteArrayView html, qsizetype at, QByteArrayView lowerName, bool endTag)
{
    const qsizetype n = html.size();
    while ((at = html.indexOf('<', at)) >= 0) {
        if (at + 3 < n && html[at + 1] == '!' && html[at + 2] == '-' && html[at + 3] == '-') {
            // "<!-->" and "<!--->" are whole comments too.
            const qsizetype close = html.indexOf("-->", at + 2);
            if (close < 0)
                return {};
            at = close + 3;
            continue;
        }
        const bool closing = at + 1 < n && html[at + 1] == '/';
        const qsizetype nameBegin = at + (closing ? 2 : 1);
        if (nameBegin >= n || !isAlpha(html[nameBegin])) {
            if (closing || (at + 1 < n && (html[at + 1] == '!' || html[at + 1] == '?'))) {
                // A doctype, a processing instruction or a stray "</": up to ">".
                const qsizetype close = html.indexOf('>', at + 1);
                if (close < 0)
                    return {};
                at = close + 1;
            } else {
                ++at; // a "<" in text
            }
            continue;
        }
        qsizetype nameEnd = nameBegin + 1;
        while (nameEnd < n && !isBlank(html[nameEnd]) && html[nameEnd] != '/'
               && html[nameEnd] != '>')
            ++nameEnd;
        const qsizetype end = tagEnd(html, nameEnd);
        if (end < 0)
            return {};
        const QByteArrayView name = html.sliced(nameBegin, nameEnd - nameBegin);
        if (closing == endTag && ascii::equalsLower(name, lowerName))
            return {at, end};
        at = end;
        if (!closing && isRawTextElement(name)) {
            at = rawTextEnd(html, at, name);
            if (at < 0)
                return {};
        }
    }
    return {};
}

} // namespace

SourceRange BodySourceRange(QByteArrayView html)
{
    qsizetype begin = 0;
    if (const TagSpan start = findTag(html, 0, "body", false); start.found()) {
        begin = start.end;
    } else if (const TagSpan headEnd = findTag(html, 0, "head", true); headEnd.found()) {
        begin = headEnd.end;
    }
    const TagSpan end = findTag(html, begin, "body", true);
    return {begin, end.found() ? end.begin : html.size()};
}

QByteArrayView BodySource(QByteArrayView html)
{
    const SourceRange range = BodySourceRange(html);
    return html.sliced(range.begin, range.end - range.begin);
}

} // namespace sarnivo
