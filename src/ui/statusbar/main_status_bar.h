#pragma once

#include <QStatusBar>
#include <QString>

class QLabel;

// The window's bottom bar: device connection, editor position, encoding, language, and the
// temporary messages of the whole window (which cover the labels while shown).
class MainStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit MainStatusBar(QWidget *parent = nullptr);
    ~MainStatusBar() override;

    void show_message(const QString &text, int timeout_ms = 3000);
    void set_status(const QString &text, int timeout_ms = 0);
    void set_connection_status(bool connected, const QString &device = QString());
    void update_editor_position(int line, int col);
    void set_encoding(const QString &text);
    void set_language(const QString &text);

    bool is_connected() const { return m_connected; }
    QLabel *connection_label() const { return m_connection; }
    QLabel *position_label() const { return m_position; }
    QLabel *encoding_label() const { return m_encoding; }
    QLabel *language_label() const { return m_language; }

Q_SIGNALS:
    // A click on the connection label (its tooltip offers to connect a device).
    void connection_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *add_label(const QString &text, int min_width, bool separator,
                      const QString &object_name);
    void apply_style();

    bool m_connected = false;
    QLabel *m_connection = nullptr;
    QLabel *m_position = nullptr;
    QLabel *m_encoding = nullptr;
    QLabel *m_language = nullptr;
};
