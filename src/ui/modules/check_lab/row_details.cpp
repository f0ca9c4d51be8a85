/*
 * Builds the multi-line details text for one row: name, size, verdict, a block for each traced
 * screen call with per-point readings, a note of calls left untraced, find_color match positions,
 * fragile points, print output and the device result. The verdict and device lines reuse the
 * model's static texts, so they read the same as the table cells.
 */
#include "ui/modules/check_lab/row_details.h"

#include "ui/modules/check_lab/check_results_model.h"

using namespace screen_match;

namespace {

QString colour(int c)
{
    // Six zero-padded hex digits, the same format the summary uses.
    return QStringLiteral("0x%1").arg(c, 6, 16, QLatin1Char('0'));
}

QString region_text(const std::optional<Region> &region)
{
    // A call without a region searched the whole image.
    if (!region)
        return QStringLiteral("整张图");
    return QStringLiteral("(%1, %2) – (%3, %4)")
        .arg(region->x1)
        .arg(region->y1)
        .arg(region->x2)
        .arg(region->y2);
}

QString point_text(const ColorPoint &p)
{
    QString text = QStringLiteral("(%1, %2) %3").arg(p.x).arg(p.y).arg(colour(p.color));
    // The colour offset is shown only when the point has one.
    if (p.offset)
        text += QStringLiteral(" 色偏 %1").arg(colour(*p.offset));
    return text;
}

void add_call(QStringList &lines, const ScreenCall &call)
{
    switch (call.kind) {
    case ScreenCall::Kind::IS_COLORS:
        lines << QStringLiteral("screen.is_colors，相似度 %1: %2")
                     .arg(call.similarity)
                     .arg(call.matched ? QStringLiteral("匹配") : QStringLiteral("不匹配"));
        for (qsizetype i = 0; i < call.points.size(); ++i) {
            // value(i) gives a default-constructed reading when there are fewer readings than
            // points, instead of indexing past the end.
            const PointReading &r = call.readings.value(i);
            // Points are numbered from 1, matching the summary's numbering.
            QString line = QStringLiteral("  第 %1 点 %2: ").arg(i + 1).arg(point_text(call.points[i]));
            if (!r.inside)
                line += QStringLiteral("在图像之外");
            else
                line += QStringLiteral("实际 %1，相似度 %2%3")
                            .arg(colour(r.color))
                            .arg(r.similarity)
                            .arg(r.matches ? QStringLiteral(" ✓") : QStringLiteral(" ✗"));
            lines << line;
        }
        break;
    case ScreenCall::Kind::FIND_COLOR:
        lines << QStringLiteral("screen.find_color，相似度 %1，区域 %2: %3")
                     .arg(call.similarity)
                     .arg(region_text(call.region))
                     .arg(call.matched ? QStringLiteral("(%1, %2)")
                                             .arg(call.position.x())
                                             .arg(call.position.y())
                                       : QStringLiteral("没找到"));
        for (qsizetype i = 0; i < call.points.size(); ++i)
            lines << QStringLiteral("  第 %1 点 %2").arg(i + 1).arg(point_text(call.points[i]));
        break;
    case ScreenCall::Kind::FIND_IMAGE:
        // find_image always shows the best position and its score to two decimals, then ✓ or ✗ for
        // whether that score passed.
        lines << QStringLiteral("screen.find_image %1 (%2 x %3)，相似度 %4，区域 %5: 最佳 (%6, %7) "
                                "得分 %8%9")
                     .arg(call.template_name)
                     .arg(call.template_size.width())
                     .arg(call.template_size.height())
                     .arg(call.similarity)
                     .arg(region_text(call.region))
                     .arg(call.position.x())
                     .arg(call.position.y())
                     .arg(call.score, 0, 'f', 2)
                     .arg(call.matched ? QStringLiteral(" ✓") : QStringLiteral(" ✗"));
        break;
    case ScreenCall::Kind::GET_COLOR:
        lines << QStringLiteral("screen.get_color(%1, %2)").arg(call.position.x()).arg(call.position.y());
        break;
    }
}

} // namespace

QString row_details(const LabRow &row)
{
    QStringList lines;
    lines << row.name;
    // The size appears only once it is valid, since an untested row has an empty QSize.
    if (row.size.isValid())
        lines << QStringLiteral("%1 x %2").arg(row.size.width()).arg(row.size.height());
    // Untested rows stop after the name and size with a not-yet-tested line.
    if (!row.done) {
        lines << QStringLiteral("尚未测试");
        return lines.join(QLatin1Char('\n'));
    }
    lines << QStringLiteral("结果: ") + CheckResultsModel::verdict_text(row);
    if (row.run) {
        for (const ScreenCall &call : row.run->trace.calls)
            add_call(lines, call);
        // The trace may keep fewer calls than it counted. For example, count 12 with 10 kept adds
        // a line for the 2 that are not listed.
        if (row.run->trace.count > row.run->trace.calls.size())
            lines << QStringLiteral("…另有 %1 次调用未列出")
                         .arg(row.run->trace.count - row.run->trace.calls.size());
    }
    if (row.analysis && row.analysis->applicable) {
        const CheckAnalysis &a = *row.analysis;
        // Match positions are listed only for a find_color analysis with at least one match. A
        // trailing ellipsis marks a count larger than the positions kept.
        if (a.call.kind == ScreenCall::Kind::FIND_COLOR && a.matches.count > 0) {
            QStringList places;
            for (const QPoint &p : a.matches.positions)
                places << QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
            QString line = QStringLiteral("匹配的位置共 %1 处: ").arg(a.matches.count) +
                           places.join(QStringLiteral(", "));
            if (a.matches.count > a.matches.positions.size())
                line += QStringLiteral(" …");
            lines << line;
        }
        // Only entries present and flagged fragile get a line; each shows its position and weakest
        // neighbour similarity.
        for (qsizetype i = 0; i < a.fragile.size(); ++i) {
            const auto &f = a.fragile[i];
            if (!f || !f->fragile)
                continue;
            QString line = QStringLiteral("边缘点: 第 %1 点 (%2, %3)，相邻像素最低相似度 %4")
                               .arg(i + 1)
                               .arg(a.positions[i].x())
                               .arg(a.positions[i].y())
                               .arg(f->weakest);
            // The steadier point is added only when the analysis found one.
            if (f->steadier)
                line += QStringLiteral("；附近更稳的点 (%1, %2) %3")
                            .arg(f->steadier->x)
                            .arg(f->steadier->y)
                            .arg(colour(f->steadier->color));
            lines << line;
        }
    }
    if (row.run && !row.run->output.isEmpty())
        lines << QStringLiteral("print 输出:") << row.run->output.trimmed();
    // The device line includes the agreement note whenever there is a desk run to compare.
    if (row.device) {
        lines << QStringLiteral("设备: ") + CheckResultsModel::device_text(row);
    }
    return lines.join(QLatin1Char('\n'));
}
