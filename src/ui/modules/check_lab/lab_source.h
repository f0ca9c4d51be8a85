#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

// An open picker tab offered to the lab.
struct LabImage
{
    QString name;
    QString path; // empty for an image without a file
    QImage image;
    QPointer<QWidget> tab; // the picker tab it came from
};

// The screenshots a lab run goes over: a folder (at any depth) or some open tabs.
struct LabSource
{
    QString folder;
    QList<LabImage> tabs;
};
