#pragma once

#include "ui/base/themed_dialog.h"

class QLabel;
class QLineEdit;
class QIntValidator;

// Asks for a line number from 1 to the document's line count; lives for one use, run modally.
// Go with a number out of range or no number at all does nothing and leaves the dialog open.
class GotoLineDialog : public ThemedDialog
{
    Q_OBJECT

public:
    // Lines are 1-based.
    explicit GotoLineDialog(int current_line = 1, int max_line = 1, QWidget *parent = nullptr);

    void set_max_line(int max_line);
    // Refills the field with the line and selects it.
    void set_current_line(int line);
    int max_line() const { return m_max_line; }

Q_SIGNALS:
    void goto_line(int line);

protected:
    void on_theme_changed() override;

private:
    void go();

    int m_max_line = 1;
    QLabel *m_label = nullptr;
    QLineEdit *m_field = nullptr;
    QIntValidator *m_validator = nullptr;
};
