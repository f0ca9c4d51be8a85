#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// QJsonObject keeps its keys sorted, but some files give meaning to the order in which they
// write an object's members. This recovers that order from the raw text of a document that has
// already parsed as valid JSON: a small scanner that walks the root object's members, skipping
// strings and nested values without recursion.
class JsonKeyOrder
{
public:
    explicit JsonKeyOrder(QByteArray json);

    // The keys of the root member `section` (an object) in file order; keys the scan cannot
    // place follow in sorted order, so the result always holds exactly the object's keys.
    QStringList keys_of(const QString &section, const QJsonObject &object) const;

private:
    qsizetype section_start(const QString &section) const;
    QStringList object_keys(qsizetype open) const;
    qsizetype skip_space(qsizetype i) const;
    qsizetype skip_string(qsizetype i) const;
    qsizetype skip_value(qsizetype i) const;
    QString string_at(qsizetype start, qsizetype end) const;

    QByteArray m_json;
};
