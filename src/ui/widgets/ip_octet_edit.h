#pragma once

#include <QLineEdit>

// One of the four boxes of an IP address field: up to three digits, 0 to 255. Typing on past a
// full octet, ".", and the arrow keys at its edges move to the neighbouring box.
class IPOctetEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit IPOctetEdit(QWidget *parent = nullptr);

    // Whether the last next_field came from a full octet (rather than a key).
    bool moved_on_by_typing() const { return m_moved_on_by_typing; }
    // The next key, if it is a ".", is swallowed: someone typing "127.0" after the box moved
    // on by itself would otherwise skip a box.
    void swallow_next_dot() { m_swallow_dot = true; }

Q_SIGNALS:
    void next_field();
    void prev_field();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void on_text_edited(const QString &text);

    bool m_moved_on_by_typing = false;
    bool m_swallow_dot = false;
};
