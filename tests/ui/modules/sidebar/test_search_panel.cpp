/*
 * Drives a SearchPanel through Qt Test by typing a pattern into its search field, pressing Return
 * and reading the status label, the result tree and results() once is_searching() turns false.
 * initTestCase writes one shared fixture into a temporary directory. init and cleanup build and
 * destroy a shown panel around every test, so option toggles and search state never carry over.
 * Long lines of 'a' ending in 'b' under a nested-quantifier regex keep a search running, so tests
 * can stop, replace or destroy it mid-run.
 */
#include "common/test_support.h"
#include "core/workspace/search_worker.h"
#include "ui/modules/sidebar/search_panel.h"
#include "ui/modules/sidebar/search_result_delegate.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

using test_support::read_file;
using test_support::write_file;

// Flattens the two-level tree depth first, giving each file row followed by its hit rows; only
// top-level items and their direct children are read.
QStringList tree_texts(const QTreeWidget *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *file = tree->topLevelItem(i);
        texts << file->text(0);
        for (int j = 0; j < file->childCount(); ++j)
            texts << file->child(j)->text(0);
    }
    return texts;
}

// Returns the row centre in viewport coordinates, which is what QTest mouse calls aimed at
// tree->viewport() expect.
QPoint centre_of(QTreeWidget *tree, QTreeWidgetItem *item)
{
    return tree->visualItemRect(item).center();
}

} // namespace

