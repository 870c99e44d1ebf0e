#include "HtmlDocument.h"

#include "engines/Libxml.h"
#include "extract/Charset.h"

#include <QHash>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>

namespace sarnivo {

namespace {

QString fromXml(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

struct XmlFree
{
    void operator()(xmlChar* p) const { xmlFree(p); }
    void operator()(xmlXPathObject* p) const { xmlXPathFreeObject(p); }
};

using XPathObject = std::unique_ptr<xmlXPathObject, XmlFree>;

QString takeXml(xmlChar* text)
{
    const std::unique_ptr<xmlChar, XmlFree> owned(text);
    return fromXml(text);
}

// ---------------------------------------------------------------------------
// The markup budget, counted before the parser sees the page.

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The first character of an attribute name as libxml2's HTML parser takes it.
bool isAttributeNameStart(char c)
{
    return isAsciiLetter(c) || c == '_' || c == ':' || c == '.';
}

bool isTagNameChar(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':'
           || c == '.';
}

// Where `what` (ASCII, any letter case) is next found from `from`, else -1.
qsizetype findCaseless(QByteArrayView text, qsizetype from, QByteArrayView what)
{
    while (from < text.size()) {
        const void* at = std::memchr(text.data() + from, what.front(), size_t(text.size() - from));
        if (!at)
            return -1;
        const qsizetype i = static_cast<const char*>(at) - text.data();
        if (i + what.size() > text.size())
            return -1;
        if (qstrnicmp(text.data() + i, what.data(), what.size()) == 0)
            return i;
        from = i + 1;
    }
    return -1;
}

qsizetype indexAfter(QByteArrayView text, qsizetype from, char c)
{
    const void* at = from < text.size()
                         ? std::memchr(text.data() + from, c, size_t(text.size() - from))
                         : nullptr;
    return at ? static_cast<const char*>(at) - text.data() + 1 : text.size();
}

// The length of the text's first part whose markup fits the budget: the
// items libxml2 makes nodes of (start tags, their attributes, comments,
// processing instructions, end tags, which can make an element of their
// own) counted the way its HTML parser reads them, script and style bodies
// as the text they are. The page is cut before the item that passes a limit.
qsizetype lengthWithinBudget(QByteArrayView text, const ParseBudget& budget)
{
    const qsizetype n = text.size();
    const char* s = text.data();
    qsizetype items = 0;
    qsizetype i = 0;
    while (i < n) {
        const void* found = std::memchr(s + i, '<', size_t(n - i));
        if (!found)
            return n;
        const qsizetype at = static_cast<const char*>(found) - s;
        if (at + 1 >= n)
            return n;
        const char c = s[at + 1];
        if (isAsciiLetter(c)) {
            qsizetype j = at + 1;
            while (j < n && isTagNameChar(s[j]))
                ++j;
            const QByteArrayView name(s + at + 1, j - at - 1);
            qsizetype attributes = 0;
            bool selfClosed = false;
            while (j < n) {
                while (j < n && isBlank(s[j]))
                    ++j;
                if (j >= n)
                    break;
                if (s[j] == '>') {
                    ++j;
                    break;
                }
                if (s[j] == '/' && j + 1 < n && s[j + 1] == '>') {
                    j += 2;
                    selfClosed = true;
                    break;
                }
                // What is no attribute name the parser passes over up to a
                // blank or the tag's end, a quote included.
                if (!isAttributeNameStart(s[j])) {
                    while (j < n && !isBlank(s[j]) && s[j] != '>'
                           && !(s[j] == '/' && j + 1 < n && s[j + 1] == '>'))
                        ++j;
                    continue;
                }
                while (j < n && isTagNameChar(s[j]))
                    ++j;
                ++attributes;
                while (j < n && isBlank(s[j]))
                    ++j;
                if (j < n && s[j] == '=') {
                    ++j;
                    while (j < n && isBlank(s[j]))
                        ++j;
                    if (j < n && (s[j] == '"' || s[j] == '\'')) {
                        j = indexAfter(text, j + 1, s[j]);
                    } else {
                        while (j < n && !isBlank(s[j]) && s[j] != '>')
                            ++j;
                    }
                }
            }
            items += 1 + attributes;
            if (attributes > budget.attributesPerTag || items > budget.items)
                return at;
            i = j;
            // The parser reads a script or style up to its own end tag,
            // unless the tag closed itself.
            if (!selfClosed
                && ((name.size() == 6 && qstrnicmp(name.data(), "script", 6) == 0)
                    || (name.size() == 5 && qstrnicmp(name.data(), "style", 5) == 0))) {
                const QByteArray end = "</" + name.toByteArray();
                const qsizetype close = findCaseless(text, i, end);
                if (close < 0)
                    return n;
                i = close;
            }
            continue;
        }
        if (c != '!' && c != '?' && c != '/') {
            i = at + 1; // a "<" of the text
            continue;
        }
        if (++items > budget.items)
            return at;
        if (c == '!' && at + 3 < n && s[at + 2] == '-' && s[at + 3] == '-') {
            const qsizetype close = QByteArrayView(s, n).indexOf("-->", at + 4);
            if (close < 0)
                return n;
            i = close + 3;
        } else {
            i = indexAfter(text, at + 2, '>');
        }
    }
    return n;
}

// ---------------------------------------------------------------------------
// Own text.

bool isElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && node->name
           && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool isLink(const xmlNode* node)
{
    return isElement(node, "a");
}

bool isHeading(const xmlNode* node)
{
    if (node->type != XML_ELEMENT_NODE || !node->name)
        return false;
    const char* name = reinterpret_cast<const char*>(node->name);
    return name[0] == 'h' && name[1] >= '1' && name[1] <= '6' && name[2] == '\0';
}

// Hands the UTF-8 content of each text of the node's own text to `take`,
// in document order, while it returns true.
template <typename Take>
void forEachOwnText(const xmlNode* node, Take take)
{
    if (!node)
        return;
    switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        if (node->content)
            take(node->content);
        return;
    case XML_ATTRIBUTE_NODE:
        for (const xmlNode* child = node->children; child; child = child->next) {
            if (child->content && !take(child->content))
                return;
        }
        return;
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
        break;
    default:
        return;
    }
    int links = isLink(node) ? 1 : 0;
    int headings = isHeading(node) ? 1 : 0;
    const xmlNode* at = node->children;
    while (at) {
        bool descend = false;
        if (at->type == XML_TEXT_NODE || at->type == XML_CDATA_SECTION_NODE) {
            if (at->content && !take(at->content))
                return;
        } else if (at->type == XML_ELEMENT_NODE) {
            const bool link = isLink(at);
            const bool heading = isHeading(at);
            if (!(link && links > 0) && !(heading && headings > 0) && at->children) {
                links += link;
                headings += heading;
                descend = true;
            }
        }
        if (descend) {
            at = at->children;
            continue;
        }
        while (at && !at->next) {
            at = at->parent;
            if (!at || at == node)
                return;
            links -= isLink(at);
            headings -= isHeading(at);
        }
        at = at ? at->next : nullptr;
    }
}

// ---------------------------------------------------------------------------
// Paths, a step at a time.
//
// libxml2 (2.9) merges the node sets of a step taken from many nodes by
// comparing each new node with every node already found, and counts none
// of that against its operation limit: `//div//a[@href]` over 20,000 blocks
// takes it most of a minute. A path is therefore split where such a step
// begins (after "//", or on an axis whose sets overlap: descendant,
// ancestor, parent, following, preceding and their kin); each part is
// evaluated from each node the part before gave, and the results are
// joined here. That is what a path means (E1/E2 is E2 from each node of
// E1), so the answer is the same.

enum class TokenKind {
    Name,
    Star,
    Literal,
    Number,
    Dot,
    DotDot,
    At,
    Comma,
    ColonColon,
    Slash,
    SlashSlash,
    Bar,
    Open,
    Close,
    OpenBracket,
    CloseBracket,
    Dollar,
    Operator, // any other operator: the expression is no path
    Bad,
};

struct Token
{
    TokenKind kind;
    qsizetype begin;
    qsizetype end;
};

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_' || c.unicode() >= 0x80;
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == u'.' || c == u'-';
}

// XPath 1.0's tokens (its section 3.7), with its rule that "*" and the
// names and, or, mod, div are operators after a token that ends an operand.
QList<Token> tokenize(const QString& x)
{
    QList<Token> tokens;
    const auto operandEnded = [&tokens] {
        if (tokens.isEmpty())
            return false;
        switch (tokens.last().kind) {
        case TokenKind::At:
        case TokenKind::ColonColon:
        case TokenKind::Open:
        case TokenKind::OpenBracket:
        case TokenKind::Comma:
        case TokenKind::Slash:
        case TokenKind::SlashSlash:
        case TokenKind::Bar:
        case TokenKind::Operator:
        case TokenKind::Dollar:
            return false;
        default:
            return true;
        }
    };
    qsizetype i = 0;
    const qsizetype n = x.size();
    while (i < n) {
        const QChar c = x.at(i);
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            ++i;
            continue;
        }
        const qsizetype begin = i;
        TokenKind kind = TokenKind::Bad;
        const QChar next = i + 1 < n ? x.at(i + 1) : QChar();
        if (c == u'"' || c == u'\'') {
            const qsizetype close = x.indexOf(c, i + 1);
            if (close < 0)
                return {Token{TokenKind::Bad, i, n}};
            kind = TokenKind::Literal;
            i = close + 1;
        } else if (c.isDigit() || (c == u'.' && next.isDigit())) {
            while (i < n && (x.at(i).isDigit() || x.at(i) == u'.'))
                ++i;
            kind = TokenKind::Number;
        } else if (c == u'.') {
            kind = next == u'.' ? TokenKind::DotDot : TokenKind::Dot;
            i += next == u'.' ? 2 : 1;
        } else if (c == u'/') {
            kind = next == u'/' ? TokenKind::SlashSlash : TokenKind::Slash;
            i += next == u'/' ? 2 : 1;
        } else if (c == u':' && next == u':') {
            kind = TokenKind::ColonColon;
            i += 2;
        } else if (c == u'*') {
            kind = operandEnded() ? TokenKind::Operator : TokenKind::Star;
            ++i;
        } else if (isNameStart(c)) {
            while (i < n && isNameChar(x.at(i)))
                ++i;
            // A prefixed name or "prefix:*", not an axis's "::".
            if (i + 1 < n && x.at(i) == u':' && x.at(i + 1) != u':') {
                if (x.at(i + 1) == u'*') {
                    i += 2;
                } else if (isNameStart(x.at(i + 1))) {
                    i += 1;
                    while (i < n && isNameChar(x.at(i)))
                        ++i;
                }
            }
            const QStringView name = QStringView(x).sliced(begin, i - begin);
            kind = TokenKind::Name;
            if (operandEnded()) {
                // After an operand libxml2 reads "or", "and", "div" and "mod"
                // as the operator whatever follows them: "p orx" is "p or x".
                for (const QStringView word : {u"or", u"and", u"div", u"mod"}) {
                    if (name.startsWith(word)) {
                        kind = TokenKind::Operator;
                        i = begin + word.size();
                        break;
                    }
                }
            }
        } else {
            ++i;
            switch (c.unicode()) {
            case u'@':
                kind = TokenKind::At;
                break;
            case u',':
                kind = TokenKind::Comma;
                break;
            case u'|':
                kind = TokenKind::Bar;
                break;
            case u'(':
                kind = TokenKind::Open;
                break;
            case u')':
                kind = TokenKind::Close;
                break;
            case u'[':
                kind = TokenKind::OpenBracket;
                break;
            case u']':
                kind = TokenKind::CloseBracket;
                break;
            case u'$':
                kind = TokenKind::Dollar;
                break;
            case u'!':
            case u'<':
            case u'>':
                if (i < n && x.at(i) == u'=')
                    ++i;
                kind = c == u'!' && x.at(i - 1) != u'=' ? TokenKind::Bad : TokenKind::Operator;
                break;
            case u'=':
            case u'+':
            case u'-':
                kind = TokenKind::Operator;
                break;
            default:
                kind = TokenKind::Bad;
                break;
            }
        }
        tokens.append(Token{kind, begin, i});
    }
    return tokens;
}

