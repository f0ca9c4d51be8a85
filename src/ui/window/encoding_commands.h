#pragma once

#include "core/editor/text_file.h"

#include <QObject>
#include <QPointer>

class LeftPanel;
class QLabel;
class QMenu;

// The status bar's encoding label: it names how the current page is saved ("UTF-8",
// "UTF-8 BOM", "GB18030", with the line ending in its tooltip), and a click on it offers to save
// the page in another encoding, which the page keeps from then on.
class EncodingCommands : public QObject
{
    Q_OBJECT

public:
    EncodingCommands(QObject *parent, LeftPanel *panel, QLabel *label);

    // The menu the label opens, as it would open now (the caller owns it).
    QMenu *build_menu();
    // Saves the current page in `format` (asking for a name when it has none).
    void save_in(const text_file::TextFormat &format);

private:
    void show_current();

    LeftPanel *m_panel;
    QPointer<QLabel> m_label;
};
