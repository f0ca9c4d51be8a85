/*
 * Splits a multipart/form-data request body into named parts, using the boundary taken from the
 * Content-Type header. parse walks the body one delimiter at a time. From each part's headers it
 * reads only the Content-Disposition name and filename, and it keeps the raw bytes up to the next
 * CRLF and delimiter as the content. part then looks a name up in that list.
 */
#include "multipart_form.h"

namespace {

// Finds `name` among the semicolon-separated items of a header value, comparing names
// case-insensitively, and strips one pair of surrounding quotes; for `form-data; name="file"` and
// the name "name" it returns `file`. An item with no '=', or with nothing before it, is skipped,
// and an absent parameter gives an empty array.
QByteArray parameter(const QByteArray &header, const QByteArray &name)
{
    for (QByteArray item : header.split(';')) {
        item = item.trimmed();
        const qsizetype eq = item.indexOf('=');
        if (eq <= 0 || item.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray value = item.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

std::optional<MultipartForm> MultipartForm::parse(const QByteArray &content_type,
                                                  const QByteArray &body, QString *error)
{
    const QByteArray boundary = parameter(content_type, "boundary");
    // Any media type other than multipart/form-data is refused, as is a boundary that is missing
    // or longer than 200 bytes.
    if (!content_type.trimmed().toLower().startsWith("multipart/form-data") || boundary.isEmpty() ||
        boundary.size() > 200) {
        *error = QStringLiteral("not a multipart/form-data body with a boundary");
        return std::nullopt;
    }
    const QByteArray delimiter = "--" + boundary;
    MultipartForm form;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0) {
        *error = QStringLiteral("the boundary does not occur in the body");
        return std::nullopt;
    }
    while (true) {
        pos += delimiter.size();
        // After each delimiter, "--" ends the form, CRLF begins another part, and anything else
        // counts as malformed.
        if (body.mid(pos, 2) == "--")
            return form; // the closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            break;
        pos += 2;
        const qsizetype head_end = body.indexOf("\r\n\r\n", pos);
        if (head_end < 0)
            break;
        Part part;
        for (const QByteArray &line : body.mid(pos, head_end - pos).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-disposition") {
                const QByteArray value = line.mid(colon + 1).trimmed();
                part.name = parameter(value, "name");
                part.filename = parameter(value, "filename");
            }
        }
        const qsizetype content_start = head_end + 4;
        // The content ends at the CRLF before the next delimiter, so those two bytes belong to the
        // delimiter and not to the content.
        const qsizetype next = body.indexOf("\r\n" + delimiter, content_start);
        if (next < 0)
            break;
        part.content = body.mid(content_start, next - content_start);
        if (form.m_parts.size() >= MAX_PARTS) {
            *error = QStringLiteral("more than %1 parts").arg(MAX_PARTS);
            return std::nullopt;
        }
        form.m_parts.append(part);
        // Skipping the CRLF leaves pos on the delimiter's leading "--", so the loop's first step
        // moves past the whole delimiter.
        pos = next + 2;
    }
    *error = QStringLiteral("the multipart body is cut short or malformed");
    return std::nullopt;
}

// Returns the first part with that name, or null; the pointer stays valid only while the form's
// part list is unchanged.
const MultipartForm::Part *MultipartForm::part(const QByteArray &name) const
{
    for (const Part &p : m_parts) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}
