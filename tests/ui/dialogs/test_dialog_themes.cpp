// Every dialog the program shows, its own and Qt's, in both themes: text must stand out from
// what it is drawn on (at least 4.5:1), and Qt's own texts must be Chinese.
#include "common/contrast.h"
#include "common/test_support.h"
#include "formats/xy_color_format.h"
#include "ui/application_setup.h"
#include "ui/modules/dialogs/devices_dialog.h"
#include "ui/modules/dialogs/find_replace_dialog.h"
#include "ui/modules/dialogs/format_config_dialog.h"
#include "ui/modules/dialogs/goto_line_dialog.h"
#include "ui/modules/dialogs/message_dialog.h"
#include "ui/modules/dialogs/settings_dialog.h"
#include "ui/skin/app_palette.h"
#include "ui/skin/skin_manager.h"
#include "ui/skin/styles.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHash>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The lowest ratio accepted between a text's strongest ink and its background; any widget below it
// is reported.
constexpr double MINIMUM = 4.5;

// The colour most of a region is painted in: the background its text sits on.
QColor dominant_colour(const QImage &image, const QRect &region)
{
    // Alpha is forced to opaque, so pixels that differ only in alpha count as one colour; among
    // equal counts the winner is whichever comes first in hash order.
    QHash<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

// The pixel that stands out most from the background: the core of the text's strokes.
QColor strongest_ink(const QImage &image, const QRect &region, const QColor &background)
{
    // Starts at ratio 1.0, the value for identical colours, so a region of one flat colour returns
    // the background itself and then measures 1.
    QColor ink = background;
    double best = 1.0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor pixel = QColor::fromRgb(image.pixel(x, y) | 0xFF000000);
            const double r = contrast::ratio(pixel, background);
            if (r > best) {
                best = r;
                ink = pixel;
            }
        }
    return ink;
}

QString shown_text(const QWidget *widget)
{
    // A label that shows a pixmap counts as having no text, so images are not measured as text.
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->pixmap().isNull() ? label->text() : QString();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    return QString();
}

// Every shown, enabled widget with text whose text reads worse than MINIMUM, as
// "class 'text' ratio (ink on background)".
QStringList unreadable_texts(QWidget *dialog)
{
    QStringList failures;
    // grab renders the dialog and all its children into one image, so each widget's box is found
    // by mapping it to dialog coordinates.
    const QImage image = dialog->grab().toImage();
    const QList<QWidget *> widgets = dialog->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // Hidden and disabled widgets are skipped.
        if (!widget->isVisible() || !widget->isEnabled())
            continue;
        // The field inside a spin box or an editable list is measured as the line edit.
        if (qobject_cast<QAbstractSpinBox *>(widget))
            continue;
        const QString text = shown_text(widget).trimmed();
        if (text.isEmpty())
            continue;
        const QRect box(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
        // Borders and focus frames stay out of the measure.
        const int inset = std::min(3, std::min(box.width(), box.height()) / 4);
        // Intersecting with the image keeps pixel reads inside the grab when a child reaches past
        // the dialog's edge.
        const QRect region = box.adjusted(inset, inset, -inset, -inset) & image.rect();
        if (region.isEmpty())
            continue;
        const QColor background = dominant_colour(image, region);
        const QColor ink = strongest_ink(image, region, background);
        const double ratio = contrast::ratio(ink, background);
        if (ratio < MINIMUM)
            failures << QStringLiteral("%1 '%2' %3 (%4 on %5)")
                            .arg(QString::fromLatin1(widget->metaObject()->className()), text)
                            .arg(ratio, 0, 'f', 2)
                            .arg(ink.name(), background.name());
    }
    return failures;
}

using Maker = std::function<QWidget *(QWidget *host)>;

