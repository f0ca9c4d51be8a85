#pragma once

#include <QByteArray>

// What /encript answers. NOT ENCRYPTION: a reversible scrambling of the simulator's own, so the
// tool's encrypt-and-save path has bytes to save that differ from the script. The reply is the
// line "QRVSIM-NOT-ENCRYPTED" and a line feed, then the Base64 text of the script's bytes, each
// XORed with (0x5A + 13 * i) mod 256 for its position i; XORing again reverses it.
namespace sim_cipher {

QByteArray encode(const QByteArray &plain);

} // namespace sim_cipher
