/*
 * Sorts terminal output, byte by byte, into element kinds and keeps track of the modes that change
 * how later output is drawn. step() is a state machine: it rests in ground between elements,
 * gathers a sequence's bytes in params_ and intermediates_, and hands the final byte to one of the
 * finish functions; until then it answers foreign. tainted_ carries the news of a broken or
 * interrupted element to the one being read. Bytes must come in order, since this state lives on
 * from call to call.
 */
#include "terminal/vt_scanner.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace plinthwick::terminal {

namespace {

// Longer parameter lists are still read, but no longer understood.
constexpr std::size_t most_params = 64;

constexpr unsigned char escape_byte = 0x1b;

// Characters drawn one cell wide by both emulators: Latin, Greek and Cyrillic
// letters, punctuation, currency signs, arrows and box drawing, without
// combining marks, soft hyphens or anything either emulator might draw wide.
bool one_cell_wide(char32_t code_point) {
    struct Range {
        char32_t first;
        char32_t last;
    };
    // Both ends are included. The gaps matter: 0x00ad is the soft hyphen, 0x0300 to 0x036f are
    // combining marks, and 0x0483, just past the third range, is a combining mark as well.
    static constexpr Range ranges[] = {
        {0x00a0, 0x00ac}, {0x00ae, 0x02ff}, {0x0370, 0x0482}, {0x2010, 0x2027},
        {0x2030, 0x205e}, {0x20a0, 0x20bf}, {0x2190, 0x21ff}, {0x2500, 0x259f},
    };
    return std::ranges::any_of(ranges,
                               [&](Range range) { return code_point >= range.first && code_point <= range.last; });
}

// The numbers of a parameter list ("1;;31"); an empty one counts as absent.
struct Params {
    std::vector<int> values;
    bool understood = true;
};

// Always gives at least one value, -1 for an empty text, so callers may read values[0]. "1;;31"
// gives 1, -1, 31. A field such as "4:3" still adds its leading 4 but clears understood; a number
// too large for an int adds -1 and clears it too.
Params parse_params(std::string_view text) {
    Params params;
    while (true) {
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view field = text.substr(0, end);
        int value = -1;
        if (!field.empty()) {
            auto [next, error] = std::from_chars(field.data(), field.data() + field.size(), value);
            if (error != std::errc() || next != field.data() + field.size()) params.understood = false;
        }
        params.values.push_back(value);
        if (end == text.size()) break;
        text.remove_prefix(end + 1);
    }
    return params;
}

bool only_digits_and_semicolons(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// A missing or empty field fails here, as it is past the end or -1.
bool colour_number(const std::vector<int>& values, std::size_t at) {
    return at < values.size() && values[at] >= 0 && values[at] <= 255;
}

}  // namespace

// ASCII bytes are plain text only while the active set is ASCII ('B'). After ESC ( 0, a 'q' is
// drawn as a line, so it is foreign until ESC ( B. A single shift covers just one character and is
// used up here.
ElementKind VtScanner::text_in_charset(ElementKind kind) {
    if (single_shift_) {
        single_shift_ = false;
        return ElementKind::foreign;
    }
    return charsets_[shift_] == 'B' ? kind : ElementKind::foreign;
}

// Leaves tainted_ alone on purpose: a sequence that begins inside another one has to stay marked.
void VtScanner::start_sequence(State state) {
    state_ = state;
    params_.clear();
    intermediates_.clear();
}

ElementKind VtScanner::step(unsigned char byte) {
    switch (state_) {
        case State::ground:
            if (byte < 0x20 || byte == 0x7f) return control(byte);
            if (byte < 0x80) return text_in_charset(ElementKind::text);
            utf8_length_ = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
            // 0x80 to 0xc1 and bytes above 0xf4 cannot start a character, so the state stays
            // ground and the next byte is read afresh.
            if (byte < 0xc2 || byte > 0xf4) return ElementKind::foreign;
            utf8_left_ = utf8_length_ - 1;
            // Keeps the lead byte's own bits: the mask is 0x1f, 0x0f or 0x07 for lengths 2, 3 and
            // 4. For E2 82 AC it leaves 2, and the two continuation bytes make that 0x82 and then
            // 0x20ac.
            code_point_ = byte & (0x7f >> utf8_length_);
            state_ = State::utf8;
            return ElementKind::foreign;
        case State::utf8:
            if ((byte & 0xc0) != 0x80) {
                // The broken character spoils whatever this byte starts or is.
                state_ = State::ground;
                // With the state back at ground, this call takes the byte as a fresh start and
                // cannot recurse again. An 'a' after a lone E2 ends at once and is foreign; an ESC
                // there opens a sequence that is tainted instead.
                const ElementKind next = step(byte);
                if (state_ != State::ground) {
                    tainted_ = true;
                    return next;
                }
                tainted_ = false;
                return ElementKind::foreign;
            }
            code_point_ = (code_point_ << 6) | (byte & 0x3f);
            if (--utf8_left_ == 0) {
                state_ = State::ground;
                return finish_utf8();
            }
            return ElementKind::foreign;
        case State::escape:
            if (byte < 0x20) return control(byte);
            if (byte < 0x30) {
                intermediates_.push_back(static_cast<char>(byte));
                return ElementKind::foreign;
            }
            state_ = State::ground;
            // After an intermediate byte, '[' or 'P' is an ordinary final byte, so these openers
            // count only right behind the ESC.
            if (intermediates_.empty()) {
                if (byte == '[') {
                    start_sequence(State::csi);
                    return ElementKind::foreign;
                }
                if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
                    string_kind_ = byte == ']' ? StringKind::osc : byte == 'P' ? StringKind::dcs : StringKind::ignored;
                    start_sequence(State::string);
                    return ElementKind::foreign;
                }
            }
            return finish_escape(byte);
        case State::csi:
            if (byte < 0x20) return control(byte);
            if (byte < 0x30) {
                intermediates_.push_back(static_cast<char>(byte));
            } else if (byte < 0x40) {
                // Parameters may not follow intermediates, and those past the limit are dropped.
                // Either way reading goes on to the final byte, so the rest of the sequence is not
                // mistaken for text.
                if (!intermediates_.empty() || params_.size() >= most_params)
                    tainted_ = true;
                else
                    params_.push_back(static_cast<char>(byte));
            } else {
                state_ = State::ground;
                return finish_csi(byte);
            }
            return ElementKind::foreign;
        case State::string:
            // BEL ends only an OSC string. In the other kinds it falls through to the control
            // bytes below and taints the string.
            if (byte == 0x07 && string_kind_ == StringKind::osc) {
                state_ = State::ground;
                return finish_string();
            }
            if (byte == escape_byte) {
                state_ = State::string_escape;
            } else if (byte == 0x18 || byte == 0x1a) {
                state_ = State::ground;
                tainted_ = false;
                return ElementKind::foreign;
            } else if (byte < 0x20) {
                tainted_ = true;
            } else if (params_.size() < most_params) {
                // Unlike a long CSI list, a long string is cut without being tainted:
                // finish_string() looks only at its first characters, so a long window title stays
                // harmless.
                params_.push_back(static_cast<char>(byte));
            }
            return ElementKind::foreign;
        case State::string_escape:
            state_ = State::ground;
            if (byte == '\\') return finish_string();
            // Any other escape ends the string and starts a sequence of its own.
            tainted_ = true;
            start_sequence(State::escape);
            return step(byte);
    }
    return ElementKind::foreign;
}

