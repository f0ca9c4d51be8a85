/*
 * Runs a text search over a list of folders on a background worker and shows the hits as a tree of
 * files, each with its matching lines. start_search checks the pattern, stops any running worker,
 * raises a generation counter and starts a new SearchWorker. Signals from older workers carry an
 * older generation and are dropped. Each hit goes through show_hit, which files it under its file
 * node, updates that file's count and works out which slice of the line to show and where the
 * match lies in it for the delegate. Clicking a line asks for a preview; double-clicking opens the
 * file.
 */
#include "ui/modules/sidebar/search_panel.h"

#include "core/workspace/line_matcher.h"
#include "core/workspace/search_worker.h"
#include "ui/modules/sidebar/panel_title_bar.h"
#include "ui/modules/sidebar/search_result_delegate.h"
#include "ui/skin/skin_manager.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int ROLE_PATH = Qt::UserRole;
constexpr int ROLE_LINE = Qt::UserRole + 1;
// At most this many characters of a line are shown in a row.
constexpr int SHOWN_LINE_CHARS = 150;
// Characters kept before a match that lies past SHOWN_LINE_CHARS.
constexpr int SHOWN_CONTEXT_CHARS = 20;

// The skin has no accent colour of its own; the focus colour serves.
const QString ACCENT_TOKEN = QStringLiteral("border_focus");

} // namespace

SearchPanel::SearchPanel(QWidget *parent) : ThemedFrame(parent)
{
    setObjectName(QStringLiteral("SearchPanel"));
    build_layout();
    on_theme_changed();
}

// Workers are the panel's children until they delete themselves. Each one still present is
// disconnected first, so none of its signals reaches a panel being destroyed, then stopped and
// waited for.
SearchPanel::~SearchPanel()
{
    // Workers left running by earlier searches end within their current line.
    const QList<SearchWorker *> workers = findChildren<SearchWorker *>();
    for (SearchWorker *worker : workers) {
        disconnect(worker, nullptr, this, nullptr);
        worker->stop();
        worker->wait();
    }
}

void SearchPanel::build_layout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Created without a parent; PanelTitleBar makes itself the button's parent.
    m_close = new QPushButton(QStringLiteral("✕"));
    m_close->setObjectName(QStringLiteral("SearchClose"));
    m_close->setFixedSize(20, 20);
    connect(m_close, &QPushButton::clicked, this, &SearchPanel::close_requested);
    auto *title_bar =
        new PanelTitleBar(QStringLiteral("搜索"), QStringLiteral("SearchTitle"), m_close, this);
    m_title = title_bar->title();
    layout->addWidget(title_bar);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("SearchBody"));
    auto *fields = new QVBoxLayout(body);
    fields->setContentsMargins(8, 8, 8, 8);
    fields->setSpacing(6);
    m_search = new QLineEdit(body);
    m_search->setPlaceholderText(QStringLiteral("搜索"));
    connect(m_search, &QLineEdit::returnPressed, this, &SearchPanel::start_search);
    fields->addWidget(m_search);
    m_replace = new QLineEdit(body);
    m_replace->setPlaceholderText(QStringLiteral("替换"));
    fields->addWidget(m_replace);

    auto *options = new QHBoxLayout;
    options->setSpacing(2);
    m_case = make_option(QStringLiteral("Aa"), QStringLiteral("区分大小写"));
    m_regex = make_option(QStringLiteral(".*"), QStringLiteral("使用正则表达式"));
    m_word = make_option(QStringLiteral("Ab"), QStringLiteral("全词匹配"));
    m_filter_toggle = make_option(QStringLiteral("⋯"), QStringLiteral("显示过滤器"));
    // The toggle is a plain button whose glyph shows the state. toggle_filters keeps that state in
    // m_filters_shown.
    m_filter_toggle->setCheckable(false);
    connect(m_filter_toggle, &QPushButton::clicked, this, &SearchPanel::toggle_filters);
    options->addWidget(m_case);
    options->addWidget(m_regex);
    options->addWidget(m_word);
    options->addStretch(1);
    options->addWidget(m_filter_toggle);
    fields->addLayout(options);

    m_filters = new QWidget(body);
    auto *filter_layout = new QVBoxLayout(m_filters);
    filter_layout->setContentsMargins(0, 0, 0, 0);
    filter_layout->setSpacing(6);
    // Each filter field also starts a search on Return. The fields are read only when a search
    // starts.
    const auto add_filter_row = [this, filter_layout](const QString &label, const QString &hint) {
        auto *row = new QHBoxLayout;
        auto *text = new QLabel(label, m_filters);
        text->setFixedWidth(40);
        auto *field = new QLineEdit(m_filters);
        field->setPlaceholderText(hint);
        connect(field, &QLineEdit::returnPressed, this, &SearchPanel::start_search);
        row->addWidget(text);
        row->addWidget(field, 1);
        filter_layout->addLayout(row);
        return field;
    };
    m_include = add_filter_row(QStringLiteral("包含:"), QStringLiteral("*.lua, *.py"));
    m_exclude = add_filter_row(QStringLiteral("排除:"), QStringLiteral("node_modules, dist"));
    m_filters->hide();
    fields->addWidget(m_filters);

    m_scope = new QLabel(body);
    m_scope->setObjectName(QStringLiteral("SearchScope"));
    m_scope->setTextFormat(Qt::PlainText);
    m_scope->hide();
    fields->addWidget(m_scope);
    layout->addWidget(body);

    m_status = new QLabel(QStringLiteral("输入搜索内容"), this);
    m_status->setObjectName(QStringLiteral("SearchStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("SearchResults"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setIndentation(16);
    m_tree->setAnimated(true);
    m_tree->setUniformRowHeights(true);
    m_delegate = new SearchResultDelegate(m_tree);
    m_tree->setItemDelegate(m_delegate);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        const int line = item->data(0, ROLE_LINE).toInt();
        if (line > 0)
            Q_EMIT file_preview(item->data(0, ROLE_PATH).toString(), line);
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const int line = item->data(0, ROLE_LINE).toInt();
        Q_EMIT file_selected(item->data(0, ROLE_PATH).toString(), line > 0 ? line : 1);
    });
    layout->addWidget(m_tree, 1);
}

