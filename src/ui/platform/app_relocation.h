#pragma once

#include <QString>

#include <optional>

// On macOS, offers to move a packaged bundle that runs from elsewhere into /Applications.
// True: go on starting; false: end the process (the moved copy has been launched).
bool check_and_move_to_applications();

namespace app_relocation {

// The nearest folder named "*.app" above the resolved executable; empty when there is none.
QString find_app_bundle(const QString &executable_path);

// The bundle to offer moving, decided from the platform services; no value when nothing is to be
// offered (not macOS, not packaged, no bundle, or already under /Applications).
std::optional<QString> relocation_candidate();

struct MoveResult
{
    bool ok = false;
    bool permission_denied = false;
    QString error;
};

// Moves the bundle into destination_dir, replacing a bundle of the same name there. Works
// across file systems (a disk image to the system disk) by copying, symbolic links kept.
MoveResult move_bundle(const QString &bundle_path, const QString &destination_dir);

QString question_text(const QString &app_name);
QString moved_text(const QString &app_name);
QString permission_text();
QString failure_text(const QString &error);

} // namespace app_relocation
