/*
 * Builds a fixed-size IPv4 entry from four IPOctetEdit fields with dot labels between them. Each
 * octet's text change is re-emitted as textChanged carrying the whole address, and next_field and
 * prev_field move focus to the neighbouring octet. text, setText and setPlaceholderText join or
 * split the address at dots.
 */
#include "ui/widgets/ip_address_field.h"

#include "ui/widgets/ip_octet_edit.h"

#include <QHBoxLayout>
#include <QLabel>

IPAddressField::IPAddressField(QWidget *parent) : ThemedFrame(parent)
{
    setFixedSize(180, 28);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            auto *dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            m_dots << dot;
            layout->addWidget(dot);
        }
        auto *octet = new IPOctetEdit(this);
        m_octets << octet;
        layout->addWidget(octet);
        connect(octet, &QLineEdit::textChanged, this, [this] { Q_EMIT textChanged(text()); });
    }
    for (int i = 0; i < 4; ++i) {
        IPOctetEdit *octet = m_octets[i];
        // After an octet moves on because of typing, the next one is told to swallow_next_dot;
        // using next as context ends the connection if that octet is destroyed.
        if (i + 1 < 4)
            connect(octet, &IPOctetEdit::next_field, m_octets[i + 1],
                    [octet, next = m_octets[i + 1]] {
                        if (octet->moved_on_by_typing())
                            next->swallow_next_dot();
                        next->setFocus(Qt::TabFocusReason);
                    });
        if (i > 0)
            connect(octet, &IPOctetEdit::prev_field, m_octets[i - 1],
                    [prev = m_octets[i - 1]] { prev->setFocus(Qt::BacktabFocusReason); });
    }
    on_theme_changed();
}

QString IPAddressField::text() const
{
    QStringList parts;
    for (const IPOctetEdit *octet : m_octets)
        parts << (octet->text().isEmpty() ? QStringLiteral("0") : octet->text());
    return parts.join(QLatin1Char('.'));
}

void IPAddressField::setText(const QString &ip)
{
    const QStringList parts = ip.split(QLatin1Char('.'));
    // Parts past the fourth are ignored and missing ones clear their octet: "10.1" fills 10 and 1
    // and empties the last two; no value is checked here.
    for (int i = 0; i < m_octets.size(); ++i)
        m_octets[i]->setText(i < parts.size() ? parts[i] : QString());
}

void IPAddressField::setPlaceholderText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < m_octets.size(); ++i)
        m_octets[i]->setPlaceholderText(i < parts.size() ? parts[i] : QString());
}

void IPAddressField::on_theme_changed()
{
    setStyleSheet(QStringLiteral("IPAddressField { background-color: %1; border: 1px solid %2;"
                                 " border-radius: 4px; }"
                                 "IPAddressField QLabel { color: %3; background: transparent; }"
                                 "IPAddressField QLineEdit { color: %3; }")
                      .arg(get_color(QStringLiteral("bg_primary")),
                           get_color(QStringLiteral("border")),
                           get_color(QStringLiteral("fg_primary"))));
}