QPushButton *SearchPanel::make_option(const QString &text, const QString &tooltip)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QStringLiteral("SearchOption"));
    button->setToolTip(tooltip);
    button->setCheckable(true);
    button->setFixedSize(28, 24);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void SearchPanel::toggle_filters()
{
    m_filters_shown = !m_filters_shown;
    m_filters->setVisible(m_filters_shown);
    m_filter_toggle->setText(m_filters_shown ? QStringLiteral("▾") : QStringLiteral("⋯"));
}

void SearchPanel::set_folders(const QStringList &folders)
{
    // Replacing the folder list also hides any single-project scope label.
    m_folders = folders;
    m_scope->hide();
}

void SearchPanel::set_project_scope(const QString &folder)
{
    // Narrows the search to one project and shows its name. A path ending in a slash has no file
    // name, so the whole path is shown in that case.
    m_folders = {folder};
    QString name = QFileInfo(folder).fileName();
    if (name.isEmpty())
        name = folder;
    m_scope->setText(QStringLiteral("范围: ") + name);
    m_scope->setToolTip(Qt::convertFromPlainText(folder, Qt::WhiteSpaceNoWrap));
    m_scope->show();
}

void SearchPanel::add_folder(const QString &folder)
{
    // A folder already in the list is not added again. The scope label is left as it is.
    if (!m_folders.contains(folder))
        m_folders << folder;
}

void SearchPanel::focus_search()
{
    m_search->setFocus(Qt::OtherFocusReason);
    m_search->selectAll();
}