bool isNodeType(QStringView name)
{
    return name == u"node" || name == u"text" || name == u"comment"
           || name == u"processing-instruction";
}

// Axes whose node sets from different nodes overlap or interleave.
std::optional<bool> axisOverlaps(QStringView axis)
{
    if (axis == u"child" || axis == u"attribute" || axis == u"self" || axis == u"namespace")
        return false;
    if (axis == u"descendant" || axis == u"descendant-or-self" || axis == u"parent"
        || axis == u"ancestor" || axis == u"ancestor-or-self" || axis == u"following"
        || axis == u"following-sibling" || axis == u"preceding" || axis == u"preceding-sibling")
        return true;
    return std::nullopt;
}

struct Plan;

// One part of a branch, evaluated by libxml2 from each node the part before
// gave.
struct Part
{
    QByteArray expression;
    // Set when a step of the part names a prefix libxml2 does not know (it
    // knows only "xml"): libxml2 fails the whole evaluation on reaching such
    // a step, even with no node to take it from.
    bool failsWhenReached = false;
};

struct Branch
{
    // The first step when it is an expression in parentheses: its own plan,
    // and the position taken of its nodes ([n]), 0 for all of them.
    std::shared_ptr<const Plan> inner;
    qsizetype position = 0;
    QList<Part> parts;
    // Set when the first part is a function's, a literal's or a variable's
    // value rather than a step.
    bool beginsWithValue = false;
};

