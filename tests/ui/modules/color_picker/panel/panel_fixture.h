#pragma once

#include "common/test_support.h"
#include "panel_test_util.h"
#include "ui/modules/color_picker/image_panel.h"

#include <QBuffer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace panel_fixture {

// Hosts a panel inside a parent that records what the panel passes on.
class Host : public QWidget
{
public:
    Host()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new ImagePanel(this);
        layout->addWidget(panel);
        resize(400, 300);
    }

    ImagePanel *panel = nullptr;
    int wheels = 0;
    QList<int> keys;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Key clicks with modifiers send the modifier keys themselves first.
        const int key = event->key();
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt &&
            key != Qt::Key_Meta) {
            keys << key;
        }
        event->accept();
    }
};

inline QByteArray png_bytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A shown 400 x 300 panel in a recording parent, holding a 100 x 80 coded image at scale 1.
// Pointer events go through the window, as the window system delivers them.
class PanelFixture : public QObject
{
protected:
    std::unique_ptr<Host> m_host;
    ImagePanel *m_panel = nullptr;
    QTemporaryDir m_dir;

    QWindow *window() const { return m_host->windowHandle(); }

    // Window-local point whose device pixel shows image pixel (x, y).
    QPoint at(int x, int y) const
    {
        return panel_test_util::pointer_at(m_panel->map_from_image(x, y));
    }

    void move(QPoint pos, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, mods, pos);
    }

    QString write_file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            return {};
        }
        return path;
    }

    void start_case()
    {
        test_support::isolate();
        QVERIFY(m_dir.isValid());
    }

    void open_panel()
    {
        m_host = std::make_unique<Host>();
        m_panel = m_host->panel;
        m_panel->set_image(panel_test_util::coded_image(100, 80));
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        QCOMPARE(m_panel->size(), QSize(400, 300));
    }

    void close_panel()
    {
        // Park the pointer where no test points, so the next test's first move is a real move
        // (moves to the position the pointer already has are dropped).
        move(QPoint(399, 299));
        m_host.reset();
        m_panel = nullptr;
    }
};

} // namespace panel_fixture