// Each slot runs between init and cleanup, so every test starts from a freshly made panel scoped
// to folder p.
class TestSearchPanel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Held by unique_ptr so cleanup's reset deletes the panel, and with it the child SearchWorker,
    // before the next init builds a new one.
    std::unique_ptr<SearchPanel> m_panel;

    // After run() this is the final report, because run waits until the search has stopped.
    QString status() const { return m_panel->status_label()->text(); }

    // A search whose every line runs into the expression engine's match limit: it would last
    // about a minute.
    void start_runaway_search(const QTemporaryDir &dir)
    {
        // Every line ends in 'b', so (a+)+$ never matches and the engine backtracks across 3000
        // 'a's on each of the 400 lines, which keeps the worker busy when is_searching is checked.
        QByteArray lines;
        for (int i = 0; i < 400; ++i)
            lines += QByteArray(3000, 'a') + "b\n";
        QVERIFY(write_file(dir.filePath("slow.lua"), lines));
        m_panel->set_folders({dir.path()});
        // The regex option must be on before Return, or the pattern would be searched as plain
        // text and finish at once.
        m_panel->regex_button()->setChecked(true);
        m_panel->search_field()->setText("(a+)+$");
        QTest::keyClick(m_panel->search_field(), Qt::Key_Return);
        QVERIFY(m_panel->is_searching());
    }

    // QTRY_VERIFY keeps processing events while it polls, with Qt's default five-second timeout,
    // so the worker's queued report reaches the panel before the caller inspects it.
    void run(const QString &pattern)
    {
        m_panel->search_field()->setText(pattern);
        QTest::keyClick(m_panel->search_field(), Qt::Key_Return);
        QTRY_VERIFY(!m_panel->is_searching());
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        write_file(m_dir.filePath("p/main.lua"), "touch.tap(1, 2)\nlocal x = 1\nTap()\n");
        write_file(m_dir.filePath("p/lib/util.lua"), "-- tapped\n");
        write_file(m_dir.filePath("p/notes.json"), "{\"tap\": 1}\n");
        write_file(m_dir.filePath("q/other.lua"), "tap\n");
    }

    void init()
    {
        // The panel is resized and shown because the isVisible checks and the mouse clicks need a
        // mapped widget with real geometry.
        m_panel = std::make_unique<SearchPanel>();
        m_panel->resize(400, 600);
        m_panel->show();
        m_panel->set_folders({m_dir.filePath("p")});
    }

    void cleanup() { m_panel.reset(); }

    void starts_empty()
    {
        // The idle panel shows its prompt status and both placeholders, with the filter rows
        // hidden.
        QCOMPARE(status(), QStringLiteral("输入搜索内容"));
        QCOMPARE(m_panel->search_field()->placeholderText(), QStringLiteral("搜索"));
        QCOMPARE(m_panel->replace_field()->placeholderText(), QStringLiteral("替换"));
        QVERIFY(!m_panel->filter_rows()->isVisible());
        QVERIFY(m_panel->include_field()->placeholderText().startsWith("*.lua, "));
    }

    void nothing_to_search_says_so()
    {
        // With no folders, Return starts no search and the status asks for a project folder
        // instead.
        m_panel->set_folders({});
        m_panel->search_field()->setText("tap");
        QTest::keyClick(m_panel->search_field(), Qt::Key_Return);
        QVERIFY(!m_panel->is_searching());
        QCOMPARE(status(), QStringLiteral("请先添加项目文件夹"));

        m_panel->set_folders({m_dir.filePath("p")});
        // A pattern of only spaces counts as empty, so no search starts.
        m_panel->search_field()->setText("   ");
        QTest::keyClick(m_panel->search_field(), Qt::Key_Return);
        QVERIFY(!m_panel->is_searching());
    }

    void hits_are_grouped_by_file()
    {
        m_panel->case_button()->setChecked(false);
        run("tap");
        QStringList texts = tree_texts(m_panel->result_tree());
        // Files come in the order the file system lists them; compare them as groups.
        QVERIFY(texts.contains("main.lua (2)"));
        // Hit rows read as two spaces, the line number, a colon and the line's text.
        QVERIFY(texts.contains("  1: touch.tap(1, 2)"));
        QVERIFY(texts.contains("  3: Tap()"));
        QVERIFY(texts.contains("lib/util.lua (1)"));
        QVERIFY(texts.contains("notes.json (1)"));
        // 3 file rows plus 4 hit rows give 7 entries.
        QCOMPARE(texts.size(), 7);
        QCOMPARE(status(), QStringLiteral("4 个结果 (3 个文件)"));
        // results() is keyed by absolute path, while rows show the path relative to the searched
        // folder.
        QCOMPARE(m_panel->results().value(m_dir.filePath("p/main.lua")).size(), 2);
        const QList<QTreeWidgetItem *> found =
            m_panel->result_tree()->findItems("main.lua (2)", Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        QTreeWidgetItem *file = found[0];
        // File rows come expanded and in bold.
        QVERIFY(file->isExpanded());
        QVERIFY(file->font(0).bold());
    }

    void options_reach_the_worker_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("case_sensitive");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<bool>("word");
        QTest::addColumn<QString>("include");
        QTest::addColumn<QString>("expected");
        QTest::newRow("case") << "Tap" << true << false << false << ""
                              << "1 个结果 (1 个文件)";
        QTest::newRow("word") << "tap" << false << false << true << ""
                              << "3 个结果 (2 个文件)";
        QTest::newRow("regex") << "^t\\w+\\." << false << true << false << ""
                               << "1 个结果 (1 个文件)";
        QTest::newRow("broken regex")
            << "(" << false << true << false << ""
            << "正则表达式无效: missing closing parenthesis (位置 1)";
        // With whole word on, the reported offset is still 2, measured on the pattern as typed.
        QTest::newRow("broken regex, whole word")
            << "a(" << false << true << true << ""
            << "正则表达式无效: missing closing parenthesis (位置 2)";
        // The include glob limits the search to notes.json.
        QTest::newRow("include") << "tap" << false << false << false << "*.json"
                                 << "1 个结果 (1 个文件)";
        QTest::newRow("nothing") << "zzz" << false << false << false << ""
                                 << "未找到结果";
    }

    void options_reach_the_worker()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, case_sensitive);
        QFETCH(bool, regex);
        QFETCH(bool, word);
        QFETCH(QString, include);
        QFETCH(QString, expected);
        // All four options are set on every row, since each row gets a fresh panel.
        m_panel->case_button()->setChecked(case_sensitive);
        m_panel->regex_button()->setChecked(regex);
        m_panel->word_button()->setChecked(word);
        m_panel->include_field()->setText(include);
        run(pattern);
        QCOMPARE(status(), expected);
    }

    void filter_rows_toggle()
    {
        // Each click flips the filter rows and switches the button between its two glyphs.
        QTest::mouseClick(m_panel->filter_button(), Qt::LeftButton);
        QVERIFY(m_panel->filter_rows()->isVisible());
        QCOMPARE(m_panel->filter_button()->text(), QStringLiteral("▾"));
        QTest::mouseClick(m_panel->filter_button(), Qt::LeftButton);
        QVERIFY(!m_panel->filter_rows()->isVisible());
        QCOMPARE(m_panel->filter_button()->text(), QStringLiteral("⋯"));
    }

    void paths_are_shown_relative_to_their_folder()
    {
        // Each hit's path is shown relative to the folder it was found in, so q's file appears as
        // "other.lua".
        m_panel->set_folders({m_dir.filePath("p"), m_dir.filePath("q")});
        m_panel->word_button()->setChecked(true);
        run("tap");
        QVERIFY(tree_texts(m_panel->result_tree()).contains("other.lua (1)"));
    }

    void truncated_search_says_so()
    {
        QTemporaryDir big;
        QByteArray lines;
        // 2 × 6000 hits pass the cap: 6000 from one file and 4000 from the other make 10000, so
        // both files are counted and the status marks the search as cut short.
        for (int i = 0; i < 6000; ++i)
            lines += "tap\n";
        write_file(big.filePath("a.lua"), lines);
        write_file(big.filePath("b.lua"), lines);
        m_panel->set_folders({big.path()});
        run("tap");
        QCOMPARE(status(), QStringLiteral("10000+ 个结果 (2 个文件) - 已截断"));
    }

    // A new search drops what the old one had not shown yet, its finish report included.
    void a_new_search_replaces_the_running_one()
    {
        QTemporaryDir slow;
        QByteArray lines;
        // Quick hits between lines that each run into the expression engine's match limit.
        for (int i = 0; i < 400; ++i)
            lines += "alpha\n" + QByteArray(3000, 'a') + "b\n";
        write_file(slow.filePath("slow.lua"), lines);
        write_file(slow.filePath("beta.lua"), "beta\n");
        m_panel->set_folders({slow.path()});
        m_panel->regex_button()->setChecked(true);
        // "^alpha$" gives quick hits between the slow lines, so results fill while the search is
        // still running.
        m_panel->search_field()->setText("^alpha$|(a+)+$");
        QTest::keyClick(m_panel->search_field(), Qt::Key_Return);
        QVERIFY(m_panel->is_searching());
        QTRY_VERIFY(!m_panel->results().isEmpty());

        // Turning regex off makes "beta" a plain search that replaces the running one.
        m_panel->regex_button()->setChecked(false);
        run("beta");
        QCOMPARE(m_panel->results().keys(), QStringList{slow.filePath("beta.lua")});
        QCOMPARE(status(), QStringLiteral("1 个结果 (1 个文件)"));
        // The wait gives any late results or finish report from the old search time to arrive;
        // neither may change the panel.
        QTest::qWait(100);
        QCOMPARE(m_panel->results().size(), 1);
        QCOMPARE(status(), QStringLiteral("1 个结果 (1 个文件)"));
    }

    void clicks_on_results()
    {
        run("tap");
        QTreeWidget *tree = m_panel->result_tree();
        const QList<QTreeWidgetItem *> found = tree->findItems("main.lua (2)", Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        QTreeWidgetItem *file = found[0];
        QTreeWidgetItem *hit = file->child(1);
        QSignalSpy preview(m_panel.get(), &SearchPanel::file_preview);
        QSignalSpy selected(m_panel.get(), &SearchPanel::file_selected);
        const QString path = m_dir.filePath("p/main.lua");

        // A single click on a hit emits file_preview with the path and its line; a click on a file
        // row emits nothing.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre_of(tree, hit));
        QCOMPARE(preview.size(), 1);
        QCOMPARE(preview[0], (QVariantList{path, 3}));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre_of(tree, file));
        QCOMPARE(preview.size(), 1);

        // A double click is a press and a double-click event on the same row.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre_of(tree, hit));
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre_of(tree, hit));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0], (QVariantList{path, 3}));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre_of(tree, file));
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre_of(tree, file));
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected[1], (QVariantList{path, 1}));
    }

    void focus_search_selects_the_text()
    {
        // Activation is asynchronous, which is why focus is polled below while the selection is
        // checked at once.
        m_panel->activateWindow();
        m_panel->search_field()->setText("abc");
        // Clearing the selection first proves that focus_search itself selects the text.
        m_panel->search_field()->deselect();
        m_panel->focus_search();
        QCOMPARE(m_panel->search_field()->selectedText(), QStringLiteral("abc"));
        QTRY_VERIFY(m_panel->search_field()->hasFocus());
    }

    void close_button_asks_to_close()
    {
        QSignalSpy close(m_panel.get(), &SearchPanel::close_requested);
        QPushButton *button = nullptr;
        // The close button is found by its glyph; if several buttons carry it, the last one found
        // wins.
        for (QPushButton *b : m_panel->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("✕"))
                button = b;
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(close.size(), 1);
    }

    void stopping_lets_the_search_report()
    {
        QTemporaryDir slow;
        start_runaway_search(slow);
        // stop_search clears is_searching at once, but the final status arrives later, hence
        // QTRY_COMPARE; no line matched, so it reports no results.
        m_panel->stop_search();
        QVERIFY(!m_panel->is_searching());
        QTRY_COMPARE(status(), QStringLiteral("未找到结果"));
    }

    // Destroying the panel under a runaway search returns once the current line is done.
    void destruction_stops_the_worker()
    {
        QTemporaryDir slow;
        start_runaway_search(slow);
        // QPointer becomes null when the worker object is destroyed.
        QPointer<SearchWorker> worker = m_panel->findChild<SearchWorker *>();
        QVERIFY(worker);
        // The check runs straight after reset with no waiting, so destroying the panel must
        // already have destroyed the worker.
        m_panel.reset();
        QVERIFY(!worker);
    }

    void skipped_files_are_told_after_the_counts()
    {
        QTemporaryDir dir;
        write_file(dir.filePath("text.lua"), "tap\n");
        // A NUL byte at either end marks a file as binary, so both blobs are skipped and their
        // count is appended to the status, even when nothing is found.
        write_file(dir.filePath("blob.lua"), QByteArray("tap\0", 4));
        write_file(dir.filePath("blob2.lua"), QByteArray("\0tap", 4));
        m_panel->set_folders({dir.path()});
        run("tap");
        QCOMPARE(status(), QStringLiteral("1 个结果 (1 个文件)，跳过 2 个二进制文件"));
        run("zzz");
        QCOMPARE(status(), QStringLiteral("未找到结果，跳过 2 个二进制文件"));
    }

    // Each hit row marks where its match lies in the row's text, also when the match is far
    // into a long line and the row shows the part around it.
    void hit_rows_mark_their_match_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("shown_start"); // the row's text after "  1: "
        QTest::newRow("near the start") << QByteArray("local tap = 1") << "local tap = 1";
        // With 300 'x's before the match, the row shows an ellipsis and the last 20 'x's before
        // "tap".
        QTest::newRow("past what a row shows")
            << QByteArray(300, 'x') + "tap" + QByteArray(300, 'y') << "…xxxxxxxxxxxxxxxxxxxxtap";
        // With 5000 'x's, the hit carries only part of the line, yet the row shows the same window
        // around the match.
        QTest::newRow("past what a hit carries")
            << QByteArray(5000, 'x') + "tap" << "…xxxxxxxxxxxxxxxxxxxxtap";
    }

    void hit_rows_mark_their_match()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, shown_start);
        QTemporaryDir dir;
        write_file(dir.filePath("a.lua"), line + "\n");
        m_panel->set_folders({dir.path()});
        // An upper-case pattern against lower-case text only matches because the panel searches
        // without regard to case by default.
        run("TAP");
        QTreeWidgetItem *file = m_panel->result_tree()->topLevelItem(0);
        QVERIFY(file);
        QTreeWidgetItem *hit = file->child(0);
        const QString text = hit->text(0);
        QVERIFY2(text.startsWith("  1: " + shown_start), qPrintable(text));
        // Start and length index the whole row text, including the "  1: " prefix, so mid() yields
        // exactly the matched word.
        const int start = hit->data(0, SearchResultDelegate::ROLE_MATCH_START).toInt();
        const int length = hit->data(0, SearchResultDelegate::ROLE_MATCH_LENGTH).toInt();
        QCOMPARE(text.mid(start, length), QStringLiteral("tap"));
    }

    void file_rows_keep_their_count_apart_from_the_path()
    {
        run("tap");
        const QList<QTreeWidgetItem *> found =
            m_panel->result_tree()->findItems("lib/util.lua (1)", Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        // Path and count are stored apart so the delegate can shorten the path and keep the count;
        // the tooltip carries the absolute path.
        QCOMPARE(found[0]->data(0, SearchResultDelegate::ROLE_SHOWN_PATH).toString(),
                 QStringLiteral("lib/util.lua"));
        QCOMPARE(found[0]->data(0, SearchResultDelegate::ROLE_COUNT_SUFFIX).toString(),
                 QStringLiteral(" (1)"));
        QVERIFY(found[0]->toolTip(0).contains(m_dir.filePath("p/lib/util.lua")));
    }

    // A narrow panel keeps the file name and the count of a long path in sight.
    void long_paths_lose_their_middle_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 200;
        QTest::newRow("very narrow") << 140;
    }

    void long_paths_lose_their_middle()
    {
        QFETCH(int, width);
        const QFontMetrics metrics(m_panel->result_tree()->font());
        const QString path = QStringLiteral("scripts/levels/chapter_seven/bosses/final/main.lua");
        // The width is in pixels of the tree's font: the result must fit, keep the start and the
        // file name with its count, and mark the dropped middle with U+2026.
        const QString shown =
            SearchResultDelegate::file_row_text(metrics, path, QStringLiteral(" (12)"), width);
        QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("main.lua (12)")), qPrintable(shown));
        QVERIFY2(shown.startsWith(QStringLiteral("scr")), qPrintable(shown));
        QVERIFY(shown.contains(QChar(0x2026)));
        // Where the path fits, it is shown whole.
        QCOMPARE(SearchResultDelegate::file_row_text(metrics, QStringLiteral("a.lua"),
                                                     QStringLiteral(" (1)"), width),
                 QStringLiteral("a.lua (1)"));
    }

    void a_single_project_scope_is_named()
    {
        QVERIFY(!m_panel->scope_label()->isVisible());
        // A project scope replaces the folders with that one folder and names it in the label; a
        // later set_folders hides the label again.
        m_panel->set_project_scope(m_dir.filePath("q"));
        QVERIFY(m_panel->scope_label()->isVisible());
        QCOMPARE(m_panel->scope_label()->text(), QStringLiteral("范围: q"));
        QCOMPARE(m_panel->folders(), QStringList{m_dir.filePath("q")});
        run("tap");
        QCOMPARE(m_panel->results().keys(), QStringList{m_dir.filePath("q/other.lua")});
        m_panel->set_folders({m_dir.filePath("p"), m_dir.filePath("q")});
        QVERIFY(!m_panel->scope_label()->isVisible());
    }
};

// QTEST_MAIN creates the application object the widgets need, and the moc include is required
// because the Q_OBJECT class lives in this file.
QTEST_MAIN(TestSearchPanel)
#include "test_search_panel.moc"
