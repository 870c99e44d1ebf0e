#include "RegexMatches.h"

#include "extract/Charset.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <clocale>
#include <locale.h>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

template <auto Free>
struct Pcre2Deleter
{
    template <typename T>
    void operator()(T* object) const
    {
        Free(object);
    }
};

using CompileContext =
    std::unique_ptr<pcre2_compile_context, Pcre2Deleter<pcre2_compile_context_free>>;
using MatchContext = std::unique_ptr<pcre2_match_context, Pcre2Deleter<pcre2_match_context_free>>;
using Code = std::unique_ptr<pcre2_code, Pcre2Deleter<pcre2_code_free>>;
using MatchData = std::unique_ptr<pcre2_match_data, Pcre2Deleter<pcre2_match_data_free>>;

struct TablesDeleter
{
    void operator()(const uint8_t* tables) const { pcre2_maketables_free(nullptr, tables); }
};

// Character classes and case folding of single-byte characters as in the
// "C" locale, whatever locale the process runs under (QCoreApplication adopts
// the user's). The tables never change, so they are built once.
const uint8_t* cLocaleTables()
{
    static const std::unique_ptr<const uint8_t, TablesDeleter> tables([] {
        const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        const locale_t previous = uselocale(cLocale);
        const uint8_t* built = pcre2_maketables(nullptr);
        uselocale(previous);
        freelocale(cLocale);
        return built;
    }());
    return tables.get();
}

// Work one call may spend. The interpreter's own match limit starts afresh at
// every starting point, so it cannot stop a page that sends the engine
// through the rest of the text from thousands of starting points: such a
// list would take minutes or hours. For the interpreter a budget covers the
// whole call instead, counted in steps of the engine (one step each time it
// reaches an item of the pattern, through automatic callouts).
//
// Steps taken where the engine has not been before in this call are paid for
// by the new text itself, up to kStepsPerNewByte for each byte it reaches; a
// search that walks the page once, lazy groups included, needs two or three.
// Steps taken on text it has already been through (a new starting point
// going over the same ground again, backtracking) come out of
// kStepsOverOldText. Real pages need little of that; a hostile page spends it
// in a fraction of a second, and its list ends there. In all, a call takes at
// most kStepsPerNewByte steps per byte plus kStepsOverOldText.
//
// The JIT counts its own limit over a whole search, so it runs without the
// callouts, which would cost it more time than the search itself, and gets
// the same allowance as its match limit for each search.
constexpr quint64 kStepsPerNewByte = 4;
constexpr quint64 kStepsOverOldText = 4'000'000;

struct WorkBudget
{
    quint64 overOldTextLeft = kStepsOverOldText;
    quint64 newTextLeft = 0;
    PCRE2_SIZE furthest = 0; // the furthest the engine has reached in the text
};

int spendStep(pcre2_callout_block* block, void* data)
{
    auto* budget = static_cast<WorkBudget*>(data);
    if (block->current_position >= budget->furthest) {
        budget->newTextLeft += kStepsPerNewByte * (block->current_position - budget->furthest);
        budget->furthest = block->current_position;
        if (budget->newTextLeft > 0) {
            --budget->newTextLeft;
            return 0;
        }
    }
    if (budget->overOldTextLeft == 0)
        return PCRE2_ERROR_CALLOUT;
    --budget->overOldTextLeft;
    return 0;
}

uint32_t compileOptions(RegexOptions options, bool countSteps)
{
    // Auto callouts let spendStep() count the engine's work for the budget.
    uint32_t result = countSteps ? PCRE2_AUTO_CALLOUT : 0;
    if (!options.testFlag(RegexOption::ByteWise))
        result |= PCRE2_UTF;
    if (options.testFlag(RegexOption::Caseless))
        result |= PCRE2_CASELESS;
    if (options.testFlag(RegexOption::DotAll))
        result |= PCRE2_DOTALL;
    return result;
}

Code compile(const QString& pattern, RegexOptions options, bool countSteps)
{
    if (pattern.isEmpty())
        throw RegexError(0, u"empty pattern"_s);
    const QByteArray utf8 = Utf8Of(pattern);

    const CompileContext context(pcre2_compile_context_create(nullptr));
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);
    pcre2_set_character_tables(context.get(), cLocaleTables());

    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.constData()), PCRE2_SIZE(utf8.size()),
                            compileOptions(options, countSteps), &errorCode, &errorOffset,
                            context.get()));
    if (!code) {
        PCRE2_UCHAR text[256];
        pcre2_get_error_message(errorCode, text, sizeof text);
        // The compiler counts bytes of the UTF-8 copy; callers know the pattern as UTF-16.
        const qsizetype offset = QString::fromUtf8(utf8.constData(), qsizetype(errorOffset)).size();
        throw RegexError(offset, QString::fromUtf8(reinterpret_cast<const char*>(text)));
    }
    return code;
}

// A pattern made ready for both matchers: the interpreter's code counts its
// steps, the JIT's does not need to; no JIT code where none can be made (no
// JIT on this machine, or no executable memory).
struct CompiledPattern
{
    Code counted;
    Code jitted;
};