// C0 controls act at once, even inside a sequence; a sequence they interrupt
// is no longer one we understand.
ElementKind VtScanner::control(unsigned char byte) {
    const bool inside = state_ != State::ground;
    if (byte == escape_byte) {
        if (inside) tainted_ = true;
        start_sequence(State::escape);
        return ElementKind::foreign;
    }
    if (byte == 0x18 || byte == 0x1a) {
        // CAN and SUB cancel the sequence. The taint goes with it, or it would spoil the next
        // element.
        state_ = State::ground;
        tainted_ = false;
        return ElementKind::foreign;
    }
    if (inside) {
        tainted_ = true;
        return ElementKind::foreign;
    }
    ElementKind kind = ElementKind::foreign;
    switch (byte) {
        case '\r':
            kind = ElementKind::carriage_return;
            break;
        case '\n':
            kind = ElementKind::line_feed;
            break;
        case '\b':
        case '\t':
            kind = ElementKind::cursor_control;
            break;
        case 0x07:
            kind = ElementKind::harmless;
            break;
        case 0x0e:
            // Picks the slot of charsets_ that text_in_charset() reads from now on; 0x0f goes back
            // to slot 0.
            shift_ = 1;
            break;
        case 0x0f:
            shift_ = 0;
            break;
        default:
            break;
    }
    // Still set when cut characters follow each other: in E2 E2 '\r' the second E2 is tainted by
    // the first, and the carriage return that cuts it is reported foreign.
    if (tainted_) {
        tainted_ = false;
        return ElementKind::foreign;
    }
    return kind;
}

