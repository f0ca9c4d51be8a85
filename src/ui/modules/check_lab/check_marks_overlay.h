#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

class ImagePanel;

// What the lab marks on a screenshot shown in a picker tab: the check's points where they were
// read (ringed green when they matched, red when not), the other places a search matched, the
// place an image search found, and one line of caption.
struct CheckMarks
{
    struct Point
    {
        QPoint at;
        bool matched = false;
    };
    QList<Point> points;
    QList<QPoint> other_matches;
    std::optional<QRect> found;
    QString caption;
};

// A transparent layer over an image panel that draws CheckMarks through the panel's own view
// (zoom, turn, pan); it takes no input, so picking on the tab works as before.
class CheckMarksOverlay : public QWidget
{
    Q_OBJECT

public:
    // Replaces the panel's marks (one overlay per panel).
    static CheckMarksOverlay *show_on(ImagePanel *panel, const CheckMarks &marks);
    static CheckMarksOverlay *find_on(ImagePanel *panel);

    const CheckMarks &marks() const { return m_marks; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CheckMarksOverlay(ImagePanel *panel);

    QPointer<ImagePanel> m_panel;
    CheckMarks m_marks;
};
