#pragma once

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

} // namespace test_support