ElementKind VtScanner::finish_utf8() {
    // The smallest code point that needs each length, indexed by length; the first two entries
    // only fill the places of 0 and 1. E0 82 AC decodes to 0xac, which is in the one-cell table,
    // but as a three-byte form it is below 0x800 and so foreign.
    static constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool wide_enough = code_point_ >= shortest[utf8_length_];
    const bool valid = wide_enough && code_point_ <= 0x10ffff && (code_point_ < 0xd800 || code_point_ > 0xdfff);
    ElementKind kind = valid && one_cell_wide(code_point_) ? ElementKind::text : ElementKind::foreign;
    if (tainted_) {
        tainted_ = false;
        kind = ElementKind::foreign;
    }
    // This character uses up a pending single shift, though its kind does not depend on the
    // character set.
    if (single_shift_) single_shift_ = false;
    return kind;
}

ElementKind VtScanner::finish_escape(unsigned char final) {
    ElementKind kind = ElementKind::foreign;
    if (intermediates_.empty()) {
        switch (final) {
            case '=':
            case '>':
            case '\\':
                kind = ElementKind::harmless;
                break;
            case '7':
                save_cursor();
                break;
            case '8':
                restore_cursor();
                break;
            case 'c':
                reset_modes();
                break;
            case 'H':
                custom_tabs_ = true;
                break;
            case 'n':
                shift_ = 2;
                break;
            case 'o':
                shift_ = 3;
                break;
            case 'N':
            case 'O':
                // Which of the two sets is meant need not be kept, since the next ASCII character
                // is foreign either way.
                single_shift_ = true;
                break;
            case '|':
            case '}':
            case '~':
                unknown_modes_ = true;
                break;
            default:
                break;
        }
    } else if (intermediates_.size() == 1 && std::string_view("()*+-./").contains(intermediates_[0])) {
        const auto index = std::string_view("()*+-./").find(intermediates_[0]);
        // '(' to '+' choose slots 0 to 3, while '-', '.' and '/' choose 1 to 3: '-' is at index 4,
        // so it gives slot 1.
        const auto slot = index < 4 ? index : index - 3;
        // A 96-character set is never ASCII.
        charsets_[slot] = std::string_view("-./").contains(intermediates_[0]) ? '?' : static_cast<char>(final);
    }
    tainted_ = false;
    return kind;
}

