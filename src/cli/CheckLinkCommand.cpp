/*
 * Implements the check-link command. CheckShareLinks checks every URL at once against the
 * configured share services and returns a verdict keyed by URL. The results are then printed in
 * the order the URLs were given. Each line, or each JSON object, holds the URL, the state word and
 * the reason, and JSON adds the disk word taken from the URL. The exit status is 0 whenever the
 * arguments were usable, whatever the states.
 */
#include "Commands.h"
#include "JsonText.h"
#include "ShareCheck.h"

#include "shares/ShareLink.h"
#include "shares/ShareState.h"

#include <QJsonArray>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace sarnivo::cli {

namespace {

const char kHelp[] =
    "  sarnivo-cli check-link [--format json] URL...\n"
    "      Check whether each cloud-disk share link still opens: Baidu\n"
    "      (https://pan.baidu.com/s/1..., /share/init?surl=...,\n"
    "      /share/link?shareid=...&uk=...), Quark (https://pan.quark.cn/s/...),\n"
    "      Aliyun (https://www.alipan.com/s/..., www.aliyundrive.com), 115\n"
    "      (https://115.com/s/..., 115cdn.com) and 123 (https://www.123pan.com/s/...,\n"
    "      123684.com, 123865.com). An extraction code in the link (?pwd=..., or\n"
    "      115's ?password=...) is tried where the disk allows it.\n"
    "      Each disk's service is asked one link a second at most, the disks side by\n"
    "      side; answers are kept in $XDG_CACHE_HOME/sarnivo/shares (by default\n"
    "      ~/.cache/sarnivo/shares) for the next run of either program. One line per\n"
    "      URL in the order given:\n"
    "      the URL, the state and the reason, separated by tabs and escaped as parse\n"
    "      escapes fields. The state is one of valid, needs_code (opens with an\n"
    "      extraction code), dead (the service says it is gone), unknown (no answer\n"
    "      that says either way: no connection, an HTTP error, the service asking to\n"
    "      slow down) and unsupported (no share link). Each disk's own service is\n"
    "      asked unless Config.ini in the current directory names another in section\n"
    "      [Shares], key baidu, quark, aliyun, 115 or 123.\n"
    "      --format json prints one JSON array instead, in the order given, with\n"
    "      each link's disk (baidu, quark, aliyun, 115, 123; empty for no share):\n"
    "        [{\"url\": \"...\", \"disk\": \"baidu\", \"state\": \"valid\",\n"
    "          \"reason\": \"...\"}, ...]\n";

void declare(QCommandLineParser& parser)
{
    parser.addOption(FormatOption(false));
    parser.addPositionalArgument(u"URL"_s, u"A share link to check."_s, u"URL..."_s);
}

int run(const QCommandLineParser& parser, QTextStream& out)
{
    const std::optional<RowFormat> format = FormatOf(parser, false);
    const QStringList urls = parser.positionalArguments();
    // Nothing is checked without at least one URL, or with an unknown format.
    if (!format || urls.isEmpty())
        return UsageError(kCheckLinkCommand);
    const QHash<QString, ShareVerdict> verdicts = CheckShareLinks(urls, ConfiguredShareServices());

    const bool json = *format == RowFormat::Json;
    if (json)
        out << '[';
    // The loop stops at the first write error on out, so a closed pipe does not keep the rest
    // being formatted.
    for (qsizetype i = 0; i < urls.size() && out.status() == QTextStream::Ok; ++i) {
        const QString& url = urls.at(i);
        // value() gives a default ShareVerdict for a URL missing from the hash; a URL given twice
        // shares one key and prints its verdict twice.
        const ShareVerdict verdict = verdicts.value(url);
        const QString state = ShareStateWord(verdict.state);
        if (json) {
            static const JsonObjectText object{"url", "disk", "state", "reason"};
            const QJsonArray values{url, ShareDiskWordOf(url), state, verdict.reason};
            // Unlike check's output, these objects are joined on one line with ", ".
            out << (i > 0 ? ", " : "") << QString::fromUtf8(object(values));
        } else {
            out << EscapeField(url) << '\t' << state << '\t' << EscapeField(verdict.reason) << '\n';
        }
    }
    if (json)
        out << "]\n";
    return 0;
}

} // namespace

const Command kCheckLinkCommand{"check-link", "check-link [--format text|json] URL...", kHelp,
                                declare, run};

} // namespace sarnivo::cli
