// Prints what the transcoder reads each double-byte code of CP932 as, one per line ("8140
// 3000"), and the codes it reads as no character with "-", for a check against another reader.

#include <cstdint>
#include <cstdio>

#include "core/convert/Transcoder.h"

int main() {
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!kalvento::IsShiftJisLead(static_cast<std::uint8_t>(lead))) {
            continue;
        }
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            const std::uint8_t code[2] = {static_cast<std::uint8_t>(lead),
                                          static_cast<std::uint8_t>(trail)};
            kalvento::TTranscoder transcoder(kalvento::TTextEncoding::ShiftJis,
                                             kalvento::TCharacterSet::Utf8);
            std::uint8_t out[kalvento::TTranscoder::RoomFor(2)];
            std::size_t size = transcoder.Convert(code, 2, out);
            size += transcoder.Finish(out + size);
            std::printf("%02X%02X ", lead, trail);
            if (transcoder.Faults() != 0) {
                std::printf("-\n");
                continue;
            }
            for (std::size_t i = 0; i < size; ++i) {
                std::printf("%02X", out[i]);
            }
            std::printf("\n");
        }
    }
    return 0;
}