struct Plan
{
    // Set when the expression is no union of paths: libxml2 evaluates it whole.
    QByteArray whole;
    QList<Branch> branches;
};

// Whether the plan gives nodes a step at a time in each of its branches.
bool givesNodes(const Plan& plan)
{
    return plan.whole.isEmpty()
           && std::all_of(plan.branches.cbegin(), plan.branches.cend(), [](const Branch& branch) {
                  return !branch.beginsWithValue && (!branch.inner || givesNodes(*branch.inner));
              });
}

std::shared_ptr<const Plan> makePlan(const QString& xpath, int depth = 0);

// The matching closing token of the opening one at `open`, else -1.
qsizetype closingOf(const QList<Token>& tokens, qsizetype open, qsizetype end)
{
    int level = 0;
    for (qsizetype i = open; i < end; ++i) {
        const TokenKind kind = tokens.at(i).kind;
        if (kind == TokenKind::Open || kind == TokenKind::OpenBracket)
            ++level;
        else if (kind == TokenKind::Close || kind == TokenKind::CloseBracket) {
            if (--level == 0)
                return i;
        }
    }
    return -1;
}

// Whether a name test among tokens [begin, end), outside predicates and
// parentheses, names a prefix other than "xml".
bool namesUnknownPrefix(const QString& x, const QList<Token>& tokens, qsizetype begin,
                        qsizetype end)
{
    for (qsizetype i = begin; i < end; ++i) {
        const Token& token = tokens.at(i);
        if (token.kind == TokenKind::Open || token.kind == TokenKind::OpenBracket) {
            const qsizetype close = closingOf(tokens, i, end);
            if (close < 0)
                return false;
            i = close;
        } else if (token.kind == TokenKind::Name) {
            const QStringView name = QStringView(x).sliced(token.begin, token.end - token.begin);
            const qsizetype colon = name.indexOf(u':');
            if (colon > 0 && name.first(colon) != u"xml")
                return true;
        }
    }
    return false;
}