// Each maker builds one dialog parented to the host, so it picks up the host's style sheet; QMap
// keeps the names sorted, which fixes the row order of the data table.
QMap<QString, Maker> dialog_makers()
{
    QMap<QString, Maker> makers;
    makers["settings"] = [](QWidget *host) { return new SettingsDialog(host); };
    makers["message"] = [](QWidget *host) {
        return new MessageDialog(host, QStringLiteral("错误"), QStringLiteral("⚠️"),
                                 QStringLiteral("创建文件失败: 名称不能包含路径分隔符"));
    };
    makers["about"] = [](QWidget *host) {
        return new AboutDialog(host, QStringLiteral("QRVColorPicker"), QStringLiteral("v1.0.1"),
                               QStringLiteral("取色与脚本工具"));
    };
    makers["find"] = [](QWidget *host) {
        auto *dialog = new FindReplaceDialog(host, true);
        return dialog;
    };
    makers["go to line"] = [](QWidget *host) { return new GotoLineDialog(3, 120, host); };
    makers["devices"] = [](QWidget *host) {
        auto *dialog = new DevicesDialog(host);
        // Empty discovery targets keep the dialog from reaching any device while it is shown.
        dialog->set_discovery_targets({});
        return dialog;
    };
    makers["format config"] = [](QWidget *host) {
        return new FormatConfigDialog(std::make_shared<XYColorFormat>(), host);
    };
    makers["input"] = [](QWidget *host) {
        auto *dialog = new QInputDialog(host);
        dialog->setWindowTitle(QStringLiteral("新建文件"));
        dialog->setLabelText(QStringLiteral("文件名:"));
        dialog->setTextValue(QStringLiteral("main.lua"));
        return dialog;
    };
    makers["question"] = [](QWidget *host) {
        auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("确认删除"),
                                    QStringLiteral("确定要删除 'lib' 吗？"),
                                    QMessageBox::Yes | QMessageBox::No, host);
        apply_messagebox_style(box);
        return box;
    };
    makers["folder chooser"] = [](QWidget *host) {
        auto *dialog = new QFileDialog(host, QStringLiteral("选择工作区文件夹"),
                                       test_support::temp_root());
        // Qt's own dialog is forced, because a native one has no Qt widgets to find and measure.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setFileMode(QFileDialog::Directory);
        return dialog;
    };
    return makers;
}

} // namespace

class TestDialogThemes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // Translations must load before any dialog is built, or Qt's own buttons keep their
        // English texts.
        QVERIFY(application_setup::install_translations(*qApp));
        install_theme_palette();
    }

    void text_reads_in_every_dialog_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("dialog");
        // One row per theme and dialog, named such as "dark settings".
        for (const char *theme : {"dark", "light"})
            for (const QString &name : dialog_makers().keys())
                QTest::addRow("%s %s", theme, qPrintable(name))
                    << QString::fromLatin1(theme) << name;
    }

    void text_reads_in_every_dialog()
    {
        QFETCH(QString, theme);
        QFETCH(QString, dialog);
        set_theme(theme);
        // Dialogs open over the main window, whose sheet reaches them.
        QWidget host;
        // The host carries the global sheet, as the main window does, so each dialog gets the same
        // rules through its parent.
        host.setStyleSheet(get_global_style());
        host.resize(300, 200);
        host.show();
        QWidget *made = dialog_makers().value(dialog)(&host);
        // Deletion stays with the test, so closing never frees the dialog before the explicit
        // delete below.
        made->setAttribute(Qt::WA_DeleteOnClose, false);
        made->show();
        // The grab only shows real colours once the window has been exposed and painted.
        QVERIFY(QTest::qWaitForWindowExposed(made));
        const QStringList failures = unreadable_texts(made);
        // Deleted before the check, because a failing QVERIFY2 returns from the slot and would
        // skip the delete.
        delete made;
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n"))));
    }

    void qt_speaks_chinese()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("确认关闭"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok |
                            QMessageBox::Cancel);
        // The "(&Y)" suffix keeps the Alt shortcut in the translated label.
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));

        QFileDialog chooser(nullptr, QStringLiteral("选择保存目录"));
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        // lookInLabel is found only in Qt's own file dialog, hence DontUseNativeDialog above.
        const auto *look_in = chooser.findChild<QLabel *>(QStringLiteral("lookInLabel"));
        QVERIFY(look_in);
        QVERIFY2(look_in->text() != QStringLiteral("Look in:"), qPrintable(look_in->text()));
        // \p{Han} matches any Han character, so the check holds for whatever Chinese wording the
        // translation uses.
        QVERIFY(look_in->text().contains(QRegularExpression(QStringLiteral("\\p{Han}"))));
    }

    void contrast_measure()
    {
        // Ratios run from 1 for identical colours up to 21 for black on white.
        QCOMPARE(contrast::ratio(Qt::black, Qt::white), 21.0);
        QCOMPARE(contrast::ratio(QColor("#777777"), QColor("#777777")), 1.0);
        // The usual reference: #767676 is the lightest grey that reads on white.
        QVERIFY(contrast::ratio(QColor("#767676"), Qt::white) >= 4.5);
        // #777777, one step lighter, falls below 4.5, so the threshold sits exactly between these
        // two greys.
        QVERIFY(contrast::ratio(QColor("#777777"), Qt::white) < 4.5);
    }
};

QTEST_MAIN(TestDialogThemes)
#include "test_dialog_themes.moc"
