#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets: each defines LLVMFuzzerTestOneInput (and may define
// LLVMFuzzerInitialize). Under `make fuzz` libFuzzer drives them; in the normal build
// driver_main.cpp feeds them each file of their committed corpus once.
namespace fuzz_support {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A Qt core application for targets whose code needs one (created once).
void ensure_application();

// The path of a scratch file of this process, holding `content`, for readers that take a path.
QString scratch_file(const QByteArray &content);

// Takes the first byte of `input` (0 when empty) and removes it.
uint8_t take_byte(QByteArray &input);

} // namespace fuzz_support