// A branch of tokens [begin, end) as parts, or nullopt when it is none of
// the paths planned here.
std::optional<Branch> planBranch(const QString& x, const QList<Token>& tokens, qsizetype begin,
                                 qsizetype end, int depth)
{
    if (begin >= end)
        return std::nullopt;
    struct Step
    {
        qsizetype begin, end; // tokens, separator not included
        TokenKind separator;  // Slash, SlashSlash, or Bad for none
    };
    QList<Step> steps;
    qsizetype i = begin;
    TokenKind separator = TokenKind::Bad;
    if (tokens.at(i).kind == TokenKind::Slash || tokens.at(i).kind == TokenKind::SlashSlash) {
        separator = tokens.at(i).kind;
        ++i;
        if (i == end) // "/" alone: the root
            return Branch{nullptr, 0, {Part{QByteArrayLiteral("/")}}};
    }
    qsizetype stepBegin = i;
    while (i <= end) {
        if (i == end || tokens.at(i).kind == TokenKind::Slash
            || tokens.at(i).kind == TokenKind::SlashSlash) {
            if (i == stepBegin)
                return std::nullopt; // "a//" or "a///b"
            steps.append(Step{stepBegin, i, separator});
            if (i == end)
                break;
            separator = tokens.at(i).kind;
            stepBegin = ++i;
            continue;
        }
        const TokenKind kind = tokens.at(i).kind;
        if (kind == TokenKind::Open || kind == TokenKind::OpenBracket) {
            const qsizetype close = closingOf(tokens, i, end);
            if (close < 0)
                return std::nullopt;
            i = close + 1;
            continue;
        }
        ++i;
    }

    const auto text = [&](qsizetype from, qsizetype to) {
        return QStringView(x).sliced(tokens.at(from).begin,
                                     tokens.at(to - 1).end - tokens.at(from).begin);
    };
    // Whether a step begins a new part: it would make libxml2 merge
    // overlapping sets. Nullopt: no step at all.
    const auto overlaps = [&](const Step& step) -> std::optional<bool> {
        const Token& first = tokens.at(step.begin);
        bool overlapping = step.separator == TokenKind::SlashSlash;
        switch (first.kind) {
        case TokenKind::Dot:
            return overlapping;
        case TokenKind::DotDot:
            return true;
        case TokenKind::At:
        case TokenKind::Star:
            return overlapping;
        case TokenKind::Name: {
            const QStringView name = QStringView(x).sliced(first.begin, first.end - first.begin);
            const bool axis = step.begin + 1 < step.end
                              && tokens.at(step.begin + 1).kind == TokenKind::ColonColon;
            if (axis) {
                const std::optional<bool> axisOverlapping = axisOverlaps(name);
                if (!axisOverlapping)
                    return std::nullopt;
                return overlapping || *axisOverlapping;
            }
            const bool call =
                step.begin + 1 < step.end && tokens.at(step.begin + 1).kind == TokenKind::Open;
            if (call && !isNodeType(name))
                return std::nullopt; // a function
            return overlapping;
        }
        default:
            return std::nullopt;
        }
    };

    Branch branch;
    qsizetype first = 0; // the first step that goes into parts
    const Step& head = steps.first();
    if (head.separator == TokenKind::Bad && tokens.at(head.begin).kind == TokenKind::Open) {
        // "(E)", "(E)[n]": E planned on its own.
        const qsizetype close = closingOf(tokens, head.begin, head.end);
        std::shared_ptr<const Plan> inner;
        if (depth < 8 && close > head.begin + 1)
            inner = makePlan(text(head.begin + 1, close).toString(), depth + 1);
        qsizetype position = 0;
        bool planned = inner && inner->whole.isEmpty();
        if (planned && close + 1 < head.end) {
            // Only one predicate, a whole number.
            planned = close + 4 == head.end && tokens.at(close + 1).kind == TokenKind::OpenBracket
                      && tokens.at(close + 2).kind == TokenKind::Number
                      && tokens.at(close + 3).kind == TokenKind::CloseBracket;
            if (planned) {
                bool ok = false;
                position = text(close + 2, close + 3).toLongLong(&ok);
                planned = ok && position > 0;
            }
        }
        if (planned) {
            branch.inner = inner;
            branch.position = position;
            first = 1;
        }
    }
    if (first == 0 && head.separator == TokenKind::Bad && !overlaps(head).has_value()) {
        // A function call, a literal, a variable: libxml2 evaluates the first
        // step as it is, the rest goes on from its nodes.
        const Token& token = tokens.at(head.begin);
        const bool call = token.kind == TokenKind::Name && head.begin + 1 < head.end
                          && tokens.at(head.begin + 1).kind == TokenKind::Open;
        if (!call && token.kind != TokenKind::Open && token.kind != TokenKind::Dollar)
            return std::nullopt;
        branch.parts.append(Part{text(head.begin, head.end).toUtf8()});
        branch.beginsWithValue = true;
        first = 1;
    }

    // Parts: a step that overlaps begins one, the steps after it that do not
    // go with it.
    qsizetype partStart = -1;
    const auto closePart = [&](qsizetype lastStep) {
        const Step& start = steps.at(partStart);
        QString expression;
        if (partStart == 0) {
            // The branch's own beginning, with its "/" or "//".
            expression =
                QStringView(x)
                    .sliced(tokens.at(begin).begin,
                            tokens.at(steps.at(lastStep).end - 1).end - tokens.at(begin).begin)
                    .toString();
        } else {
            expression = text(start.begin, steps.at(lastStep).end).toString();
            if (start.separator == TokenKind::SlashSlash)
                expression.prepend(u".//");
        }
        branch.parts.append(Part{expression.toUtf8(), namesUnknownPrefix(x, tokens, start.begin,
                                                                         steps.at(lastStep).end)});
    };
    for (qsizetype s = first; s < steps.size(); ++s) {
        const std::optional<bool> overlapping = overlaps(steps.at(s));
        if (!overlapping)
            return std::nullopt; // a function after "/": not XPath 1.0
        if (partStart < 0) {
            partStart = s;
        } else if (*overlapping) {
            closePart(s - 1);
            partStart = s;
        }
    }
    if (partStart >= 0)
        closePart(steps.size() - 1);
    return branch;
}