ElementKind VtScanner::finish_csi(unsigned char final) {
    // Taken into a local so that the branches below still run: a terminal carries out a sequence
    // interrupted by a control, so its mode changes must be tracked even though the answer is
    // foreign.
    const bool tainted = tainted_;
    tainted_ = false;
    const char marker = params_.empty() ? '\0' : params_.front();
    const bool private_marker = marker == '?' || marker == '>' || marker == '<' || marker == '=';
    ElementKind kind = ElementKind::foreign;
    if (!intermediates_.empty()) {
        if (intermediates_ == " " && final == 'q')
            kind = ElementKind::harmless;
        else if (intermediates_ == "$" && final == 'p')
            kind = ElementKind::harmless;
        else if (intermediates_ == "!" && final == 'p')
            soft_reset();
    } else if (marker == '?') {
        // Private modes may be set or reset here. Those saved and restored by 's' and 'r' are not
        // followed, so from then on the modes count as unknown.
        if (final == 'h' || final == 'l')
            kind = private_modes(final == 'h');
        else if (final == 'n' || final == 'u')
            kind = ElementKind::harmless;
        else if (final == 'r' || final == 's')
            unknown_modes_ = true;
    } else if (private_marker) {
        // Must be told apart before the finals are read: CSI > 4 ; 2 m sets how xterm reports
        // keys, and without the marker check it would pass for underline and faint.
        kind = ElementKind::harmless;
    } else {
        switch (final) {
            case 'm':
                kind = select_graphic_rendition();
                break;
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'G':
            case 'H':
            case 'd':
            case 'f':
                if (only_digits_and_semicolons(params_)) kind = ElementKind::layout;
                break;
            case 'J':
            case 'K':
                // Compared as text, so an absent parameter and "0" are both accepted, while a list
                // such as "0;1" stays foreign.
                if (params_.empty() || params_ == "0" || params_ == "1" || params_ == "2")
                    kind = ElementKind::layout;
                else if (final == 'J' && params_ == "3")
                    kind = ElementKind::harmless;
                break;
            case 'c':
            case 'n':
            case 't':
                kind = ElementKind::harmless;
                break;
            case 'h':
            case 'l':
                kind = ansi_modes(final == 'h');
                break;
            case 'r':
                kind = scrolling_region();
                break;
            case 'g':
                custom_tabs_ = true;
                break;
            case 's':
                save_cursor();
                break;
            case 'u':
                restore_cursor();
                break;
            default:
                break;
        }
    }
    return tainted ? ElementKind::foreign : kind;
}

// Only attributes and colours both emulators keep alike are layout. Others
// (faint, hidden, double or coloured underlines, colon forms, the sixteen
// basic colours by 256-colour number, which the page draws differently when
// bold) make the pen exotic until a full reset.
ElementKind VtScanner::select_graphic_rendition() {
    const Params params = parse_params(params_);
    bool understood = params.understood;
    const auto& values = params.values;
    // Walks the list by index because extended colours take several values: in "38;5;200;1" the
    // jump of 2 and the loop's own step lead from 38 straight to 1.
    for (std::size_t at = 0; at < values.size(); ++at) {
        const int value = values[at];
        const bool known = value <= 1 || value == 3 || value == 4 || value == 5 || value == 7 || value == 9 ||
                           value == 22 || value == 23 || value == 24 || value == 25 || value == 27 || value == 29 ||
                           (value >= 30 && value <= 37) || value == 39 || (value >= 40 && value <= 47) || value == 49 ||
                           (value >= 90 && value <= 97) || (value >= 100 && value <= 107);
        // Both 0 and an empty field are a full reset, the one thing in this list that ends an
        // exotic pen.
        if (value == 0 || value == -1) {
            exotic_pen_ = false;
        } else if ((value == 38 || value == 48) && at + 1 < values.size() && values[at + 1] == 5 &&
                   colour_number(values, at + 2) && values[at + 2] >= 16) {
            at += 2;
        } else if ((value == 38 || value == 48) && at + 1 < values.size() && values[at + 1] == 2 &&
                   colour_number(values, at + 2) && colour_number(values, at + 3) && colour_number(values, at + 4)) {
            at += 4;
        } else if (!known) {
            // Stops here because the values that follow may belong to the unknown one: in "58;5;2"
            // the 5 and 2 are not blink and faint.
            understood = false;
            break;
        }
    }
    // Done after the loop, so it wins over a reset in the same list. The flag outlives the
    // sequence: a later CSI 31 m is layout again, yet the pen stays exotic.
    if (!understood) exotic_pen_ = true;
    return understood ? ElementKind::layout : ElementKind::foreign;
}

namespace {

// Modes that only change input, the cursor's look, reports or scrolling of
// the view, not the cells.
bool harmless_private_mode(int mode) {
    static constexpr int modes[] = {1,    4,    5,    8,    9,    12,   25,   40,   66,   67,
                                    1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1015, 1016,
                                    1034, 1035, 1036, 1037, 1039, 1042, 1043, 2004, 2026, 7727};
    return std::ranges::find(modes, mode) != std::end(modes);
}

}  // namespace

