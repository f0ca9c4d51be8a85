#include "core/display_text.h"

#include <QList>

namespace {

bool needs_escape(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString escaped(char32_t c)
{
    switch (c) {
    case U'\n':
        return QStringLiteral("\\n");
    case U'\r':
        return QStringLiteral("\\r");
    case U'\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    if (c < 0x100)
        return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u{") +
           QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')) +
           QLatin1Char('}');
}

} // namespace

QString display_text(const QString &text, int max_chars)
{
    QString out;
    qsizetype shown = 0;
    // Only the part that can be shown is looked at, however long the text: that part holds at
    // least max_chars + 1 characters, so a longer text always ends in the ellipsis.
    const QList<uint> ucs4 = QStringView(text).left(qsizetype(max_chars) * 2 + 2).toUcs4();
    for (qsizetype i = 0; i < ucs4.size(); ++i) {
        const char32_t c = ucs4[i];
        const QString piece = needs_escape(c) ? escaped(c) : QString::fromUcs4(&c, 1);
        if (shown + piece.size() > max_chars) {
            out += QChar(0x2026);
            return out;
        }
        out += piece;
        shown += piece.size();
    }
    return out;
}
