#pragma once

#include "core/screen_match/check_verdict.h"
#include "core/screen_match/labels_file.h"

#include <QString>
#include <QStringList>

#include <cstdio>

// qrv-check's output: one row per check and image, as a readable table or as JSON lines, and
// the tally that decides the exit status.
class CheckReport
{
public:
    struct Row
    {
        QString check;
        QString image;
        screen_match::LabelsFile::Label expected = screen_match::LabelsFile::Label::NONE;
        screen_match::CheckVerdict verdict;
    };

    CheckReport(FILE *out, bool json) : m_out(out), m_json(json) {}

    void add(const Row &row);
    // The table's closing lines (JSON output has none); the tally goes to `err`.
    void finish(FILE *err);

    // A labelled row whose outcome differs from its label (an error never holds).
    static bool fails(const Row &row);
    bool all_hold() const { return m_failed == 0; }

    static QString json_line(const Row &row);
    // Columns a text takes in a terminal (wide characters count two).
    static int display_width(const QString &text);

private:
    FILE *m_out;
    bool m_json;
    QList<QStringList> m_table;
    int m_rows = 0;
    int m_labelled = 0;
    int m_failed = 0;
    int m_false_matches = 0;
    int m_misses = 0;
    int m_errors = 0;
};
