#include "ui/modules/sidebar/explorer_node.h"

#include "ui/modules/sidebar/file_explorer.h"
#include "ui/modules/sidebar/file_icons.h"

#include <algorithm>
#include <utility>

namespace {

// Case-insensitive order of names without building lower-case copies.
bool name_less(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        const char16_t lx =
            x < 0x80 ? char16_t(x >= 'A' && x <= 'Z' ? x + 32 : x) : QChar::toLower(x);
        const char16_t ly =
            y < 0x80 ? char16_t(y >= 'A' && y <= 'Z' ? y + 32 : y) : QChar::toLower(y);
        if (lx != ly)
            return lx < ly;
    }
    return a.size() < b.size();
}

// The first sixteen characters of a name, ASCII letters lower-cased, packed so that comparing
// keys compares those characters; only names whose first sixteen characters are ASCII get one.
struct SortKey
{
    quint64 head = 0;
    quint64 tail = 0;
    bool valid = true;
};

SortKey sort_key(const QString &name)
{
    SortKey key;
    const qsizetype n = std::min<qsizetype>(name.size(), 16);
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = name[i].unicode();
        if (c >= 0x80) {
            key.valid = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c += 32;
        quint64 &word = i < 8 ? key.head : key.tail;
        word |= quint64(c) << (56 - 8 * (i % 8));
    }
    return key;
}

struct Sortable
{
    SortKey key;
    QString name;
    qsizetype icon = 0; // index into the folder's icons
    bool usable = true;
};

// Case-insensitive name order; names equal but for case keep their exact order, so the result
// never depends on the order of the listing. The keys settle most comparisons at once.
inline bool sorts_before(const Sortable &a, const Sortable &b)
{
    if (a.key.valid && b.key.valid) {
        if (a.key.head != b.key.head)
            return a.key.head < b.key.head;
        if (a.key.tail != b.key.tail)
            return a.key.tail < b.key.tail;
    }
    const QString &x = a.name;
    const QString &y = b.name;
    if (name_less(x, y))
        return true;
    return !name_less(y, x) && x < y;
}

// The extension with its dot, as a view into the name; empty when there is none.
QStringView extension_of(const QString &name)
{
    for (qsizetype i = name.size() - 1; i > 0; --i) {
        if (name[i] == QLatin1Char('.'))
            return QStringView(name).mid(i);
    }
    return {};
}

} // namespace

ExplorerNode::ExplorerNode(QString name, QString project_path, const QIcon &icon)
    : m_name(std::move(name)), m_project_path(std::move(project_path)), m_icon(icon),
      m_is_dir(true), m_is_project(true)
{
}

ExplorerNode::ExplorerNode(QString name, bool is_dir, const QIcon &icon)
    : m_name(std::move(name)), m_icon(icon), m_is_dir(is_dir), m_is_project(false)
{
}

QList<QTreeWidgetItem *> ExplorerNode::make_children(std::vector<FolderEntry> entries)
{
    // Keys and icons are worked out in listing order, while each name's characters are at hand;
    // after sorting, the names are only moved, never read, which spares cache misses per node.
    std::vector<Sortable> folders;
    std::vector<Sortable> files;
    files.reserve(entries.size());
    // Icons are looked up once per extension; a folder holds few kinds of file. Spellings of one
    // extension in other cases get entries of their own.
    std::vector<std::pair<QString, QIcon>> icons;
    for (FolderEntry &entry : entries) {
        if (entry.is_dir) {
            folders.push_back({sort_key(entry.name), std::move(entry.name), 0, entry.name_valid});
            continue;
        }
        const QStringView ext = extension_of(entry.name);
        auto icon = std::find_if(icons.begin(), icons.end(),
                                 [ext](const auto &known) { return known.first == ext; });
        if (icon == icons.end()) {
            icons.emplace_back(ext.toString(), file_icons::icon_for(entry.name));
            icon = icons.end() - 1;
        }
        files.push_back(
            {sort_key(entry.name), std::move(entry.name), icon - icons.begin(), entry.name_valid});
    }
    // A lambda, so that the comparison is inlined into the sort.
    const auto before = [](const Sortable &a, const Sortable &b) { return sorts_before(a, b); };
    std::sort(folders.begin(), folders.end(), before);
    std::sort(files.begin(), files.end(), before);

    QList<QTreeWidgetItem *> children;
    children.reserve(qsizetype(entries.size()));
    const QIcon folder_icon = file_icons::folder_icon();
    const auto mark_unusable = [](ExplorerNode *node) {
        node->m_usable = false;
        node->m_name = QStringLiteral("⚠️ ") + node->m_name;
        node->setToolTip(0, unusable_name_note());
    };
    for (Sortable &item : folders) {
        auto *node = new ExplorerNode(std::move(item.name), true, folder_icon);
        // A folder that cannot be reached is not offered for expanding.
        if (item.usable)
            node->addChild(new QTreeWidgetItem);
        else
            mark_unusable(node);
        children << node;
    }
    for (Sortable &item : files) {
        auto *node = new ExplorerNode(std::move(item.name), false, icons[size_t(item.icon)].second);
        if (!item.usable)
            mark_unusable(node);
        children << node;
    }
    return children;
}

QString ExplorerNode::unusable_name_note()
{
    return QStringLiteral("名称不是有效的 UTF-8 编码，无法在此打开或修改");
}

QString ExplorerNode::path() const
{
    if (m_is_project)
        return m_project_path;
    if (!m_usable)
        return QString();
    // Only project and folder nodes have node children.
    const auto *folder = static_cast<const ExplorerNode *>(parent());
    if (!folder)
        return m_name;
    const QString base = folder->path();
    return base.endsWith(QLatin1Char('/')) ? base + m_name : base + QLatin1Char('/') + m_name;
}

QVariant ExplorerNode::data(int column, int role) const
{
    if (column == 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_name;
        case Qt::DecorationRole:
            return m_icon.isNull() ? QVariant() : QVariant(m_icon);
        case FileExplorer::ROLE_PATH:
            return path();
        case FileExplorer::ROLE_IS_DIR:
            return m_is_dir;
        case FileExplorer::ROLE_IS_PROJECT:
            return m_is_project;
        case FileExplorer::ROLE_LOADED:
            return m_is_dir ? QVariant(m_loaded) : QVariant();
        default:
            break;
        }
    }
    return QTreeWidgetItem::data(column, role);
}

void ExplorerNode::setData(int column, int role, const QVariant &value)
{
    if (column == 0 && role == FileExplorer::ROLE_LOADED) {
        m_loaded = value.toBool();
        return;
    }
    QTreeWidgetItem::setData(column, role, value);
}
