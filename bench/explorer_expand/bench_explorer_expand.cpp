// Expanding a folder of 10,000 files in the explorer until the tree has painted, against a bare
// QTreeWidget handed the same 10,000 names.
//
// Both run on the GUI thread alone, and the ratio compares that thread's processor time: on a
// machine shared with other builds the elapsed time swings by a factor of two from run to run.
// The two are measured in turns and each explorer run is divided by the bare run beside it, so a
// stretch of heavy load on the machine weighs on both sides of a ratio; the median of those
// ratios is the result. Elapsed times are printed beside it.
#include "common/bench_support.h"
#include "ui/modules/sidebar/file_explorer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int FILES = 10000;
constexpr int RUNS = 31;
const QSize TREE_SIZE(260, 800);
const char *const EXTENSIONS[] = {".lua", ".json", ".txt", ".png", ".md", ".py", ".dat"};

QStringList make_folder(const QString &folder)
{
    QDir().mkpath(folder);
    QStringList names;
    for (int i = 0; i < FILES; ++i) {
        const QString name = QStringLiteral("Script_%1%2")
                                 .arg(i * 7919 % FILES, 5, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(EXTENSIONS[i % 7]));
        QFile(folder + QLatin1Char('/') + name).open(QIODevice::WriteOnly);
        names << name;
    }
    return names;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

bench::Cost expand_in_explorer(const QString &project)
{
    FileExplorer explorer;
    explorer.resize(TREE_SIZE);
    explorer.show();
    explorer.add_workspace(project);
    QTreeWidgetItem *root = explorer.project_item(project);
    root->setExpanded(true);
    settle();
    QTreeWidgetItem *big = root->child(0);
    QTreeWidget *tree = explorer.tree();
    const bench::Cost cost = bench::measure([&] {
        big->setExpanded(true);
        tree->viewport()->repaint();
    });
    explorer.remove_workspace(project);
    return cost;
}

bench::Cost expand_in_bare_tree(const QStringList &names)
{
    QTreeWidget tree;
    tree.resize(TREE_SIZE);
    tree.setHeaderHidden(true);
    tree.show();
    auto *big = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("big")});
    big->addChild(new QTreeWidgetItem);
    settle();
    return bench::measure([&] {
        qDeleteAll(big->takeChildren());
        QList<QTreeWidgetItem *> children;
        children.reserve(names.size());
        for (const QString &name : names)
            children << new QTreeWidgetItem(QStringList{name});
        big->addChildren(children);
        big->setExpanded(true);
        tree.viewport()->repaint();
    });
}

} // namespace

int main(int argc, char *argv[])
{
    // workspaces.json and the settings go to a home of the benchmark's own.
    const auto home = bench::isolate_home();
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("project"));
    const QStringList names = make_folder(project + QStringLiteral("/big"));

    expand_in_explorer(project); // warm the file cache and the icons
    expand_in_bare_tree(names);
    std::vector<bench::Cost> explorer, bare;
    std::vector<double> ratios;
    for (int i = 0; i < RUNS; ++i) {
        // Alternating which side goes first keeps a warm cache from favouring one.
        if (i % 2) {
            explorer.push_back(expand_in_explorer(project));
            bare.push_back(expand_in_bare_tree(names));
        } else {
            bare.push_back(expand_in_bare_tree(names));
            explorer.push_back(expand_in_explorer(project));
        }
        ratios.push_back(explorer.back().cpu_ms / bare.back().cpu_ms);
    }
    const double e = bench::median_of(explorer, &bench::Cost::cpu_ms),
                 b = bench::median_of(bare, &bench::Cost::cpu_ms);
    std::printf("explorer_expand: %d files, %d runs; processor time median: explorer %.1f ms, "
                "bare tree %.1f ms; elapsed median: explorer %.1f ms, bare tree %.1f ms\n",
                FILES, RUNS, e, b, bench::median_of(explorer, &bench::Cost::ms),
                bench::median_of(bare, &bench::Cost::ms));
    return bench::report_ratio(QStringLiteral("explorer_expand"), bench::median(ratios), 1.5) ? 0
                                                                                            : 1;
}
