#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace plinthwick::calls {

// webrtcbin 1.22 refuses a renegotiation that turns an idle line active
// again ("transceiver direction changes are not implemented"), while the SFU
// idles a received line ("a=inactive") when its stream goes away and hands the
// same line to the next stream pulled. A receiving SFU peer therefore keeps
// every line's direction for the library: a remote offer that idles a line is
// applied with the line's last direction, and the answer the far side gets
// idles that line again. The app learns of the stream's end from the SFU's
// replies, and of the next one from the offer that reuses the line.
class HeldLines {
public:
    // The remote offer as the library is to apply it.
    std::string offer(std::string_view sdp);
    // The local answer to that offer as the far side is to read it.
    std::string answer(std::string_view sdp) const;

private:
    std::map<std::string, std::string> directions_;  // mid -> last direction offered other than inactive
    std::set<std::string> held_;                     // mids the far side idles
};

}  // namespace plinthwick::calls