void SearchPanel::start_search()
{
    // Surrounding whitespace is dropped. An empty pattern does nothing and leaves the current
    // results in place.
    const QString pattern = m_search->text().trimmed();
    if (pattern.isEmpty())
        return;
    if (m_folders.isEmpty()) {
        m_status->setText(QStringLiteral("请先添加项目文件夹"));
        return;
    }
    const MatchOptions options{pattern, m_case->isChecked(), m_regex->isChecked(),
                               m_word->isChecked()};
    // An invalid pattern still stops the running search and clears the tree, so old results are
    // not left beside the error message.
    if (const LineMatcher matcher(options); !matcher.is_valid()) {
        stop_search();
        ++m_generation;
        m_tree->clear();
        m_results.clear();
        m_file_nodes.clear();
        m_status->setText(QStringLiteral("正则表达式无效: ") + matcher.error_text());
        return;
    }
    // stop_search only asks the worker to stop. Raising m_generation is what keeps that worker's
    // late signals away from the new tree.
    stop_search();
    ++m_generation;
    m_tree->clear();
    m_results.clear();
    m_file_nodes.clear();
    m_status->setText(QStringLiteral("搜索中..."));
    // The skip counts are reset so that this search's summary cannot show counts left from the
    // last one.
    m_skipped_binary = 0;
    m_skipped_names = 0;

    SearchQuery query;
    query.folders = m_folders;
    query.match = options;
    query.include_filter = m_include->text();
    query.exclude_filter = m_exclude->text();

    auto *worker = new SearchWorker(query, this);
    const int generation = m_generation;
    connect(worker, &SearchWorker::result_found, this,
            [this, generation](const QString &path, int line, const QString &text, int start,
                               int end, int text_offset) {
                if (generation == m_generation)
                    show_hit(path, line, text, start, end, text_offset);
            });
    connect(worker, &SearchWorker::files_skipped, this,
            [this, generation](int binary, int names) {
                if (generation != m_generation)
                    return;
                m_skipped_binary = binary;
                m_skipped_names = names;
            });
    connect(worker, &SearchWorker::search_finished, this,
            [this, generation, worker](int hits, int files) {
                // m_worker is cleared only when it still points at this worker, so an older worker
                // never drops the pointer to a newer one.
                if (m_worker == worker)
                    m_worker = nullptr;
                if (generation == m_generation)
                    show_finished(hits, files);
            });
    // Each worker deletes itself when its thread ends, whether it was stopped or finished. This is
    // why stop_search can simply forget it.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_worker = worker;
    worker->start();
}

void SearchPanel::stop_search()
{
    if (!m_worker)
        return;
    m_worker->stop();
    // The pointer is dropped at once; the worker ends on its own and is deleted through its
    // finished connection.
    m_worker = nullptr;
}

QString SearchPanel::display_path(const QString &path) const
{
    // The first folder that prefixes the path wins. Prefixes always end in a slash, so "/a/bc/x"
    // is never shown relative to "/a/b". For example, folder "/a/b" and path "/a/b/src/x.lua" give
    // "src/x.lua".
    for (const QString &folder : m_folders) {
        const QString prefix =
            folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        if (path.startsWith(prefix))
            return path.mid(prefix.size());
    }
    return path;
}

void SearchPanel::show_hit(const QString &path, int line, const QString &text, int start, int end,
                           int text_offset)
{
    // m_results and m_file_nodes are keyed by path; operator[] creates both entries on a file's
    // first hit.
    QList<Hit> &hits = m_results[path];
    hits.append({line, text, start, end, text_offset});
    QTreeWidgetItem *&file_node = m_file_nodes[path];
    if (!file_node) {
        file_node = new QTreeWidgetItem(m_tree);
        QFont bold = file_node->font(0);
        bold.setBold(true);
        file_node->setFont(0, bold);
        file_node->setData(0, ROLE_PATH, path);
        file_node->setData(0, ROLE_LINE, 0);
        file_node->setData(0, SearchResultDelegate::ROLE_SHOWN_PATH, display_path(path));
        file_node->setToolTip(0, Qt::convertFromPlainText(path, Qt::WhiteSpaceNoWrap));
        file_node->setExpanded(true);
    }
    // The label is rewritten on every hit, so the third hit gives "src/x.lua (3)". The suffix is
    // also stored on its own for the delegate.
    const QString count = QStringLiteral(" (%1)").arg(hits.size());
    file_node->setText(0, display_path(path) + count);
    file_node->setData(0, SearchResultDelegate::ROLE_COUNT_SUFFIX, count);

    // The row shows the line's start, or when the match lies further on, a little before it.
    const int match_start = std::max(0, start - text_offset);
    // start and end count from the start of the whole line, while text begins text_offset
    // characters into it. Subtracting text_offset maps the match into text, and its end is kept
    // between its start and the end of text.
    const int match_end = std::clamp(end - text_offset, match_start, int(text.size()));
    int from = 0;
    // If text_offset is 0 and the match spans 200 to 205, match_end is 205, which is over 150. So
    // from becomes 180, the row shows 150 characters from there after an ellipsis, and the match
    // sits 20 characters into the shown slice. A match ending within the first 150 characters
    // keeps from at 0.
    if (match_end > SHOWN_LINE_CHARS)
        from = std::max(0, match_start - SHOWN_CONTEXT_CHARS);
    const QString cut = (from > 0 || text_offset > 0) ? QStringLiteral("…") : QString();
    const QString head = QStringLiteral("  %1: ").arg(line) + cut;
    auto *hit_node = new QTreeWidgetItem(file_node);
    hit_node->setText(0, head + text.mid(from, SHOWN_LINE_CHARS));
    hit_node->setData(0, ROLE_PATH, path);
    hit_node->setData(0, ROLE_LINE, line);
    hit_node->setData(0, SearchResultDelegate::ROLE_MATCH_START,
                      int(head.size()) + match_start - from);
    // The length stops at the end of the shown slice, so a match running past from + 150 is
    // highlighted only up to there.
    hit_node->setData(0, SearchResultDelegate::ROLE_MATCH_LENGTH,
                      std::min(match_end, from + SHOWN_LINE_CHARS) - match_start);
}

