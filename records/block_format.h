// SPDX-License-Identifier: LGPL-2.1-or-later
// Block files: binary files read and written as numbered records of 512
// bytes, record n (counted from 1) at byte offset (n - 1) x 512. The byte 26
// ends the data of a block file.
#ifndef TRAMUTEX_RECORDS_BLOCK_FORMAT_H_
#define TRAMUTEX_RECORDS_BLOCK_FORMAT_H_

#include <cstdint>

namespace records {

constexpr int record_length = 512;

// The end marker, handed out by the reader once a file's data is exhausted.
constexpr std::int32_t end_marker = 26;

// The end request for the writer, passed in place of a byte: the 32-bit
// little-endian word of the bytes 26, 2, 0, 0, a value no byte can equal.
constexpr unsigned char kar26_bytes[4] = {26, 2, 0, 0};
constexpr std::int32_t kar26 =
    kar26_bytes[0] | kar26_bytes[1] << 8 | kar26_bytes[2] << 16 | kar26_bytes[3] << 24;
static_assert(kar26 == 538);

// The layout bytes of a print file, as the block reader hands them out.
constexpr std::int32_t tab = 9;
constexpr std::int32_t line_feed = 10;
constexpr std::int32_t form_feed = 12;
constexpr std::int32_t carriage_return = 13;

// The units that have block-file state.
constexpr int first_block_unit = 1;
constexpr int last_block_unit = 40;

}  // namespace records

#endif  // TRAMUTEX_RECORDS_BLOCK_FORMAT_H_