std::shared_ptr<const Plan> makePlan(const QString& xpath, int depth)
{
    auto plan = std::make_shared<Plan>();
    const QList<Token> tokens = tokenize(xpath);
    const auto whole = [&] {
        plan->whole = xpath.toUtf8();
        plan->branches.clear();
        return plan;
    };
    int level = 0;
    qsizetype branchBegin = 0;
    for (qsizetype i = 0; i <= tokens.size(); ++i) {
        if (i < tokens.size()) {
            switch (tokens.at(i).kind) {
            case TokenKind::Open:
            case TokenKind::OpenBracket:
                ++level;
                continue;
            case TokenKind::Close:
            case TokenKind::CloseBracket:
                if (--level < 0)
                    return whole();
                continue;
            case TokenKind::Bad:
                return whole();
            case TokenKind::Operator:
                if (level == 0)
                    return whole();
                continue;
            case TokenKind::Bar:
                if (level > 0)
                    continue;
                break;
            default:
                continue;
            }
        }
        if (level != 0)
            return whole();
        std::optional<Branch> branch = planBranch(xpath, tokens, branchBegin, i, depth);
        if (!branch)
            return whole();
        plan->branches.append(std::move(*branch));
        branchBegin = i + 1;
    }
    if (plan->branches.isEmpty())
        return whole();
    return plan;
}

} // namespace

// ---------------------------------------------------------------------------

struct HtmlDocument::State
{
    ~State()
    {
        for (xmlXPathCompExprPtr compiled : std::as_const(compiled)) {
            if (compiled)
                xmlXPathFreeCompExpr(compiled);
        }
        context.reset();
        if (doc)
            xmlFreeDoc(doc);
    }

    xmlDocPtr doc = nullptr;
    ParseBudget budget;
    bool cut = false;
    bool outOfOperations = false;
    bool failed = false; // the path being selected failed
    XPathContext context;
    QHash<QByteArray, xmlXPathCompExprPtr> compiled;
    QHash<QString, std::shared_ptr<const Plan>> plans;
    // By order: where the node's subtree ends.
    QList<qint32> ends;

