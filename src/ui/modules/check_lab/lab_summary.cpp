/*
 * Tallies the rows into a LabSummary in one pass, skipping rows that are not done. Each done row
 * counts once as an error, a match or a no-match. Labelled rows also count contradictions by kind
 * and supply similarity samples. Fragile points are recorded once per point index. After the pass
 * the fragile list is sorted, and either a similarity range is computed or a note explains why
 * there is none.
 */
#include "ui/modules/check_lab/lab_summary.h"

#include "ui/modules/check_lab/check_results_model.h"

using screen_match::CheckVerdict;
using screen_match::LabelsFile;

namespace {

QString colour_text(int color)
{
    // Six zero-padded hex digits: 255 gives "0x0000ff".
    return QStringLiteral("0x%1").arg(color, 6, 16, QLatin1Char('0'));
}

} // namespace

LabSummary LabSummary::of(const QList<LabRow> &rows)
{
    LabSummary s;
    s.images = int(rows.size());
    QList<screen_match::LabelledBest> samples;
    bool unanalysed_label = false;
    bool offsets_only = false;
    for (const LabRow &row : rows) {
        if (!row.done)
            continue;
        ++s.done;
        // The same error rule the model uses for the red verdict colour: a load error, no run, or
        // an ERROR outcome.
        const bool error = !row.load_error.isEmpty() || !row.run ||
                           row.run->verdict.outcome == CheckVerdict::Outcome::ERROR;
        if (error)
            ++s.errors;
        else if (row.run->verdict.outcome == CheckVerdict::Outcome::MATCH)
            ++s.matches;
        else
            ++s.no_matches;
        if (row.label != LabelsFile::Label::NONE) {
            ++s.labelled;
            // An errored contradiction counts as a labelled error. Otherwise a MATCH label means
            // the check missed, and any other label means it matched where it should not.
            if (CheckResultsModel::contradicts_label(row)) {
                if (error)
                    ++s.labelled_errors;
                else if (row.label == LabelsFile::Label::MATCH)
                    ++s.misses;
                else
                    ++s.false_matches;
            }
            // Each sample pairs the best similarity with whether the image is labelled as a match.
            // Any labelled row that errored or lacks an applicable analysis sets unanalysed_label,
            // which later withholds the range.
            if (!error && row.analysis && row.analysis->applicable) {
                samples.append({row.analysis->best_similarity, row.label == LabelsFile::Label::MATCH});
                offsets_only = offsets_only ||
                               row.analysis->best_similarity == screen_match::NO_SIMILARITY_POINTS;
            } else {
                unanalysed_label = true;
            }
        }
        if (row.analysis && row.analysis->applicable) {
            const screen_match::CheckAnalysis &a = *row.analysis;
            for (qsizetype i = 0; i < a.fragile.size(); ++i) {
                const auto &f = a.fragile[i];
                if (!f || !f->fragile)
                    continue;
                // The first row in list order wins. Later rows fragile at the same point index are
                // skipped, so `image` names that first row.
                const bool known = std::any_of(s.fragile.begin(), s.fragile.end(),
                                               [i](const Fragile &x) { return x.point == i; });
                if (!known) {
                    // The position and the configured colour come from the same point index as the
                    // fragile entry.
                    s.fragile.append({int(i), row.name, a.positions[i], a.call.points[i].color,
                                      f->weakest, f->steadier});
                }
            }
        }
    }
    // Sorted by point index, since points were collected in row order.
    std::sort(s.fragile.begin(), s.fragile.end(),
              [](const Fragile &a, const Fragile &b) { return a.point < b.point; });
    // Checked in this order: no labels at all; then no samples or any labelled row left
    // unanalysed; then a check whose best similarity was the no-similarity value; only otherwise
    // is the range computed.
    if (s.labelled == 0) {
        s.range_note = QStringLiteral("标注图像后可推算合适的相似度范围");
    } else if (samples.isEmpty() || unanalysed_label) {
        s.range_note = QStringLiteral("相似度范围只对单次 is_colors / find_color 调用的检查推算"
                                      "（且已标注的图像都没有出错）");
    } else if (offsets_only) {
        s.range_note = QStringLiteral("该检查只用色偏，相似度不起作用");
    } else {
        s.range = screen_match::similarity_range(samples);
    }
    return s;
}

QString LabSummary::counts_text() const
{
    QString text = QStringLiteral("%1/%2 张: 匹配 %3，不匹配 %4，出错 %5")
                       .arg(done)
                       .arg(images)
                       .arg(matches)
                       .arg(no_matches)
                       .arg(errors);
    // The labelled part is added only when some image has a label.
    if (labelled > 0) {
        text += QStringLiteral("；已标注 %1: 误匹配 %2，漏匹配 %3")
                    .arg(labelled)
                    .arg(false_matches)
                    .arg(misses);
        if (labelled_errors > 0)
            text += QStringLiteral("，出错 %1").arg(labelled_errors);
    }
    return text;
}

QString LabSummary::range_text() const
{
    // With no range computed, the stored note explains why.
    if (!range)
        return range_note;
    if (!range->any)
        return QStringLiteral("没有哪个相似度能把所有已标注图像都分对");
    // Equal bounds mean exactly one value works, e.g. low = high = 90.
    if (range->low == range->high)
        return QStringLiteral("只有相似度 %1 能把所有已标注图像都分对").arg(range->low);
    return QStringLiteral("相似度 %1–%2 能把所有已标注图像都分对").arg(range->low).arg(range->high);
}

QString LabSummary::fragile_text() const
{
    QStringList lines;
    for (const Fragile &f : fragile) {
        // Points are shown one-based, so index 0 reads as point 1.
        QString line = QStringLiteral("边缘点: 第 %1 点 (%2, %3) %4，在 %5 上相邻像素最低相似度 %6")
                           .arg(f.point + 1)
                           .arg(f.at.x())
                           .arg(f.at.y())
                           .arg(colour_text(f.color), f.image)
                           .arg(f.weakest);
        // The alternative point is optional, so the line states whether a steadier point exists
        // nearby.
        if (f.steadier) {
            line += QStringLiteral("；附近更稳的点 (%1, %2) %3")
                        .arg(f.steadier->x)
                        .arg(f.steadier->y)
                        .arg(colour_text(f.steadier->color));
        } else {
            line += QStringLiteral("；附近没有更稳的点");
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}
