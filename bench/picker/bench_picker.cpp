// Painting and pointer moves over a 2160 x 3840 screenshot must cost about what they cost over a
// 256 x 256 one: only the part of the image that reaches the screen may be touched.
#include "common/bench_support.h"
#include "ui/modules/color_picker/image_panel.h"
#include "ui/modules/color_picker/zoom_section.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>

#include <cstdio>
#include <memory>

namespace {

constexpr QSize PANEL_SIZE(800, 600);
constexpr int RUNS = 60;

QImage noise_image(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(42);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<quint32 *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            line[x] = 0xFF000000u | (rng.generate() & 0xFFFFFFu);
        }
    }
    return img;
}

// The picker's right-hand pieces fed from the panel, as the picker module wires them.
struct Scene
{
    explicit Scene(const QImage &image)
    {
        auto *layout = new QHBoxLayout(&host);
        panel = new ImagePanel(&host);
        panel->setFixedSize(PANEL_SIZE);
        zoom = new ZoomSection(&host);
        layout->addWidget(panel);
        layout->addWidget(zoom);
        panel->set_image(image);
        zoom->set_image(panel->image());
        QObject::connect(panel, &ImagePanel::mouse_moved, zoom, &ZoomSection::update_position);
        panel->set_scale(8.0);
        panel->center_on(image.width() / 2, image.height() / 2);
        host.show();
        QApplication::processEvents();
    }

    QWidget host;
    ImagePanel *panel = nullptr;
    ZoomSection *zoom = nullptr;
};

double paint_ms(const QImage &image)
{
    Scene scene(image);
    QImage target(PANEL_SIZE, QImage::Format_ARGB32_Premultiplied);
    return bench::median_ms(
        [&] {
            QPainter painter(&target);
            scene.panel->render(&painter);
        },
        RUNS, 5);
}

double move_ms(const QImage &image)
{
    Scene scene(image);
    const QPointF a(400.0, 300.0);
    const QPointF b(437.0, 271.0);
    bool flip = false;
    return bench::median_ms(
        [&] {
            flip = !flip;
            const QPointF pos = flip ? a : b;
            QMouseEvent move(QEvent::MouseMove, pos, scene.panel->mapToGlobal(pos), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(scene.panel, &move);
            // Delivers the queued repaints of the panel and the magnifier.
            QApplication::processEvents();
        },
        RUNS * 4, 10);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QImage big = noise_image(2160, 3840);
    const QImage small = noise_image(256, 256);

    const double paint_big = paint_ms(big);
    const double paint_small = paint_ms(small);
    std::printf("picker_paint 2160x3840@8x median %.3f ms, 256x256@8x median %.3f ms\n", paint_big,
                paint_small);
    const bool paint_ok =
        bench::report_ratio(QStringLiteral("picker_paint"), paint_big / paint_small, 1.5);

    const double move_big = move_ms(big);
    const double move_small = move_ms(small);
    std::printf("picker_move 2160x3840@8x median %.3f ms, 256x256@8x median %.3f ms\n", move_big,
                move_small);
    const bool move_ok =
        bench::report_ratio(QStringLiteral("picker_move"), move_big / move_small, 1.5);
    return paint_ok && move_ok ? 0 : 1;
}
