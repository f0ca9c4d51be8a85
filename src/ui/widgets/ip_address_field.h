#pragma once

#include "ui/base/themed_frame.h"

#include <QList>

class IPOctetEdit;
class QLabel;

// An IPv4 address typed into four octet boxes with dots between them. The focus moves on by
// itself as each octet fills up.
class IPAddressField : public ThemedFrame
{
    Q_OBJECT

public:
    explicit IPAddressField(QWidget *parent = nullptr);

    // The four boxes joined with "."; an empty box counts as "0".
    QString text() const;
    // Part i of the text (split at ".") goes into box i; boxes without a part are emptied,
    // parts beyond the fourth are dropped.
    void setText(const QString &ip);
    void setPlaceholderText(const QString &text);

    IPOctetEdit *octet(int index) const { return m_octets.value(index); }

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void on_theme_changed() override;

private:
    QList<IPOctetEdit *> m_octets;
    QList<QLabel *> m_dots;
};