    void numberNodes();

    xmlXPathContextPtr xpath()
    {
        if (!context) {
            context = QuietXPathContext(doc);
            if (context)
                context->opLimit = budget.xpathOperations;
        }
        return context.get();
    }

    // The expression compiled once; null when it does not compile.
    xmlXPathCompExprPtr compile(const QByteArray& expression)
    {
        auto found = compiled.find(expression);
        if (found == compiled.end()) {
            xmlXPathContextPtr ctx = xpath();
            const auto compiledFrom = [ctx](const QByteArray& text) {
                return ctx ? xmlXPathCtxtCompile(ctx,
                                                 reinterpret_cast<const xmlChar*>(text.constData()))
                           : nullptr;
            };
            // Evaluated in parentheses, which libxml2 never hands to its
            // streaming evaluator: that one loses the node itself from
            // ".//." (libxml2 2.9.14). Parentheses would take in a few texts
            // that are no expression ("a) | (b"), so the text must compile
            // as written.
            xmlXPathCompExprPtr expr = compiledFrom(expression);
            if (expr) {
                xmlXPathFreeCompExpr(expr);
                expr = compiledFrom('(' + expression + ')');
            }
            found = compiled.insert(expression, expr);
        }
        return *found;
    }

    // libxml2's value of the expression from `node`; null when it does not
    // compile, fails, or the operations ran out.
    XPathObject evaluate(const QByteArray& expression, xmlNodePtr node)
    {
        if (!doc || expression.isEmpty() || outOfOperations)
            return nullptr;
        xmlXPathContextPtr ctx = xpath();
        if (!ctx)
            return nullptr;
        const xmlXPathCompExprPtr expr = compile(expression);
        if (!expr)
            return nullptr;
        ctx->node = node ? node : reinterpret_cast<xmlNodePtr>(doc);
        ctx->contextSize = -1;
        ctx->proximityPosition = -1;
        XPathObject result(xmlXPathCompiledEval(expr, ctx));
        if (ctx->opLimit != 0 && ctx->opCount >= ctx->opLimit) {
            outOfOperations = true;
            return nullptr;
        }
        return result;
    }

    QList<HtmlNode> nodesOf(const XPathObject& result) const
    {
        QList<HtmlNode> nodes;
        if (!result || result->type != XPATH_NODESET || !result->nodesetval)
            return nodes;
        const xmlNodeSetPtr set = result->nodesetval;
        nodes.reserve(set->nodeNr);
        for (int i = 0; i < set->nodeNr; ++i) {
            // Namespace nodes are copies that die with the result: never handed out.
            if (set->nodeTab[i]->type != XML_NAMESPACE_DECL)
                nodes.append(set->nodeTab[i]);
        }
        return nodes;
    }

    qsizetype orderOf(const xmlNode* node) const
    {
        return node ? qsizetype(reinterpret_cast<quintptr>(node->_private)) - 1 : -1;
    }

    // The nodes of all lists once each, in document order.
    QList<HtmlNode> joined(QList<HtmlNode> nodes) const
    {
        bool ordered = true;
        for (qsizetype i = 1; i < nodes.size() && ordered; ++i)
            ordered = orderOf(nodes.at(i - 1)) < orderOf(nodes.at(i));
        if (ordered)
            return nodes;
        std::stable_sort(nodes.begin(), nodes.end(),
                         [this](HtmlNode a, HtmlNode b) { return orderOf(a) < orderOf(b); });
        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
        return nodes;
    }

    QList<HtmlNode> run(const Plan& plan, HtmlNode context)
    {
        if (!plan.whole.isEmpty())
            return joined(nodesOf(evaluate(plan.whole, context)));
        QList<HtmlNode> all;
        for (const Branch& branch : plan.branches) {
            all += run(branch, context);
            if (failed)
                return {};
        }
        return plan.branches.size() > 1 ? joined(std::move(all)) : all;
    }

    QList<HtmlNode> run(const Branch& branch, HtmlNode context)
    {
        QList<HtmlNode> nodes{context};
        if (branch.inner) {
            nodes = run(*branch.inner, context);
            if (failed)
                return {};
            if (branch.position > 0)
                nodes = branch.position <= nodes.size()
                            ? QList<HtmlNode>{nodes.at(branch.position - 1)}
                            : QList<HtmlNode>{};
        }
        for (auto part = branch.parts.cbegin(); part != branch.parts.cend(); ++part) {
            if (nodes.isEmpty()) {
                // libxml2 goes on through the steps left with no node, and a
                // step it cannot resolve fails it even so.
                failed = failed || std::any_of(part, branch.parts.cend(), [](const Part& rest) {
                             return rest.failsWhenReached;
                         });
                return {};
            }
            if (nodes.size() == 1) {
                // libxml2's own sort puts a text that follows an element with
                // children before that element's descendants.
                nodes = joined(partNodes(*part, nodes.first()));
            } else {
                QList<HtmlNode> next;
                for (HtmlNode node : std::as_const(nodes)) {
                    next += partNodes(*part, node);
                    if (failed)
                        return {};
                }
                nodes = joined(std::move(next));
            }
            if (failed)
                return {};
        }
        return nodes;
    }

