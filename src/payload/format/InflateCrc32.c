/* zlib's inflate wants a CRC-32 only for the check values of gzip streams, which the installer
   never compares: libdeflate's serves, and zlib's tables stay out of the installer. */
#include <libdeflate.h>
#include <zlib.h>

uLong ZEXPORT crc32(uLong crc, const Bytef* buf, uInt len)
{
    return libdeflate_crc32((uint32_t)crc, buf, len);
}
