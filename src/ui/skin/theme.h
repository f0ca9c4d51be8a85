#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The token tables every widget styles itself from. Both colour themes define the same tokens;
// spacing, radius, size and font tables are shared by both.
namespace theme {

inline const QString DARK = QStringLiteral("dark");
inline const QString LIGHT = QStringLiteral("light");

// Shown for a colour token that no theme defines, so the mistake is visible on screen.
inline const QString MISSING_COLOR = QStringLiteral("#FF00FF");

struct FontToken
{
    QString family_list; // style-sheet form, e.g. Menlo, Monaco, "SF Mono", monospace
    int size = 0;        // points
    bool bold = false;
};

// Colour tokens in table order.
const QStringList &color_tokens();
// The colour table of "dark" or "light"; any other name gives an empty table.
const QHash<QString, QString> &colors(const QString &theme_name);

const QHash<QString, int> &spacings();
const QHash<QString, int> &radii();
const QHash<QString, int> &sizes();
const QHash<QString, FontToken> &fonts();

// The family list split at commas, each entry trimmed of blanks and quote characters.
QStringList split_families(const QString &family_list);

} // namespace theme