    // The nodes of a part from one node. A part that fails, or gives no
    // node set, fails the whole path, as it fails libxml2's evaluation of it.
    QList<HtmlNode> partNodes(const Part& part, HtmlNode node)
    {
        const XPathObject result = evaluate(part.expression, node);
        if (!result || result->type != XPATH_NODESET) {
            failed = true;
            return {};
        }
        return nodesOf(result);
    }

    const Plan& planOf(const QString& xpath)
    {
        auto plan = plans.find(xpath);
        if (plan == plans.end()) {
            // An expression libxml2 does not take whole gives nothing, even
            // where some of its parts would compile.
            const QByteArray whole = xpath.toUtf8();
            plan =
                plans.insert(xpath, compile(whole) ? makePlan(xpath)
                                                   : std::make_shared<const Plan>(Plan{whole, {}}));
        }
        return **plan;
    }

    // Whether the expression is a union of paths, taken a step at a time,
    // each of whose branches gives nodes: none begins with a function's,
    // a literal's or a variable's value.
    bool isPath(const QString& xpath) { return givesNodes(planOf(xpath)); }

    QList<HtmlNode> select(const QString& xpath, HtmlNode context)
    {
        if (!doc || xpath.isEmpty() || outOfOperations)
            return {};
        const Plan& plan = planOf(xpath);
        failed = false;
        QList<HtmlNode> nodes = run(plan, context ? context : reinterpret_cast<xmlNodePtr>(doc));
        return failed ? QList<HtmlNode>() : nodes;
    }
};

// Each node's order in its _private (plus one: zero is none), and where its
// subtree ends; libxml2's own order of the elements for its sorting.
void HtmlDocument::State::numberNodes()
{
    qint32 next = 0;
    const auto number = [this, &next](xmlNodePtr node) {
        node->_private = reinterpret_cast<void*>(quintptr(next) + 1);
        ends.append(next + 1);
        ++next;
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
                attribute->_private = reinterpret_cast<void*>(quintptr(next) + 1);
                ends.append(next + 1);
                ++next;
            }
        }
    };
    const auto holds = [](xmlNodePtr node) {
        return node->children
               && (node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE
                   || node->type == XML_HTML_DOCUMENT_NODE);
    };
    xmlNodePtr root = reinterpret_cast<xmlNodePtr>(doc);
    number(root);
    xmlNodePtr at = root;
    while (true) {
        if (holds(at)) {
            at = at->children;
            number(at);
            continue;
        }
        ends[orderOf(at)] = next;
        while (at != root && !at->next) {
            at = at->parent;
            ends[orderOf(at)] = next;
        }
        if (at == root)
            break;
        at = at->next;
        number(at);
    }
    xmlXPathOrderDocElems(doc);
}

HtmlDocument::HtmlDocument(const Utf8Page& page, const ParseBudget& budget)
    : m_state(std::make_unique<State>())
{
    UseLibxml();
    m_state->budget = budget;
    if (page.text.isEmpty())
        return;
    const qsizetype length = lengthWithinBudget(page.text, budget);
    m_state->cut = length < page.text.size();
    const int size = int(qMin<qsizetype>(length, INT_MAX));
    // An empty text gives no tree: the page's first item was over the budget.
    if (size == 0)
        return;
    m_state->doc = htmlReadMemory(page.text.data(), size, nullptr, "UTF-8",
                                  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                                      | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC);
    if (m_state->doc)
        m_state->numberNodes();
}

HtmlDocument::HtmlDocument(QByteArrayView bytes, const QByteArray& charset,
                           const ParseBudget& budget)
    : HtmlDocument(
        PageUtf8(bytes, charset.isEmpty() ? QByteArray() : "text/html; charset=" + charset), budget)
{}

HtmlDocument::~HtmlDocument() = default;
HtmlDocument::HtmlDocument(HtmlDocument&& other) noexcept = default;
HtmlDocument& HtmlDocument::operator=(HtmlDocument&& other) noexcept = default;

bool HtmlDocument::isValid() const
{
    return m_state && m_state->doc;
}

bool HtmlDocument::isCut() const
{
    return m_state && m_state->cut;
}

bool HtmlDocument::outOfOperations() const
{
    return m_state && m_state->outOfOperations;
}

unsigned long HtmlDocument::operationsSpent() const
{
    return m_state && m_state->context ? m_state->context->opCount : 0;
}

