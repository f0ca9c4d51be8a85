#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Shared set-up for every test executable: settings in a throw-away folder, never the user's,
// and the runtime folders (scripts/, assets/) of the build tree.
namespace test_support {

// Points QSettings, HOME and the XDG folders at a fresh temporary folder and clears the store;
// discovery goes nowhere unless a test names its targets. Call first thing in initTestCase().
void isolate();

// The temporary folder made by isolate().
QString temp_root();

// The build tree's folder holding scripts/, data/editor/ and assets/.
QString runtime_dir();

// Writes a fixture file, making the folders on its way; false when it cannot.
bool write_file(const QString &path, const QByteArray &data = {});
// A file's bytes, or nothing when it cannot be read.
QByteArray read_file(const QString &path);

// The image encoded as PNG.
QByteArray png_bytes(const QImage &image);

} // namespace test_support
