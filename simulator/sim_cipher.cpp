/*
 * Scrambles a script by XORing each byte with a mask based on its position, then Base64-encodes
 * the result behind a fixed marker line.
 */
#include "sim_cipher.h"

namespace {

const QByteArray MAGIC = QByteArrayLiteral("QRVSIM-NOT-ENCRYPTED\n");

QByteArray scramble(QByteArray bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(uchar(bytes[i]) ^ uchar((0x5A + 13 * i) & 0xff));
    return bytes;
}

} // namespace

namespace sim_cipher {

QByteArray encode(const QByteArray &plain)
{
    return MAGIC + scramble(plain).toBase64();
}

} // namespace sim_cipher
