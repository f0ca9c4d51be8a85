#pragma once

#include <QJsonObject>
#include <QString>

namespace screen_match {

// The expected outcomes of checks on the images of a folder, kept in the folder's
// "qrv-labels.json": {"version": 1, "labels": {"<check>": {"<image path relative to the
// folder, with />": "match" | "nomatch"}}}. The lab writes it, qrv-check reads it.
class LabelsFile
{
public:
    enum class Label
    {
        NONE,
        MATCH,
        NO_MATCH
    };

    static constexpr qint64 MAX_BYTES = 16 * 1024 * 1024;
    static QString file_name() { return QStringLiteral("qrv-labels.json"); }
    static QString path_in(const QString &dir);

    // Reads the folder's file. A missing file is an empty, healthy one; a file that cannot be
    // read or does not follow the format leaves the labels empty and says why in error().
    static LabelsFile read(const QString &dir);

    bool exists() const { return m_exists; }
    bool is_broken() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

    Label label(const QString &check, const QString &image) const;
    // Every label of one check: image path → "match" / "nomatch".
    QJsonObject labels_of(const QString &check) const;
    int count() const;

    // Sets (or, with NONE, removes) one label and writes the file at once: the file is read
    // again, only this entry changes, and the new file replaces the old one atomically. A file
    // that is broken is first copied aside (its name in `backup`) so nothing it held is lost.
    // Nothing is written when the label is already so. False, with the reason, when the file
    // cannot be written.
    static bool set_label(const QString &dir, const QString &check, const QString &image,
                          Label label, QString *error, QString *backup = nullptr);

    static QString label_word(Label label);
    // "应匹配", "不应匹配"; empty for no label.
    static QString label_text(Label label);

private:
    QJsonObject m_labels;
    QString m_error;
    bool m_exists = false;
};

} // namespace screen_match
