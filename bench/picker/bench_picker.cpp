// Painting and pointer moves over a 2160 x 3840 screenshot must cost about what they cost over a
// 256 x 256 one: only the part of the image that reaches the screen may be touched.
#include "common/bench_support.h"
#include "ui/modules/color_picker/color_picker_module.h"
#include "ui/modules/color_picker/image_panel.h"
#include "ui/modules/color_picker/zoom_section.h"

#include <QApplication>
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

// A panel of fixed size, zoomed and centred on the image.
struct PanelScene
{
    explicit PanelScene(const QImage &image, double scale = 8.0)
    {
        panel.setFixedSize(PANEL_SIZE);
        panel.set_image(image);
        panel.set_scale(scale);
        panel.center_on(image.width() / 2, image.height() / 2);
        panel.show();
        QApplication::processEvents();
    }

    ImagePanel panel;
};

// The whole picker page, so a move also reaches the image status bar, the magnifier and the
// colour section's cursor line as it does in the program.
struct ModuleScene
{
    explicit ModuleScene(const QImage &image)
    {
        module.resize(1300, 800);
        module.add_image_tab(image, QStringLiteral("bench.png"));
        panel = module.get_current_image_panel();
        panel->set_scale(8.0);
        panel->center_on(image.width() / 2, image.height() / 2);
        module.show();
        QApplication::processEvents();
    }

    ColorPickerModule module;
    ImagePanel *panel = nullptr;
};

double paint_ms(const QImage &image, double scale = 8.0)
{
    PanelScene scene(image, scale);
    QImage target(PANEL_SIZE, QImage::Format_ARGB32_Premultiplied);
    return bench::median_ms(
        [&] {
            QPainter painter(&target);
            scene.panel.render(&painter);
        },
        RUNS, 5);
}

double move_ms(const QImage &image)
{
    ModuleScene scene(image);
    const QPointF middle(scene.panel->width() / 2.0, scene.panel->height() / 2.0);
    const QPointF a = middle;
    const QPointF b = middle + QPointF(37.0, -29.0);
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
    // Uneven zooms take the exact per-device-pixel path; shown for reference only.
    std::printf("picker_paint 2160x3840@1.5x median %.3f ms, @0.125x median %.3f ms\n",
                paint_ms(big, 1.5), paint_ms(big, 0.125));

    const double move_big = move_ms(big);
    const double move_small = move_ms(small);
    std::printf("picker_move 2160x3840@8x median %.3f ms, 256x256@8x median %.3f ms\n", move_big,
                move_small);
    const bool move_ok =
        bench::report_ratio(QStringLiteral("picker_move"), move_big / move_small, 1.5);
    return paint_ok && move_ok ? 0 : 1;
}
