/*
 * Table model over a list of LabRow that turns each row into seven text columns plus a foreground
 * colour. Rows are replaced with a model reset, added with an insert, or changed in place through
 * update_row, which signals the whole row as changed. The static verdict, label and device helpers
 * are also used for the summary and details text. Their rules therefore decide what counts as
 * wrong everywhere. Display and tooltip roles return the same text.
 */
#include "ui/modules/check_lab/check_results_model.h"

#include <QBrush>

using screen_match::CheckVerdict;
using screen_match::LabelsFile;
using screen_match::ScreenCall;

namespace {

// Up to 10 significant digits with no trailing zeros: 12.5 gives "12.5", 100.0 gives "100".
QString number_text(double v)
{
    return QString::number(v, 'g', 10);
}

// Returns empty until the row has a run. For an applicable is_colors analysis it lists each
// point's similarity: points outside the image get the outside word, and misses get ✗. Other
// analysed calls report the best reachable similarity, or that none works. Fragile points,
// find_image scores and the call count follow.
QString detail_text(const LabRow &row)
{
    if (!row.run)
        return {};
    QStringList parts;
    if (row.analysis && row.analysis->applicable) {
        const screen_match::CheckAnalysis &a = *row.analysis;
        if (a.call.kind == ScreenCall::Kind::IS_COLORS) {
            QStringList values;
            for (const screen_match::PointReading &r : a.call.readings) {
                if (!r.inside)
                    values << QStringLiteral("图外");
                else
                    values << QString::number(r.similarity) + (r.matches ? QString() : QStringLiteral("✗"));
            }
            parts << QStringLiteral("各点相似度 ") + values.join(QStringLiteral(", "));
        } else if (a.best_similarity) {
            // A best similarity that is not below NO_SIMILARITY_POINTS is left out of the text.
            if (*a.best_similarity < screen_match::NO_SIMILARITY_POINTS)
                parts << QStringLiteral("最高可达相似度 %1").arg(*a.best_similarity);
        } else {
            parts << QStringLiteral("任何相似度都找不到");
        }
        // A bool adds as 0 or 1, so this counts the entries that are present and marked fragile.
        int fragile = 0;
        for (const auto &f : a.fragile)
            fragile += f && f->fragile;
        if (fragile > 0)
            parts << QStringLiteral("边缘点 %1 个").arg(fragile);
    }
    // Every traced find_image call adds its score with one decimal.
    for (const ScreenCall &call : row.run->trace.calls) {
        if (call.kind == ScreenCall::Kind::FIND_IMAGE)
            parts << QStringLiteral("找图得分 %1").arg(call.score, 0, 'f', 1);
    }
    // The count is mentioned only when the check made more than one call.
    if (row.run->trace.count > 1)
        parts << QStringLiteral("调用 %1 次").arg(row.run->trace.count);
    return parts.join(QStringLiteral("；"));
}

QString position_text(const LabRow &row)
{
    if (!row.run || !row.run->verdict.position)
        return QStringLiteral("-");
    const QPointF p = *row.run->verdict.position;
    QString text = QStringLiteral("(%1, %2)").arg(number_text(p.x()), number_text(p.y()));
    // With several matches a count is appended, e.g. 3 matches gives "(10, 20)" followed by the
    // 3-places note.
    if (row.analysis && row.analysis->applicable && row.analysis->matches.count > 1)
        text += QStringLiteral(" 等 %1 处").arg(row.analysis->matches.count);
    return text;
}

} // namespace

CheckResultsModel::CheckResultsModel(QObject *parent) : QAbstractTableModel(parent) {}

void CheckResultsModel::set_rows(QList<LabRow> rows)
{
    // A reset rather than row signals, because the whole list is swapped at once.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void CheckResultsModel::append_row(LabRow row)
{
    const int at = int(m_rows.size());
    beginInsertRows(QModelIndex(), at, at);
    m_rows.append(std::move(row));
    endInsertRows();
}

// An out-of-range index is silently ignored. All columns are signalled because the change may
// touch any field.
void CheckResultsModel::update_row(int i, const std::function<void(LabRow &)> &change)
{
    if (i < 0 || i >= m_rows.size())
        return;
    change(m_rows[i]);
    Q_EMIT dataChanged(index(i, 0), index(i, COLUMN_COUNT - 1));
}

// Repaints every cell so new colours show at once. On an empty list no signal is sent, since
// index(-1, …) would be invalid.
void CheckResultsModel::set_colors(const QColor &wrong, const QColor &normal)
{
    m_wrong = wrong;
    m_normal = normal;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, COLUMN_COUNT - 1));
}

int CheckResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CheckResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

bool CheckResultsModel::contradicts_label(const LabRow &row)
{
    // Rows that are pending or unlabelled never contradict.
    if (!row.done || row.label == LabelsFile::Label::NONE)
        return false;
    // A load error or a missing run contradicts any label.
    if (!row.load_error.isEmpty() || !row.run)
        return true;
    const CheckVerdict::Outcome want = row.label == LabelsFile::Label::MATCH
                                           ? CheckVerdict::Outcome::MATCH
                                           : CheckVerdict::Outcome::NO_MATCH;
    // An ERROR outcome equals neither wanted outcome, so it also contradicts.
    return row.run->verdict.outcome != want;
}

bool CheckResultsModel::device_disagrees(const LabRow &row)
{
    // Both a device result and a desk run are needed to compare.
    if (!row.device || !row.run)
        return false;
    if (!row.device->ok)
        return true;
    // Positions compare as optionals, so one side having a position and the other not counts as a
    // disagreement.
    return row.device->verdict.outcome != row.run->verdict.outcome ||
           row.device->verdict.position != row.run->verdict.position;
}

QString CheckResultsModel::device_text(const LabRow &row)
{
    if (!row.device)
        return QString();
    if (!row.device->ok)
        return QStringLiteral("出错: ") + row.device->error;
    QString text = outcome_text(row.device->verdict);
    if (row.device->verdict.position) {
        text += QStringLiteral(" (%1, %2)")
                    .arg(number_text(row.device->verdict.position->x()),
                         number_text(row.device->verdict.position->y()));
    }
    // The agreement note is added only when there is a desk run to compare against.
    if (!row.run)
        return text;
    return text + (device_disagrees(row) ? QStringLiteral("，与桌面不一致")
                                         : QStringLiteral("，与桌面一致"));
}

QString CheckResultsModel::verdict_text(const LabRow &row)
{
    // Pending rows show an ellipsis. The ✓ or ✗ prefix is added only when the row carries a label.
    if (!row.done)
        return QStringLiteral("…");
    QString text;
    if (!row.load_error.isEmpty())
        text = QStringLiteral("出错: ") + row.load_error;
    else if (row.run)
        text = outcome_text(row.run->verdict);
    if (row.label != LabelsFile::Label::NONE)
        text = (contradicts_label(row) ? QStringLiteral("✗ ") : QStringLiteral("✓ ")) + text;
    return text;
}

QString CheckResultsModel::cell_text(const LabRow &row, int column) const
{
    switch (column) {
    case IMAGE:
        return row.name;
    case LABEL:
        return LabelsFile::label_text(row.label);
    case VERDICT:
        return verdict_text(row);
    case POSITION:
        return position_text(row);
    case TIME:
        // One decimal: 3.14159 ms shows as "3.1 ms".
        return row.run ? QStringLiteral("%1 ms").arg(row.run->verdict.ms, 0, 'f', 1) : QString();
    case DETAIL:
        return detail_text(row);
    case DEVICE:
        return device_text(row);
    default:
        return QString();
    }
}

QVariant CheckResultsModel::data(const QModelIndex &index, int role) const
{
    // Only the row is range-checked here; an unknown column falls to cell_text's default empty
    // text.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const LabRow &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cell_text(row, index.column());
    case Qt::ForegroundRole: {
        // The verdict cell is wrong when it contradicts the label, or when a done row has a load
        // error or an ERROR outcome even without a label. The device cell is wrong when the device
        // disagrees.
        const bool wrong =
            (index.column() == VERDICT &&
             (contradicts_label(row) ||
              (row.done && (!row.load_error.isEmpty() ||
                            (row.run && row.run->verdict.outcome == CheckVerdict::Outcome::ERROR))))) ||
            (index.column() == DEVICE && device_disagrees(row));
        // Before set_colors both colours are invalid, so the view's default colour applies.
        if (wrong && m_wrong.isValid())
            return QBrush(m_wrong);
        if (m_normal.isValid())
            return QBrush(m_normal);
        return {};
    }
    default:
        return {};
    }
}

QVariant CheckResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The order must match the Column enum, since section indexes this array directly.
    static const char *const titles[COLUMN_COUNT] = {"图像", "标注", "结果", "位置",
                                                     "耗时", "详情", "设备"};
    return section >= 0 && section < COLUMN_COUNT ? QString::fromUtf8(titles[section]) : QVariant();
}
