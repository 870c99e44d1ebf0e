#include "PlainText.h"

#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

// A line longer than this does not fit a tooltip unwrapped.
constexpr qsizetype kLongLine = 100;
// Where a run without spaces may break, in characters.
constexpr qsizetype kBreakEvery = 10;
constexpr char16_t kZeroWidthSpace = u'\u200b';

bool HasLongLine(QStringView text)
{
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\n') {
            if (i - lineStart > kLongLine)
                return true;
            lineStart = i + 1;
        }
    }
    return false;
}

} // namespace

QString ToolTipText(const QString& text)
{
    const bool cut = text.size() > kToolTipLength;
    const QString shown = cut ? text.left(kToolTipLength) + u'…' : text;
    if (!Qt::mightBeRichText(shown) && !HasLongLine(shown))
        return shown;
    QString html = u"<p style=\"white-space:pre-wrap\">"_s;
    html.reserve(html.size() + shown.size() * 2);
    qsizetype run = 0; // characters since the last space or break
    for (const QChar ch : shown) {
        if (ch.isSpace()) {
            run = 0;
        } else if (++run > kBreakEvery && !ch.isLowSurrogate() && !ch.isMark()) {
            // Never inside a surrogate pair or before a combining mark.
            html += kZeroWidthSpace;
            run = 1;
        }
        switch (ch.unicode()) {
        case u'<':
            html += u"&lt;"_s;
            break;
        case u'>':
            html += u"&gt;"_s;
            break;
        case u'&':
            html += u"&amp;"_s;
            break;
        case u'"':
            html += u"&quot;"_s;
            break;
        default:
            html += ch;
        }
    }
    html += u"</p>"_s;
    return html;
}

QString CaptionText(const QString& text)
{
    QString caption = text;
    return caption.replace(u'&', u"&&"_s);
}

} // namespace sarnivo