void SearchPanel::show_finished(int hits, int files)
{
    QString text;
    // A count at the worker's cap means it stopped early, so the summary marks the results as cut
    // short.
    if (hits >= SearchWorker::MAX_RESULTS)
        text = QStringLiteral("%1+ 个结果 (%2 个文件) - 已截断").arg(hits).arg(files);
    else if (hits == 0)
        text = QStringLiteral("未找到结果");
    else
        text = QStringLiteral("%1 个结果 (%2 个文件)").arg(hits).arg(files);
    // The skip counts that files_skipped delivered for this generation are added to the summary.
    if (m_skipped_binary > 0)
        text += QStringLiteral("，跳过 %1 个二进制文件").arg(m_skipped_binary);
    if (m_skipped_names > 0)
        text += QStringLiteral("，跳过 %1 个名称无效的条目").arg(m_skipped_names);
    m_status->setText(text);
}

void SearchPanel::on_theme_changed()
{
    // The match highlight colour is handed to the delegate; it is not part of the style sheet.
    m_delegate->set_highlight(get_qcolor(QStringLiteral("editor_selection")));
    // Button heights are set here too: the window's button rule gives every button a minimum
    // height of its own, which would undo the fixed sizes (a minimum counts without the border).
    const QString accent = get_color(ACCENT_TOKEN);
    // Placeholders: %1 panel background, %2 border, %3 secondary text, %4 primary text, %5 hover,
    // %6 field background, %7 accent, %8 selected row.
    setStyleSheet(
        QStringLiteral(
            "#SearchPanel { background-color: %1; border-right: 1px solid %2;"
            " border-bottom: 1px solid %2; }"
            "#SearchTitleBar, #SearchBody { background-color: %1; }"
            "#SearchTitleBar { border-bottom: 1px solid %2; }"
            "#SearchPanel #SearchTitle { color: %3; font-size: 11px; font-weight: bold; }"
            "#SearchClose { background: transparent; border: none; color: %3; font-size: 12px;"
            " padding: 0; min-height: 20px; }"
            "#SearchClose:hover { color: %4; background-color: %5; border-radius: 3px; }"
            "#SearchPanel QLineEdit { background-color: %6; color: %4; border: 1px solid %2;"
            " border-radius: 3px; padding: 4px 8px; }"
            "#SearchPanel QLineEdit:focus { border-color: %7; }"
            "#SearchOption { background: transparent; border: 1px solid transparent;"
            " border-radius: 3px; color: %3; font-size: 12px; font-weight: bold; padding: 0;"
            " min-height: 22px; }"
            "#SearchOption:hover { background-color: %5; color: %4; }"
            "#SearchOption:checked { background-color: %7; border-color: %7; color: #FFFFFF; }"
            "#SearchPanel QLabel { color: %3; font-size: 12px; }"
            "#SearchPanel #SearchStatus { background-color: %1; border-top: 1px solid %2;"
            " font-size: 11px; margin: 0; padding: 4px 8px; }"
            "#SearchResults { background-color: %1; color: %4; border: none;"
            " font-family: Menlo, Monaco, Consolas, monospace; font-size: 12px; }"
            // A background rule keeps plain rows laid out like hovered and selected ones.
            "#SearchResults::item { padding: 2px 4px; background: transparent; }"
            "#SearchResults::item:hover { background-color: %5; }"
            "#SearchResults::item:selected { background-color: %8; }"
            "#SearchPanel #SearchScope { color: %4; }")
            .arg(get_color(QStringLiteral("bg_secondary")), get_color(QStringLiteral("border")),
                 get_color(QStringLiteral("fg_secondary")), get_color(QStringLiteral("fg_primary")),
                 get_color(QStringLiteral("bg_hover")), get_color(QStringLiteral("bg_primary")),
                 accent, get_color(QStringLiteral("bg_selected"))));
}
