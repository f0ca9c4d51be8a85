#pragma once

#include "core/screen_match/check_batch.h"
#include "core/screen_match/labels_file.h"
#include "network/device_check_run.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

// One screenshot of a lab run and what became of it.
struct LabRow
{
    QString name;      // as shown: the path inside the folder, or the tab's name
    QString path;      // the file, when the image has one
    QImage image;      // the image itself when it has no file (a tab, a device screenshot)
    QPointer<QWidget> tab; // the picker tab the image came from, while it is open
    // Where the label of this image is kept: the labels file's folder and the key in it. An
    // empty folder: the label lives only as long as the lab.
    QString label_dir;
    QString label_key;
    screen_match::LabelsFile::Label label = screen_match::LabelsFile::Label::NONE;

    bool done = false;
    QString load_error;
    QSize size;
    std::optional<screen_match::CheckRun> run;
    std::optional<screen_match::CheckAnalysis> analysis;
    std::optional<DeviceCheckRun::Outcome> device;
};
