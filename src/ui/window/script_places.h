#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class LeftPanel;
class LuaEditorWidget;
class QsciScintilla;

// Where the scripts run from the editor live, so that a device error naming one ("main.lua:10:")
// opens that page, or its file, at that line with the line marked. The mark goes when the line
// is edited or the next run starts.
class ScriptPlaces : public QObject
{
    Q_OBJECT

public:
    explicit ScriptPlaces(QObject *parent = nullptr);

    void set_panel(LeftPanel *panel);
    // A run of `page` starts; the device knows its script as `device_file`.
    void remember(const QString &device_file, LuaEditorWidget *page);
    void clear_mark();
    // Opens the place an error names (`file` as the device wrote it, line 1-based) and marks
    // the line; false, with a warning in the log, when no page or file here is that script.
    bool open(const QString &file, int line);

private:
    struct Place
    {
        QPointer<LuaEditorWidget> page;
        QString path;
    };

    LuaEditorWidget *find_page(const QString &name) const;
    bool show_page(LuaEditorWidget *page) const;

    QPointer<LeftPanel> m_panel;
    QHash<QString, Place> m_places;
    QPointer<QsciScintilla> m_marked;
};
