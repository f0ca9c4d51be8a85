#pragma once

#include <QObject>
#include <QPointer>

class QsciScintilla;

// Marks the line a device error points at in an editor: the line's background, and a box over
// its text, in the error colour. The mark goes when that line is edited, when another line is marked, or on clear().
// One per editor, made on first use and owned by it.
class ErrorLineMarker : public QObject
{
    Q_OBJECT

public:
    // After the editor's bookmark marker.
    static constexpr int MARKER = 2;
    // After the editor's selection highlight.
    static constexpr int INDICATOR = 10;

    static ErrorLineMarker *of(QsciScintilla *editor);
    ~ErrorLineMarker() override;

    // 0-based.
    void mark(int line);
    void clear();
    // The marked line as it stands now (it moves with edits above it), -1 when none.
    int marked_line() const;

private:
    explicit ErrorLineMarker(QsciScintilla *editor);
    void apply_colour();
    void on_modified(int position, int type);

    QsciScintilla *m_editor;
    int m_handle = -1;
};
