#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A multipart/form-data body split into its parts (name, file name, content).
class MultipartForm
{
public:
    struct Part
    {
        QByteArray name;
        QByteArray filename;
        QByteArray content;
    };

    static constexpr int MAX_PARTS = 64;

    // `content_type` is the request's Content-Type header with its boundary parameter.
    static std::optional<MultipartForm> parse(const QByteArray &content_type,
                                              const QByteArray &body, QString *error);

    const Part *part(const QByteArray &name) const;

private:
    QList<Part> m_parts;
};
