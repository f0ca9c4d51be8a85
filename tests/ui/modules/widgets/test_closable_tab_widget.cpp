/*
 * Tests ClosableTabWidget: a strip of TabButton widgets held in a ScrollableTabBar, with the pages
 * in a separate stack. A Fixture builds and shows the widget with one named page per title and
 * keeps the pages itself, because a removed tab leaves its page alive. Its order() reports the
 * titles and checks after each step that strip, page list and stack still agree. The tests cover
 * removal and the tab then made current, closing with callbacks that may refuse, close others and
 * close all stopping at the owner's first refusal, and signals that report indices after tabs
 * shift. Others cover drag and drop reordering, scrolling the current tab into view, wheel
 * scrolling and close-button colours.
 */
#include "common/test_support.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/modules/widgets/close_button.h"
#include "ui/modules/widgets/scrollable_tab_bar.h"
#include "ui/modules/widgets/tab_button.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

namespace {

// A shown tab widget with one labelled page per title.
struct Fixture
{
    // The tab widget is deleted after the destructor body has deleted the pages.
    QScopedPointer<ClosableTabWidget> tabs{new ClosableTabWidget};
    QList<QWidget *> pages;

    // The default width of 600 leaves room for a few short tabs, so none is scrolled out of view.
    explicit Fixture(const QStringList &titles, int width = 600)
    {
        for (const QString &t : titles) {
            auto *page = new QWidget;
            page->setObjectName(t);
            pages.append(page);
            tabs->addTab(page, t);
        }
        tabs->resize(width, 200);
        tabs->show();
        // Waits until the window is exposed, so tab geometry is real before a test reads tab
        // centres.
        QVERIFY(QTest::qWaitForWindowExposed(tabs.data()));
    }
    // Deletes every page, whether or not it still sits in a tab.
    ~Fixture() { qDeleteAll(pages); }

    // Gives titles such as "A,B,C", or an empty string when there are no tabs, or "MISMATCH at i"
    // for the first index whose page or stack entry is out of step.
    QString order() const
    {
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i) {
            titles << tabs->tabText(i);
            // Strip, page list and stack must agree after every change.
            if (tabs->widget(i)->objectName() != tabs->tabText(i) ||
                tabs->stack()->widget(i) != tabs->widget(i))
                return QStringLiteral("MISMATCH at %1").arg(i);
        }
        return titles.join(QLatin1Char(','));
    }

    // Names the one selected tab, or reports every selected tab when several are.
    QString selected() const
    {
        // Reads each button's own selected flag, so two selected tabs come out as "A,B" and none
        // as an empty string.
        QStringList sel;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tab_bar()->tab_button(i)->isSelected())
                sel << tabs->tabText(i);
        return sel.join(QLatin1Char(','));
    }

    // Horizontal centre of a tab in strip coordinates; mapTo takes any scrolling into account.
    int centre_x(int index) const
    {
        TabButton *tab = tabs->tab_bar()->tab_button(index);
        return tab->mapTo(tabs->tab_bar(), QPoint(tab->width() / 2, 0)).x();
    }
};

// The application only routes drops while a platform drag runs; hand the event to the strip.
void deliver(QObject *target, QEvent *event)
{
    // Calls the strip's event handler directly, without going through the application's event
    // delivery.
    target->event(event);
}

} // namespace

class TestClosableTabWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // Out-of-range queries give -1, a null widget or an empty title, with no failure.
    void only_the_first_added_tab_becomes_current()
    {
        Fixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        QCOMPARE(f.tabs->currentIndex(), 0);
        QCOMPARE(f.tabs->currentWidget(), f.pages[0]);
        QCOMPARE(f.selected(), QStringLiteral("A"));
        QCOMPARE(f.tabs->indexOf(f.pages[2]), 2);
        QCOMPARE(f.tabs->indexOf(nullptr), -1);
        QCOMPARE(f.tabs->widget(3), nullptr);
        QCOMPARE(f.tabs->tabText(-1), QString());
    }

    // Columns are the current index before, the index removed, the titles left and the index
    // current afterwards.
    void remove_selects_the_tab_at_the_removed_place_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("remove");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("new_current");

        // The tab now at the removed place becomes current, even a background one: with A current,
        // removing B makes C (index 1) current.
        QTest::newRow("C current, remove A") << 2 << 0 << "B,C,D" << 0;
        QTest::newRow("C current, remove C") << 2 << 2 << "A,B,D" << 2;
        // When the last tab is removed, no tab takes its place, so the new last tab, C at 2,
        // becomes current.
        QTest::newRow("last current, remove last") << 3 << 3 << "A,B,C" << 2;
        QTest::newRow("A current, remove background B") << 0 << 1 << "A,C,D" << 1;
        QTest::newRow("B current, remove A shifts") << 1 << 0 << "B,C,D" << 0;
        // Indices 4 and -1 name no tab: nothing changes and no signal fires.
        QTest::newRow("out of range") << 1 << 4 << "A,B,C,D" << 1;
        QTest::newRow("negative") << 1 << -1 << "A,B,C,D" << 1;
    }
    void remove_selects_the_tab_at_the_removed_place()
    {
        QFETCH(int, current);
        QFETCH(int, remove);
        QFETCH(QString, order);
        QFETCH(int, new_current);

        Fixture f(
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        f.tabs->setCurrentIndex(current);
        QSignalSpy changed(f.tabs.data(), &ClosableTabWidget::currentChanged);
        // Null for the out-of-range rows, which then expect no currentChanged.
        QWidget *removed = f.tabs->widget(remove);

        f.tabs->removeTab(remove);

        QCOMPARE(f.order(), order);
        QCOMPARE(f.tabs->currentIndex(), new_current);
        QCOMPARE(f.tabs->stack()->currentIndex(), new_current);
        QCOMPARE(f.selected(), f.tabs->tabText(new_current));
        if (removed) {
            // A real removal emits currentChanged exactly once, with the new index.
            QCOMPARE(changed.count(), 1);
            QCOMPARE(changed.at(0).at(0).toInt(), new_current);
            // The owner decides about the page: it is still alive.
            QVERIFY(f.pages.contains(removed));
            QCOMPARE(f.tabs->indexOf(removed), -1);
        } else {
            QCOMPARE(changed.count(), 0);
        }
    }

    // With no tab left, nothing is current, no currentChanged fires and closeCurrentTab returns
    // false.
    void removing_the_last_tab_leaves_nothing_current()
    {
        Fixture f({QStringLiteral("A")});
        QSignalSpy changed(f.tabs.data(), &ClosableTabWidget::currentChanged);
        f.tabs->removeTab(0);
        QCOMPARE(f.tabs->count(), 0);
        QCOMPARE(f.tabs->currentWidget(), nullptr);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!f.tabs->closeCurrentTab());
    }

    // Columns are the index to close, what B's callback returns and whether the tab should close.
    void close_tab_honours_the_callback_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<bool>("closed");

        QTest::newRow("allowed") << 1 << true << true;
        QTest::newRow("vetoed") << 1 << false << false;
        // Index 5 names no tab, so nothing closes and no callback is asked.
        QTest::newRow("out of range") << 5 << true << false;
    }
    void close_tab_honours_the_callback()
    {
        QFETCH(int, index);
        QFETCH(bool, allow);
        QFETCH(bool, closed);

        ClosableTabWidget tabs;
        QWidget a, b;
        int asked = 0;
        tabs.addTab(&a, QStringLiteral("A"));
        // Only B has a callback; it counts its calls and returns the row's answer.
        tabs.addTab(&b, QStringLiteral("B"), [&]() {
            ++asked;
            return allow;
        });
        QSignalSpy will(&tabs, &ClosableTabWidget::tabWillClose);
        QSignalSpy did(&tabs, &ClosableTabWidget::tabDidClose);

        // closeTab reports whether the tab went; both close signals then carry its index.
        QCOMPARE(tabs.closeTab(index), closed);
        QCOMPARE(tabs.count(), closed ? 1 : 2);
        QCOMPARE(will.count(), closed ? 1 : 0);
        QCOMPARE(did.count(), closed ? 1 : 0);
        if (closed) {
            QCOMPARE(will.at(0).at(0).toInt(), index);
            QCOMPARE(did.at(0).at(0).toInt(), index);
        }
        // The callback is consulted only when its own tab is closed.
        QCOMPARE(asked, index == 1 ? 1 : 0);
    }

    // Columns are close all or close others, the tab whose menu is used, how many requests the
    // owner honours and the titles left.
    void close_others_and_all_stop_when_the_owner_refuses_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("keep");
        QTest::addColumn<int>("agree");
        QTest::addColumn<QString>("order");

        QTest::newRow("others, owner agrees") << false << 2 << 99 << "C";
        // The first request removes A and the second is refused, so the loop stops there: close
        // others goes from the left.
        QTest::newRow("others, owner refuses 2nd") << false << 2 << 1 << "B,C,D";
        QTest::newRow("others on out of range") << false << 7 << 99 << "A,B,C,D";
        QTest::newRow("all, owner agrees") << true << 0 << 99 << "";
        // One tab, D, goes before the refusal, so close all starts from the right end.
        QTest::newRow("all, owner refuses 2nd") << true << 0 << 1 << "A,B,C";
        QTest::newRow("all, owner refuses 1st") << true << 0 << 0 << "A,B,C,D";
    }
    void close_others_and_all_stop_when_the_owner_refuses()
    {
        QFETCH(bool, all);
        QFETCH(int, keep);
        QFETCH(int, agree);
        QFETCH(QString, order);

        Fixture f(
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        int requests = 0;
        // The owner removes the requested tab only for the first agree requests; a later request
        // leaves the tab in place, which the widget must take as a refusal.
        connect(f.tabs.data(), &ClosableTabWidget::tabCloseRequested, f.tabs.data(),
                [&](int index) {
                    if (requests++ < agree)
                        f.tabs->removeTab(index);
                });
        // Null for keep 7, which has no button, so the strip's signal is emitted directly instead.
        TabButton *tab = f.tabs->tab_bar()->tab_button(all ? 0 : keep);
        if (tab) {
            QScopedPointer<QMenu> menu(tab->create_context_menu(nullptr));
            // Action 1 of the context menu is close others and action 2 is close all.
            menu->actions().at(all ? 2 : 1)->trigger();
        } else {
            Q_EMIT f.tabs->tab_bar()->tab_close_others_clicked(keep);
        }
        QCOMPARE(f.order(), order);
        // At most the honoured requests plus the one refused request are made, so the loop does
        // not continue past a refusal.
        QVERIFY(requests <= std::min(agree, 4) + 1);
    }

    // With only one tab there is nothing else to close, so no request goes out.
    void close_others_on_the_only_tab_asks_nothing()
    {
        Fixture f({QStringLiteral("A")});
        QSignalSpy requested(f.tabs.data(), &ClosableTabWidget::tabCloseRequested);
        Q_EMIT f.tabs->tab_bar()->tab_button(0)->close_others_clicked();
        QCOMPARE(requested.count(), 0);
    }

    void tab_signals_carry_the_index_after_shifts()
    {
        Fixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        // C's button is taken at index 2; after A is removed it sits at index 1.
        TabButton *c = f.tabs->tab_bar()->tab_button(2);
        f.tabs->removeTab(0);
        QSignalSpy close(f.tabs.data(), &ClosableTabWidget::tabCloseRequested);
        QSignalSpy reveal(f.tabs.data(), &ClosableTabWidget::revealInFinderRequested);

        // The close button and menu action 0 both request closing; action 4 requests a reveal.
        QTest::mouseClick(c->close_button(), Qt::LeftButton);
        QScopedPointer<QMenu> menu(c->create_context_menu(nullptr));
        menu->actions().at(0)->trigger();
        menu->actions().at(4)->trigger();
        QCOMPARE(menu->actions().at(4)->text(), QStringLiteral("在 Finder 中显示"));

        // Every signal carries 1, C's index after the shift, not the 2 it had when its button was
        // taken.
        QCOMPARE(close.count(), 2);
        QCOMPARE(close.at(0).at(0).toInt(), 1);
        QCOMPARE(close.at(1).at(0).toInt(), 1);
        QCOMPARE(reveal.count(), 1);
        QCOMPARE(reveal.at(0).at(0).toInt(), 1);
    }

    void click_emits_but_set_current_index_does_not()
    {
        Fixture f({QStringLiteral("A"), QStringLiteral("B")});
        QSignalSpy changed(f.tabs.data(), &ClosableTabWidget::currentChanged);
        // setCurrentIndex is silent, and index 9 names no tab, so B stays current.
        f.tabs->setCurrentIndex(1);
        f.tabs->setCurrentIndex(9);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.tabs->currentIndex(), 1);

        // Clicking B emits even though B was already current, so the first emission is 1.
        QTest::mouseClick(f.tabs->tab_bar()->tab_button(1), Qt::LeftButton);
        QTest::mouseClick(f.tabs->tab_bar()->tab_button(0), Qt::LeftButton);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
        QCOMPARE(changed.at(1).at(0).toInt(), 0);
        QCOMPARE(f.tabs->currentWidget(), f.pages[0]);
        QCOMPARE(f.selected(), QStringLiteral("A"));
    }

    // Columns are the dragged index, the drop spot, the titles after the drop, and tabMoved's from
    // and to, or -1 when no move is expected.
    void drop_reorders_by_tab_centres_data()
    {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");

        QTest::newRow("A between B and C") << 0 << "BC"
                                           << "B,A,C" << 0 << 1;
        QTest::newRow("A right of C") << 0 << "end"
                                      << "B,C,A" << 0 << 2;
        // A dropped between the centres of A and B lands in its own place, so nothing moves.
        QTest::newRow("A left of B") << 0 << "AB"
                                     << "A,B,C" << -1 << -1;
        QTest::newRow("A at the very left") << 0 << "start"
                                            << "A,B,C" << -1 << -1;
        QTest::newRow("C to the start") << 2 << "start"
                                        << "C,A,B" << 2 << 0;
        QTest::newRow("C between A and B") << 2 << "AB"
                                           << "A,C,B" << 2 << 1;
    }
    void drop_reorders_by_tab_centres()
    {
        QFETCH(int, dragged);
        QFETCH(QString, where);
        QFETCH(QString, order);
        QFETCH(int, from);
        QFETCH(int, to);

        Fixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        ScrollableTabBar *bar = f.tabs->tab_bar();
        // The click makes the dragged tab current, so the test can check that the current page
        // follows it.
        QTest::mouseClick(bar->tab_button(dragged), Qt::LeftButton);
        QWidget *moved_page = f.tabs->currentWidget();
        // Drop spots: the midpoint of two tab centres, 5 pixels right of C's centre, or x = 1 at
        // the very start.
        int x = 0;
        if (where == QLatin1String("BC"))
            x = (f.centre_x(1) + f.centre_x(2)) / 2;
        else if (where == QLatin1String("AB"))
            x = (f.centre_x(0) + f.centre_x(1)) / 2;
        else if (where == QLatin1String("end"))
            x = f.centre_x(2) + 5;
        else
            x = 1;
        QSignalSpy moved(f.tabs.data(), &ClosableTabWidget::tabMoved);

        // drag_started tells the strip which tab is being dragged; the drop then carries the text
        // "tab_drag" at height 10.
        Q_EMIT bar->tab_button(dragged)->drag_started(bar->tab_button(dragged));
        QMimeData mime;
        mime.setText(QStringLiteral("tab_drag"));
        QDropEvent drop(QPointF(x, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        deliver(bar, &drop);

        QCOMPARE(f.order(), order);
        QCOMPARE(moved.count(), from < 0 ? 0 : 1);
        if (from >= 0) {
            QCOMPARE(moved.at(0).at(0).toInt(), from);
            QCOMPARE(moved.at(0).at(1).toInt(), to);
        }
        // The dragged (current) tab stays current and its page stays shown.
        QCOMPARE(f.tabs->currentWidget(), moved_page);
        QCOMPARE(f.tabs->stack()->currentWidget(), moved_page);
        QCOMPARE(f.selected(), moved_page->objectName());
    }

    void drop_current_index_follows_when_another_tab_moves()
    {
        Fixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        ScrollableTabBar *bar = f.tabs->tab_bar();
        f.tabs->setCurrentIndex(1);
        Q_EMIT bar->tab_button(0)->drag_started(bar->tab_button(0));
        // A goes from 0 to the end while B is current; B's index follows it from 1 to 0.
        bar->drop_dragged_tab_at(f.centre_x(2) + 5);
        QCOMPARE(f.order(), QStringLiteral("B,C,A"));
        QCOMPARE(f.tabs->currentIndex(), 0);
        QCOMPARE(f.tabs->currentWidget()->objectName(), QStringLiteral("B"));
    }

    void drops_from_elsewhere_are_ignored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("foreign");

        // A drag started in another strip, and drops with other or empty text, must all be
        // ignored.
        QTest::newRow("tab of another strip") << "tab_drag" << true;
        QTest::newRow("other text") << "hello" << false;
        QTest::newRow("empty text") << "" << false;
    }
    void drops_from_elsewhere_are_ignored()
    {
        QFETCH(QString, text);
        QFETCH(bool, foreign);

        Fixture f({QStringLiteral("A"), QStringLiteral("B")});
        Fixture other({QStringLiteral("X"), QStringLiteral("Y")});
        ScrollableTabBar *bar = f.tabs->tab_bar();
        if (foreign) {
            TabButton *x = other.tabs->tab_bar()->tab_button(0);
            Q_EMIT x->drag_started(x);
        } else {
            Q_EMIT bar->tab_button(0)->drag_started(bar->tab_button(0));
        }
        QMimeData mime;
        mime.setText(text);
        // The drop lies right of B's centre, where an accepted drop would move the tab.
        QDropEvent drop(QPointF(f.centre_x(1) + 5, 10), Qt::MoveAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
        QSignalSpy moved(f.tabs.data(), &ClosableTabWidget::tabMoved);
        deliver(bar, &drop);
        QCOMPARE(f.order(), QStringLiteral("A,B"));
        QCOMPARE(other.order(), QStringLiteral("X,Y"));
        QCOMPARE(moved.count(), 0);
        // The strip leaves the event unaccepted, so the drag source sees no completed move.
        QVERIFY(!drop.isAccepted());
    }

    // A tab made current in a strip too narrow for all tabs is scrolled fully into view, also
    // right after it was added and before anything was laid out, and again when the strip
    // narrows.
    void current_tab_is_scrolled_into_view()
    {
        // The strip starts empty at 220 wide, too narrow for all eight tabs.
        Fixture f({}, 220);
        ScrollableTabBar *bar = f.tabs->tab_bar();
        // Tabs in their row, each right of the one before (a tab not laid out yet sits at 0).
        const auto laid_out = [bar](int count) {
            for (int i = 1; i < count; ++i) {
                if (bar->tab_button(i)->x() <= bar->tab_button(i - 1)->x())
                    return false;
            }
            return true;
        };
        const auto in_view = [bar](int index) {
            TabButton *tab = bar->tab_button(index);
            const QRect shown = QRect(tab->mapTo(bar, QPoint(0, 0)), tab->size());
            return bar->rect().contains(shown);
        };
        for (int i = 0; i < 8; ++i) {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("page %1").arg(i));
            f.pages.append(page);
            // As an editor group does: add, then make current at once.
            f.tabs->setCurrentIndex(f.tabs->addTab(page, QStringLiteral("script_%1.lua").arg(i)));
            // Retries until the new tab is laid out and lies fully inside the strip.
            QTRY_VERIFY2(laid_out(i + 1) && in_view(i), qPrintable(QStringLiteral("tab %1").arg(i)));
        }
        QVERIFY(!in_view(0));
        f.tabs->setCurrentIndex(0);
        QTRY_VERIFY(in_view(0));
        QVERIFY(!in_view(7));
        f.tabs->setCurrentIndex(7);
        QTRY_VERIFY(in_view(7));
        // After the strip narrows to 160, the current tab must come back fully into view.
        f.tabs->resize(160, 200);
        QTRY_VERIFY(bar->width() == 160 && in_view(7));
    }

    void wheel_scrolls_by_half_the_delta_data()
    {
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<int>("change");

        // The change is minus half the delta, rounded down: -120 scrolls right by 60.
        QTest::newRow("vertical down") << QPoint(0, -120) << 60;
        QTest::newRow("vertical up") << QPoint(0, 120) << -60;
        // A non-zero horizontal delta is used in place of the vertical one: -40 gives 20.
        QTest::newRow("horizontal wins") << QPoint(-40, 120) << 20;
        // -3 halves to -1.5, rounded down to -2, so the strip scrolls by 2; +3 gives 1, so it
        // scrolls by -1.
        QTest::newRow("odd negative rounds down") << QPoint(0, -3) << 2;
        QTest::newRow("odd positive rounds down") << QPoint(0, 3) << -1;
    }
    void wheel_scrolls_by_half_the_delta()
    {
        QFETCH(QPoint, delta);
        QFETCH(int, change);

        QStringList titles;
        // Thirty long titles in a 300-wide strip leave room to scroll both ways.
        for (int i = 0; i < 30; ++i)
            titles << QStringLiteral("a rather long tab title %1").arg(i);
        Fixture f(titles, 300);
        ScrollableTabBar *bar = f.tabs->tab_bar();
        // Start in the middle so that both directions have room.
        QWheelEvent start(QPointF(10, 10), bar->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, -400), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar, &start);
        const int before = bar->scroll_value();
        QCOMPARE(before, 200);

        QWheelEvent wheel(QPointF(10, 10), bar->mapToGlobal(QPointF(10, 10)), QPoint(), delta,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar, &wheel);
        QVERIFY(wheel.isAccepted());
        QCOMPARE(bar->scroll_value() - before, change);
    }

    void selection_styles_and_close_colours_follow_the_state()
    {
        Fixture f({QStringLiteral("A"), QStringLiteral("B")});
        CloseButton *sel = f.tabs->tab_bar()->tab_button(0)->close_button();
        CloseButton *other = f.tabs->tab_bar()->tab_button(1)->close_button();
        // The selected tab's close button differs from an unselected one in colour or background,
        // while both share a hover colour.
        QVERIFY(sel->color() != other->color() || sel->bg_color() != other->bg_color());
        QCOMPARE(sel->hover_color(), other->hover_color());
        QCOMPARE(sel->size(), QSize(16, 16));
        // The widget's tabText reads the title from the strip, so a rename on the strip shows
        // there.
        f.tabs->tab_bar()->setTabText(1, QStringLiteral("B2"));
        QCOMPARE(f.tabs->tabText(1), QStringLiteral("B2"));
    }
};

// Runs every private slot in order, each with its own fixtures.
QTEST_MAIN(TestClosableTabWidget)
#include "test_closable_tab_widget.moc"
