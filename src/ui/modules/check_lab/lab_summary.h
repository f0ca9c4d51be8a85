#pragma once

#include "core/screen_match/similarity_range.h"
#include "ui/modules/check_lab/lab_row.h"

#include <QList>
#include <QString>

#include <optional>

// The lab's tally over its rows: verdicts, what the labels say about them, the similarities that
// would classify every labelled image right, and the points a one-pixel shift would break.
struct LabSummary
{
    struct Fragile
    {
        int point = 0;   // index in the check's points
        QString image;   // the first image where it is fragile
        QPoint at;
        int color = 0;
        int weakest = 0;
        std::optional<screen_match::ColorPoint> steadier;
    };

    int images = 0;
    int done = 0;
    int matches = 0;
    int no_matches = 0;
    int errors = 0;
    int labelled = 0;
    int false_matches = 0;
    int misses = 0;
    int labelled_errors = 0;
    // Without labelled images that were analysed, no value; `range_note` says why.
    std::optional<screen_match::SimilarityRange> range;
    QString range_note;
    QList<Fragile> fragile;

    static LabSummary of(const QList<LabRow> &rows);
    QString counts_text() const;
    QString range_text() const;
    QString fragile_text() const;
};
