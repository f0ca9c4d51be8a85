/*
 * Formats a string for scripts in one of two ways. If every printf-style directive in the format
 * can be parsed, the directive count equals the argument count, and each argument not bound to %s
 * is a number, the printf path is used. That path formats each directive with its own argument and
 * copies the text between directives with "%%" reduced to "%". If any of those checks fails, the
 * brace path is used instead. It fills "{}" or "{n}" placeholders from the arguments and leaves
 * all % signs untouched.
 */
#include "core/lua_api/script_utils.h"

#include <QRegularExpression>

namespace {

struct Directive
{
    qsizetype start = 0;
    qsizetype length = 0;
    QString flags; // flags, width and precision as written
    QChar conversion;
};

bool is_number(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::Bool)
        return false;
    bool ok = false;
    v.toDouble(&ok);
    return ok;
}

// printf directives of `fmt` ("%%" excluded); no value when one is malformed.
std::optional<QList<Directive>> parse_directives(const QString &fmt)
{
    // Width and precision take at most three digits each. Any % that does not start a directive of
    // this form makes the whole format unparseable.
    static const QRegularExpression directive(
        QStringLiteral("%([-+ #0]*(?:\\d{1,3})?(?:\\.\\d{1,3})?)([diouxXeEfFgGcs%])"));
    QList<Directive> list;
    qsizetype pos = 0;
    while ((pos = fmt.indexOf(QLatin1Char('%'), pos)) >= 0) {
        const auto match = directive.match(fmt, pos, QRegularExpression::NormalMatch,
                                           QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return std::nullopt;
        // A "%%" is skipped by its full length, so its second % is never taken as the start of a
        // directive.
        if (match.captured(2) != QLatin1String("%"))
            list.append({pos, match.capturedLength(), match.captured(1), match.captured(2).at(0)});
        pos += match.capturedLength();
    }
    return list;
}

QString format_one(const Directive &d, const QVariant &arg)
{
    const QByteArray flags = d.flags.toLatin1();
    const char conv = d.conversion.toLatin1();
    switch (conv) {
    case 'd':
    case 'i':
        // The flags are spliced in front of an lld conversion, so "%05d" with 3.9 runs "%05lld" on
        // 3 and gives "00003".
        return QString::asprintf(("%" + flags + "lld").constData(),
                                 static_cast<long long>(arg.toDouble()));
    case 'c':
        // %c ignores its flags and takes the argument as one UTF-16 code unit.
        return QString(QChar(static_cast<char16_t>(arg.toInt())));
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        return QString::asprintf(
            ("%" + flags + "ll" + conv).constData(),
            static_cast<unsigned long long>(static_cast<long long>(arg.toDouble())));
    case 's':
        return QString::asprintf(("%" + flags + "s").constData(),
                                 arg.toString().toUtf8().constData());
    default:
        // This branch handles the floating conversions e, E, f, F, g and G. A "%%" never reaches
        // it, since it is never listed as a directive.
        return QString::asprintf(("%" + flags + conv).constData(), arg.toDouble());
    }
}

QString fill_braces(const QString &fmt, const QVariantList &args)
{
    static const QRegularExpression brace(QStringLiteral("\\{(\\d*)\\}"));
    QString out;
    qsizetype last = 0;
    int next = 0;
    for (auto it = brace.globalMatch(fmt); it.hasNext();) {
        const auto match = it.next();
        out += fmt.mid(last, match.capturedStart() - last);
        const QString number = match.captured(1);
        // Empty braces take the next argument in turn, and numbered braces leave that counter
        // alone. For example, "{} {0} {}" with a, b gives "a a b".
        const int index = number.isEmpty() ? next++ : number.toInt();
        if (index >= 0 && index < args.size())
            out += args.at(index).toString();
        else
            out += match.captured(0);
        last = match.capturedEnd();
    }
    out += fmt.mid(last);
    return out;
}

} // namespace

QString ScriptUtils::stringFormat(const QString &fmt, const QVariantList &args)
{
    const auto directives = parse_directives(fmt);
    // A format that failed to parse has no list, so the size check is never reached and the brace
    // path is taken.
    bool fits = directives && directives->size() == args.size();
    for (qsizetype i = 0; fits && i < args.size(); ++i) {
        if (directives->at(i).conversion != QLatin1Char('s') && !is_number(args.at(i)))
            fits = false;
    }
    if (!fits)
        return fill_braces(fmt, args);
    QString out;
    qsizetype last = 0;
    for (qsizetype i = 0; i < directives->size(); ++i) {
        const Directive &d = directives->at(i);
        // The text between directives can hold only "%%" pairs, since any other % would have
        // failed the parse. Collapsing them here gives the single % printf would print.
        out +=
            QString(fmt.mid(last, d.start - last)).replace(QLatin1String("%%"), QLatin1String("%"));
        out += format_one(d, args.at(i));
        last = d.start + d.length;
    }
    out += QString(fmt.mid(last)).replace(QLatin1String("%%"), QLatin1String("%"));
    return out;
}