QList<HtmlNode> HtmlDocument::select(const QString& xpath, HtmlNode context) const
{
    return m_state ? m_state->select(xpath, context) : QList<HtmlNode>();
}

HtmlNode HtmlDocument::first(const QString& xpath, HtmlNode context) const
{
    const QList<HtmlNode> nodes = select(xpath, context);
    return nodes.isEmpty() ? nullptr : nodes.first();
}

// A path is taken a step at a time here too: handed to libxml2 whole, its
// overlapping node sets would cost more than the operations it counts.
bool HtmlDocument::test(const QString& xpath, HtmlNode context) const
{
    if (!m_state || !m_state->doc || xpath.isEmpty())
        return false;
    if (m_state->isPath(xpath))
        return !select(xpath, context).isEmpty();
    const XPathObject result = m_state->evaluate(xpath.toUtf8(), context);
    return result && xmlXPathCastToBoolean(result.get()) == 1;
}

QString HtmlDocument::string(const QString& xpath, HtmlNode context) const
{
    if (!m_state || !m_state->doc || xpath.isEmpty())
        return QString();
    if (m_state->isPath(xpath)) {
        // A node set's string is its first node's, in document order.
        const HtmlNode node = first(xpath, context);
        return node ? takeXml(xmlXPathCastNodeToString(node)) : QString();
    }
    const XPathObject result = m_state->evaluate(xpath.toUtf8(), context);
    return result ? takeXml(xmlXPathCastToString(result.get())) : QString();
}

bool HtmlDocument::isPath(const QString& xpath) const
{
    return m_state && !xpath.isEmpty() && m_state->isPath(xpath);
}

qsizetype HtmlDocument::order(HtmlNode node) const
{
    if (!isValid() || !node || node->type == XML_NAMESPACE_DECL || node->doc != m_state->doc)
        return -1;
    return m_state->orderOf(node);
}

qsizetype HtmlDocument::orderEnd(HtmlNode node) const
{
    const qsizetype at = order(node);
    return at < 0 ? -1 : m_state->ends.at(at);
}

HtmlDocument::Hidden::Hidden(const QList<HtmlNode>& elements)
{
    m_places.reserve(elements.size());
    for (HtmlNode node : elements) {
        if (!node || node->type != XML_ELEMENT_NODE || !node->parent)
            continue;
        const Place place{node, node->parent, node->prev, node->next};
        if (place.prev)
            place.prev->next = place.next;
        else
            place.parent->children = place.next;
        if (place.next)
            place.next->prev = place.prev;
        else
            place.parent->last = place.prev;
        node->prev = node->next = nullptr;
        m_places.append(place);
    }
}

HtmlDocument::Hidden::~Hidden()
{
    // Back in the opposite order, so that each finds its neighbours as it
    // left them.
    for (auto place = m_places.crbegin(); place != m_places.crend(); ++place) {
        place->node->prev = place->prev;
        place->node->next = place->next;
        if (place->prev)
            place->prev->next = place->node;
        else
            place->parent->children = place->node;
        if (place->next)
            place->next->prev = place->node;
        else
            place->parent->last = place->node;
    }
}

QString HtmlDocument::text(HtmlNode node)
{
    QByteArray utf8;
    forEachOwnText(node, [&utf8](const xmlChar* content) {
        utf8 += reinterpret_cast<const char*>(content);
        return true;
    });
    return QString::fromUtf8(utf8);
}

QString HtmlDocument::simplifiedText(HtmlNode node, qsizetype maxChars)
{
    QString out;
    if (maxChars <= 0)
        return out;
    bool space = false;
    forEachOwnText(node, [&](const xmlChar* content) {
        const char* at = reinterpret_cast<const char*>(content);
        qsizetype left = qsizetype(std::strlen(at));
        while (left > 0) {
            // A slice that ends between characters.
            qsizetype take = qMin<qsizetype>(left, 4096);
            while (take < left && take > 0 && (uchar(at[take]) & 0xC0) == 0x80)
                --take;
            if (take == 0)
                take = left;
            const QString slice = QString::fromUtf8(at, take);
            for (const QChar c : slice) {
                if (c.isSpace()) {
                    space = !out.isEmpty();
                    continue;
                }
                if (space) {
                    out += u' ';
                    space = false;
                }
                out += c;
            }
            if (out.size() > maxChars)
                return false;
            at += take;
            left -= take;
        }
        return true;
    });
    return CutText(std::move(out), maxChars);
}

QString HtmlDocument::attribute(HtmlNode node, const char* name)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return QString();
    return takeXml(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
}

QByteArray HtmlDocument::charsetOfContentType(QByteArrayView contentType)
{
    return ContentTypeCharset(contentType);
}

QString CutText(QString text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype length = qMax<qsizetype>(maxChars, 0);
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    text.truncate(length);
    return text;
}

} // namespace sarnivo