// Patterns once compiled are kept: the parsers run the same few over every
// page, and compiling one, its JIT code above all, costs more than searching
// a short page. Compiled code is only read while matching, so threads share
// it; a pattern in use stays alive when the store lets go of it.
std::shared_ptr<const CompiledPattern> compiled(const QString& pattern, RegexOptions options)
{
    // Far more than the parsers use; a caller with ever new patterns gets
    // a fresh store now and then instead of an ever larger one.
    constexpr qsizetype kKept = 32;
    using Key = std::pair<QString, unsigned>;
    static QMutex mutex;
    static QHash<Key, std::shared_ptr<const CompiledPattern>> store;

    const Key key(pattern, options.toInt());
    {
        const QMutexLocker locker(&mutex);
        if (const auto found = store.constFind(key); found != store.cend())
            return *found;
    }
    auto made = std::make_shared<CompiledPattern>();
    made->counted = compile(pattern, options, true);
    made->jitted = compile(pattern, options, false);
    if (pcre2_jit_compile(made->jitted.get(), PCRE2_JIT_COMPLETE) != 0)
        made->jitted.reset();

    const QMutexLocker locker(&mutex);
    if (store.size() >= kKept)
        store.clear();
    // Another thread may have made the same meanwhile: either will do.
    return *store.insert(key, std::move(made));
}

bool isContinuationByte(PCRE2_UCHAR byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

RegexError::RegexError(qsizetype offset, const QString& message)
    : std::runtime_error(
        u"Regular expression error at offset %1: %2"_s.arg(QString::number(offset), message)
            .toStdString()),
      m_offset(offset), m_message(message)
{}

qsizetype RegexError::offset() const
{
    return m_offset;
}

QString RegexError::message() const
{
    return m_message;
}

void ForEachRegexMatch(QByteArrayView utf8, const QString& pattern, RegexOptions options,
                       const std::function<void(RegexMatch)>& use, RegexEngine engine)
{
    const std::shared_ptr<const CompiledPattern> code = compiled(pattern, options);
    const pcre2_code* const counted = code->counted.get();
    // Without JIT code the interpreter runs the same search.
    const pcre2_code* const jitted =
        engine == RegexEngine::JitWhenAvailable ? code->jitted.get() : nullptr;

    // A view of nothing may have no data; the engine wants an address.
    static const char nothing = 0;
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(utf8.data() ? utf8.data() : &nothing);
    const auto length = PCRE2_SIZE(utf8.size());

    WorkBudget budget;
    const MatchContext context(pcre2_match_context_create(nullptr));
    pcre2_set_callout(context.get(), spendStep, &budget);
    const MatchData matchData(pcre2_match_data_create_from_pattern(counted, nullptr));

    PCRE2_SIZE offset = 0;
    // The first search checks the whole text once; later ones skip the check,
    // which would otherwise walk the rest of the page again for every match.
    uint32_t utfCheck = 0;
    while (offset <= length) {
        const uint32_t flags = PCRE2_NOTEMPTY | utfCheck;
        int rc = PCRE2_ERROR_JIT_STACKLIMIT;
        if (jitted) {
            const quint64 allowance = kStepsPerNewByte * (length - offset) + kStepsOverOldText;
            pcre2_set_match_limit(context.get(), uint32_t(qMin<quint64>(allowance, UINT32_MAX)));
            rc =
                pcre2_match(jitted, subject, length, offset, flags, matchData.get(), context.get());
        }
        // The JIT's stack is small and fixed; the interpreter keeps its
        // backtracking on the heap and gets much further.
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
            pcre2_set_match_limit(context.get(), UINT32_MAX);
            rc = pcre2_match(counted, subject, length, offset, flags, matchData.get(),
                             context.get());
        }
        if (rc < 0)
            break; // no further match, or the engine gave up: the list ends here
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData.get());
        use({qsizetype(ovector[0]), qsizetype(ovector[1])});
        offset = ovector[1];
        // "\C" can end a match inside a character. Searching on from there
        // unchecked would read a split character; checked, the engine refuses
        // the offset and the list ends.
        utfCheck = offset < length && isContinuationByte(subject[offset]) ? 0 : PCRE2_NO_UTF_CHECK;
    }
}

QList<RegexMatch> RegexMatches(QByteArrayView utf8, const QString& pattern, RegexOptions options,
                               RegexEngine engine)
{
    QList<RegexMatch> matches;
    ForEachRegexMatch(
        utf8, pattern, options, [&matches](RegexMatch match) { matches.append(match); }, engine);
    return matches;
}

QStringList RegexMatchTexts(const QString& text, const QString& pattern, RegexOptions options,
                            RegexEngine engine)
{
    const QByteArray utf8 = Utf8Of(text);
    QStringList texts;
    for (const RegexMatch& match : RegexMatches(utf8, pattern, options, engine))
        texts.append(QString::fromUtf8(utf8.constData() + match.begin, match.size()));
    return texts;
}

} // namespace sarnivo
