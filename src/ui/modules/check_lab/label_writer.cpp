#include "ui/modules/check_lab/label_writer.h"

#include <QPointer>

LabelWriter::LabelWriter(QObject *parent) : QObject(parent)
{
    // One thread: the writes of one file must keep their order.
    m_pool.setMaxThreadCount(1);
}

LabelWriter::~LabelWriter()
{
    m_pool.waitForDone();
}

void LabelWriter::write(const QString &dir, const QString &check, const QString &image,
                        screen_match::LabelsFile::Label label)
{
    m_pool.start([this, dir, check, image, label] {
        QString error, backup;
        const bool ok =
            screen_match::LabelsFile::set_label(dir, check, image, label, &error, &backup);
        // The pool is waited for in the destructor, so `this` is alive here.
        QMetaObject::invokeMethod(
            this, [this, image, ok, error, backup] { Q_EMIT written(image, ok, error, backup); },
            Qt::QueuedConnection);
    });
}
