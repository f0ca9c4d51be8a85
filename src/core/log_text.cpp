#include "core/log_text.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

namespace {

constexpr int INDENT = 2;

bool looks_like_json(const QString &message)
{
    // A cheap bracket check, so most plain messages skip the JSON parse.
    if (message.size() < 2)
        return false;
    const QChar first = message.front();
    const QChar last = message.back();
    return (first == u'{' && last == u'}') || (first == u'[' && last == u']');
}

bool is_space(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

int hex_value(QStringView text, qsizetype at)
{
    // Returns -1 when fewer than four characters remain or they are not hex.
    if (at + 4 > text.size())
        return -1;
    bool ok = false;
    const int value = text.mid(at, 4).toInt(&ok, 16);
    return ok ? value : -1;
}

// Copies the string literal that starts at `i` (its opening quote) and answers the index after
// its closing quote. \u escapes of printable characters become the characters themselves, as
// does \/; the escapes that JSON needs stay.
qsizetype copy_string(QStringView text, qsizetype i, QString &out)
{
    out += u'"';
    ++i;
    while (i < text.size() && text[i] != u'"') {
        if (text[i] != u'\\' || i + 1 >= text.size()) {
            out += text[i++];
            continue;
        }
        const QChar kind = text[i + 1];
        if (kind == u'/') {
            out += u'/';
            i += 2;
            continue;
        }
        const int code = kind == u'u' ? hex_value(text, i + 2) : -1;
        if (code < 0x20 || code == u'"' || code == u'\\') {
            out += text.mid(i, kind == u'u' ? 6 : 2);
            i += kind == u'u' ? 6 : 2;
            continue;
        }
        if (QChar::isHighSurrogate(char16_t(code))) {
            const bool paired = i + 7 < text.size() && text[i + 6] == u'\\' &&
                                text[i + 7] == u'u' &&
                                QChar::isLowSurrogate(char16_t(qMax(0, hex_value(text, i + 8))));
            if (paired) {
                out += QChar(char16_t(code));
                out += QChar(char16_t(hex_value(text, i + 8)));
                i += 12;
            } else {
                out += text.mid(i, 6);
                i += 6;
            }
            continue;
        }
        if (QChar::isLowSurrogate(char16_t(code)))
            out += text.mid(i, 6);
        else
            out += QChar(char16_t(code));
        i += 6;
    }
    out += u'"';
    // The input parsed as JSON, so the closing quote exists and i + 1 lands just past it.
    return i + 1;
}

qsizetype skip_space(QStringView text, qsizetype i)
{
    while (i < text.size() && is_space(text[i]))
        ++i;
    return i;
}

// The raw text of a document that parsed as JSON, laid out again; empty when it grows past
// `max_chars` (deep nesting indents every line). A scan rather than a walk of the parsed value
// keeps the members in their order and needs no recursion.
QString reindent(QStringView text, qsizetype max_chars)
{
    QString out;
    out.reserve(qMin(text.size() * 2, max_chars));
    int depth = 0;
    const auto new_line = [&] {
        out += u'\n';
        out += QString(depth * INDENT, u' ');
    };
    qsizetype i = 0;
    // Whitespace outside strings is dropped, and all layout comes from brackets, commas and
    // colons. Example: {"a":[1,2]} becomes six lines: {, then "a": [ at two spaces, 1, and 2 at
    // four, ] at two, and }.
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'"') {
            i = copy_string(text, i, out);
        } else if (c == u'{' || c == u'[') {
            const qsizetype next = skip_space(text, i + 1);
            const QChar close = c == u'{' ? u'}' : u']';
            out += c;
            // Empty containers stay compact as {} or [] instead of opening an indented block.
            if (next < text.size() && text[next] == close) {
                out += close;
                i = next + 1;
                continue;
            }
            ++depth;
            new_line();
            ++i;
        } else if (c == u'}' || c == u']') {
            --depth;
            new_line();
            out += c;
            ++i;
        } else if (c == u',') {
            out += u',';
            new_line();
            ++i;
        } else if (c == u':') {
            out += QStringLiteral(": ");
            ++i;
        } else if (is_space(c)) {
            ++i;
        } else {
            out += c;
            ++i;
        }
        // Checked after every step, so an oversized layout stops early; the empty result makes
        // indent_json keep the original message.
        if (out.size() > max_chars)
            return QString();
    }
    return out;
}

qsizetype utf8_size(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Example: a counts 1 byte, é 2, 中 3 and a surrogate pair 4; a lone surrogate counts 3.
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

} // namespace

namespace log_text {

QString indent_json(const QString &message, qsizetype max_chars)
{
    if (!looks_like_json(message))
        return message;
    QJsonParseError error;
    // The parsed document is discarded; parsing only proves the text is JSON, so reindent can rely
    // on its brackets and string literals.
    QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return message;
    const QString laid_out = reindent(message, max_chars);
    return laid_out.isEmpty() ? message : laid_out;
}

QString cap(QStringView message, qsizetype max_chars)
{
    if (message.size() <= max_chars)
        return message.toString();
    qsizetype keep = qMax<qsizetype>(0, max_chars);
    // Backing off one unit keeps the cut from splitting a surrogate pair.
    if (keep > 0 && message.at(keep - 1).isHighSurrogate())
        --keep;
    QStringView rest = message.mid(keep);
    qsizetype omitted = 0;
    // A line cut before (the store keeps more than a view line shows) is cut again: the note
    // says everything left out, not the earlier note's bytes.
    static const QRegularExpression earlier(QStringLiteral(" …\\((\\d+) 字节已省略\\)$"));
    const QRegularExpressionMatch match = earlier.match(rest);
    // Example: capping abcdefgh followed by an earlier note counting 100 bytes at 5 keeps abcde
    // and reports 103, the earlier 100 plus the three bytes of fgh. The kept part plus the note
    // can be longer than max_chars.
    if (match.hasMatch()) {
        omitted = match.capturedView(1).toLongLong();
        rest.chop(match.capturedLength());
    }
    omitted += utf8_size(rest);
    return message.left(keep).toString() + QStringLiteral(" …(%1 字节已省略)").arg(omitted);
}

QString resolve_escapes(const QString &text)
{
    const qsizetype first = text.indexOf(u'\\');
    if (first < 0)
        return text;
    QString out;
    out.reserve(text.size());
    out += QStringView(text).left(first);
    // Escapes are read left to right, so a doubled backslash is consumed before the character
    // after it. An unknown escape keeps its backslash and the next character is read normally, and
    // a trailing backslash stays.
    for (qsizetype i = first; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        switch (text[i + 1].unicode()) {
        case u'\\':
            out += u'\\';
            break;
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        default:
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

QString cap(const QString &message, qsizetype max_chars)
{
    // A message within the limit is returned unchanged, without building a view.
    return message.size() <= max_chars ? message : cap(QStringView(message), max_chars);
}

QString prepare(const QString &message)
{
    // A cut line is no JSON any more; its escapes only make it shorter.
    const QString capped = cap(message);
    if (capped.size() != message.size())
        return resolve_escapes(capped);
    // Laying out JSON can push the message past the limit, so it is capped again. Because
    // resolve_escapes runs after indent_json, \n escapes kept inside JSON strings become real line
    // breaks.
    return cap(resolve_escapes(indent_json(message)));
}

} // namespace log_text