ElementKind VtScanner::private_modes(bool set) {
    // Drops the '?'. finish_csi() calls this only when that marker is there, so params_ is not
    // empty.
    const Params params = parse_params(std::string_view(params_).substr(1));
    bool harmless = params.understood;
    for (const int mode : params.values) {
        if (harmless_private_mode(mode)) continue;
        // One such mode makes the whole sequence foreign, but the loop goes on so that the others
        // are tracked as well. "?25;1049h" is foreign, saves the cursor and turns alt_screen_ on.
        harmless = false;
        switch (mode) {
            case 6:
                origin_ = set;
                break;
            case 7:
                autowrap_off_ = !set;
                break;
            case 47:
            case 1047:
                alt_screen_ = set;
                break;
            case 1049:
                if (set)
                    save_cursor();
                else
                    restore_cursor();
                alt_screen_ = set;
                break;
            case 1048:
                if (set)
                    save_cursor();
                else
                    restore_cursor();
                break;
            case 3:
            case 45:
            case 69:
            case 2027:
                // 132 columns, reverse wrap-around, side margins and grapheme
                // clusters lay text out otherwise: no repaint until a reset.
                unknown_modes_ = true;
                break;
            default:
                break;
        }
    }
    return harmless ? ElementKind::harmless : ElementKind::foreign;
}

ElementKind VtScanner::ansi_modes(bool set) {
    const Params params = parse_params(params_);
    bool harmless = params.understood;
    for (const int mode : params.values) {
        // Only modes 4 and 20 are tracked and make the sequence foreign; other numbers skip the
        // line below the chain.
        if (mode == 4)
            insert_ = set;
        else if (mode == 20)
            newline_mode_ = set;
        else
            continue;
        harmless = false;
    }
    return harmless ? ElementKind::harmless : ElementKind::foreign;
}

ElementKind VtScanner::scrolling_region() {
    const Params params = parse_params(params_);
    if (!params.understood) {
        unknown_modes_ = true;
        return ElementKind::foreign;
    }
    // Absent or zero limits mean the whole height, and a bottom past the last row is clipped. With
    // 8 rows, "2;5" gives 2 and 5, and an empty list gives 1 and 8.
    const int top = std::max(params.values[0], 1);
    const int bottom =
        std::min(params.values.size() > 1 && params.values[1] > 0 ? params.values[1] : int(rows_), int(rows_));
    // A region of fewer than two rows is ignored and the old margins stay. One that covers the
    // full screen counts as no margins.
    if (top < bottom) margins_ = !(top == 1 && bottom == rows_);
    return ElementKind::foreign;
}

ElementKind VtScanner::finish_string() {
    const bool tainted = tainted_;
    tainted_ = false;
    // The contents of a device control string are not interpreted, so it is never harmless.
    if (tainted || string_kind_ == StringKind::dcs) return ElementKind::foreign;
    // Hyperlinks (OSC 8) are kept in the page's cells, not in ours.
    if (string_kind_ == StringKind::osc && params_.starts_with("8;")) return ElementKind::foreign;
    return ElementKind::harmless;
}

// Saving the cursor saves the origin mode, the pen and the character sets too.
void VtScanner::save_cursor() {
    // There is one slot: ESC 7, CSI s and private modes 1048 and 1049 share it, and a later save
    // replaces an earlier one.
    saved_ = {origin_, exotic_pen_, charsets_, shift_};
}

void VtScanner::restore_cursor() {
    // Margins, insert mode and the alternate screen are not part of what is saved, so they stay as
    // they are.
    origin_ = saved_.origin;
    exotic_pen_ = saved_.exotic_pen;
    charsets_ = saved_.charsets;
    shift_ = saved_.shift;
}

void VtScanner::reset_modes() {
    // The height is no mode and must outlast the reset, because scrolling_region() measures
    // against it. All else goes, including the sequence buffers, so the caller must not read those
    // afterwards.
    const std::uint16_t rows = rows_;
    *this = VtScanner();
    rows_ = rows;
}

void VtScanner::soft_reset() {
    // Narrower than reset_modes(): the alternate screen, newline mode, custom tabs and unknown
    // modes keep their values.
    margins_ = false;
    origin_ = false;
    autowrap_off_ = false;
    insert_ = false;
    exotic_pen_ = false;
    single_shift_ = false;
    charsets_ = {'B', 'B', 'B', 'B'};
    shift_ = 0;
    saved_ = Saved();
}

}  // namespace plinthwick::terminal
