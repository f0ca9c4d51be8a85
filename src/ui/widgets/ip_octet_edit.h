#pragma once

#include <QLineEdit>

// One of the four boxes of an IP address field: up to three digits, 0 to 255. Typing on past a
// full octet, ".", and the arrow keys at its edges move to the neighbouring box.
class IPOctetEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit IPOctetEdit(QWidget *parent = nullptr);

Q_SIGNALS:
    void next_field();
    void prev_field();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void on_text_edited(const QString &text);
};
