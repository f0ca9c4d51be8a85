#pragma once

#include "ui/modules/check_lab/lab_row.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>

// The lab's table: one row per screenshot with its label, the check's verdict, where it matched,
// how long it took, the similarities the check met and, after a device run, the device's verdict.
class CheckResultsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        IMAGE,
        LABEL,
        VERDICT,
        POSITION,
        TIME,
        DETAIL,
        DEVICE,
        COLUMN_COUNT
    };

    explicit CheckResultsModel(QObject *parent = nullptr);

    void set_rows(QList<LabRow> rows);
    void append_row(LabRow row);
    const QList<LabRow> &rows() const { return m_rows; }
    const LabRow &row(int i) const { return m_rows[i]; }
    void update_row(int i, const std::function<void(LabRow &)> &change);

    // Colours of the wrong and the right verdicts, from the theme.
    void set_colors(const QColor &wrong, const QColor &normal);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Texts the table and the summary share.
    static QString verdict_text(const LabRow &row);
    // Whether the row's verdict contradicts its label (an error contradicts any label).
    static bool contradicts_label(const LabRow &row);
    static QString device_text(const LabRow &row);
    // Whether the device's verdict differs from the desk's.
    static bool device_disagrees(const LabRow &row);

private:
    QString cell_text(const LabRow &row, int column) const;

    QList<LabRow> m_rows;
    QColor m_wrong;
    QColor m_normal;
};
