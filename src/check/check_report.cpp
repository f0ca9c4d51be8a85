/*
 * Turns check results into qrv-check's report, one row per check and image. add updates the
 * counters for every row; in JSON mode it writes the row at once, otherwise it keeps the row's
 * cells for the table. finish sizes each column by terminal width, prints the table, then writes
 * the tally line to the error stream. fails decides what a failure is, and all_hold on the tally
 * gives the caller its exit status.
 */
#include "check_report.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using screen_match::CheckVerdict;
using screen_match::LabelsFile;

namespace {

// Serialises one value by wrapping it in a one-element array and cutting off the brackets, so
// strings get Qt's JSON quoting and escaping; the array text ["a"] becomes "a" with its quotes.
QString json_value(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString json_number(double v)
{
    // Fifteen significant digits in 'g' form, so 12.0 prints as 12 and 0.5 as 0.5, with no
    // trailing zeros.
    return QString::number(v, 'g', 15);
}

QString expected_or_dash(LabelsFile::Label label)
{
    const QString text = LabelsFile::label_text(label);
    // Any label whose text is empty shows as a dash, so the column never holds a blank cell.
    return text.isEmpty() ? QStringLiteral("-") : text;
}

void write_line(FILE *out, const QString &line)
{
    // The newline is appended after UTF-8 encoding, and fwrite is given an explicit length.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
}

} // namespace

int CheckReport::display_width(const QString &text)
{
    int width = 0;
    // Counts per code point, not per UTF-16 unit, so a character above U+FFFF in the listed ranges
    // is one item counted as two columns; every code point outside the ranges counts one,
    // combining marks included.
    for (const uint c : text.toUcs4()) {
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

bool CheckReport::fails(const Row &row)
{
    // An unlabelled row never fails. A MATCH label fails on any other outcome, ERROR included; a
    // NO_MATCH label falls through and fails on anything but NO_MATCH, so ERROR fails there too.
    switch (row.expected) {
    case LabelsFile::Label::NONE:
        return false;
    case LabelsFile::Label::MATCH:
        return row.verdict.outcome != CheckVerdict::Outcome::MATCH;
    case LabelsFile::Label::NO_MATCH:
        break;
    }
    return row.verdict.outcome != CheckVerdict::Outcome::NO_MATCH;
}

QString CheckReport::json_line(const Row &row)
{
    const CheckVerdict &v = row.verdict;
    // An empty label word is written as JSON null rather than as an empty string.
    const QString expected = LabelsFile::label_word(row.expected);
    QStringList fields = {
        QStringLiteral("\"check\":") + json_value(row.check),
        QStringLiteral("\"image\":") + json_value(row.image),
        QStringLiteral("\"expected\":") +
            (expected.isEmpty() ? QStringLiteral("null") : json_value(expected)),
        QStringLiteral("\"got\":") + json_value(screen_match::outcome_word(v.outcome)),
        QStringLiteral("\"x\":") +
            (v.position ? json_number(v.position->x()) : QStringLiteral("null")),
        QStringLiteral("\"y\":") +
            (v.position ? json_number(v.position->y()) : QStringLiteral("null")),
        QStringLiteral("\"ms\":") + QString::number(v.ms, 'f', 3),
    };
    // Only ERROR rows get the error field, so every other line has exactly seven fields.
    if (v.outcome == CheckVerdict::Outcome::ERROR)
        fields.append(QStringLiteral("\"error\":") + json_value(v.error));
    return QLatin1Char('{') + fields.join(QLatin1Char(',')) + QLatin1Char('}');
}

void CheckReport::add(const Row &row)
{
    // The counters are updated the same way in both modes, so the tally does not depend on the
    // output format.
    ++m_rows;
    if (row.expected != LabelsFile::Label::NONE)
        ++m_labelled;
    if (row.verdict.outcome == CheckVerdict::Outcome::ERROR)
        ++m_errors;
    const bool failed = fails(row);
    if (failed) {
        ++m_failed;
        // A failed row that is neither MATCH nor NO_MATCH, that is an ERROR, counts only in
        // m_failed, so false matches plus misses can be fewer than the failures.
        if (row.verdict.outcome == CheckVerdict::Outcome::MATCH)
            ++m_false_matches;
        else if (row.verdict.outcome == CheckVerdict::Outcome::NO_MATCH)
            ++m_misses;
    }
    // Each JSON line is flushed at once so a reader sees results as they come, and nothing is kept
    // in m_table.
    if (m_json) {
        write_line(m_out, json_line(row));
        std::fflush(m_out);
        return;
    }
    QString position = QStringLiteral("-");
    if (row.verdict.position) {
        position = QStringLiteral("(%1, %2)")
                       .arg(json_number(row.verdict.position->x()),
                            json_number(row.verdict.position->y()));
    }
    QString outcome = outcome_text(row.verdict);
    // Multi-line outcomes such as error messages are folded onto one line, so each table row takes
    // exactly one line.
    outcome.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_table.append({failed ? QStringLiteral("✗") : QStringLiteral(" "), row.check, row.image,
                    expected_or_dash(row.expected), outcome, position,
                    QString::number(row.verdict.ms, 'f', 1) + QStringLiteral(" ms")});
}

void CheckReport::finish(FILE *err)
{
    // With no rows, the header is not printed either.
    if (!m_json && !m_table.isEmpty()) {
        const QStringList header = {QString(), QStringLiteral("检查"), QStringLiteral("图像"),
                                    QStringLiteral("期望"), QStringLiteral("结果"),
                                    QStringLiteral("位置"), QStringLiteral("耗时")};
        // Widths start from the header titles, so no column is ever narrower than its title.
        QList<int> widths;
        for (const QString &h : header)
            widths.append(display_width(h));
        for (const QStringList &cells : m_table) {
            // The outcome column (an error message may be long) is the last one padded.
            for (int c = 0; c < cells.size(); ++c)
                widths[c] = std::max(widths[c], display_width(cells[c]));
        }
        const auto format = [&widths](const QStringList &cells) {
            QString line;
            for (int c = 0; c < cells.size(); ++c) {
                line += cells[c];
                // Every cell but the last is padded to its column width plus two spaces: in a
                // column 7 wide, "abc" (width 3) gets 7 - 3 + 2 = 6 spaces.
                if (c + 1 < cells.size())
                    line += QString(widths[c] - display_width(cells[c]) + 2, QLatin1Char(' '));
            }
            return line;
        };
        write_line(m_out, format(header));
        for (const QStringList &cells : m_table)
            write_line(m_out, format(cells));
    }
    // The table is flushed before the tally goes to err, so when both streams share a terminal the
    // tally comes after the table.
    std::fflush(m_out);
    const QString tally =
        QStringLiteral("共 %1 行，已标注 %2 行，其中不符 %3 行（误匹配 %4，漏匹配 %5），出错 %6 行")
            .arg(m_rows)
            .arg(m_labelled)
            .arg(m_failed)
            .arg(m_false_matches)
            .arg(m_misses)
            .arg(m_errors);
    write_line(err, tally);
}
