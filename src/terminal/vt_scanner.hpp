#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plinthwick::terminal {

// What one complete element of terminal output does, as far as redrawing the
// page's emulator from our own copy of the screen is concerned.
enum class ElementKind : std::uint8_t {
    // A character that both emulators draw in one cell.
    text,
    carriage_return,
    line_feed,
    // Backspace and tab.
    cursor_control,
    // Colours and attributes, cursor moves and erases that a repaint reproduces
    // cell by cell.
    layout,
    // Changes no cell (titles, input modes, queries, the bell): the page must
    // see it, but our copy of the screen stays the page's.
    harmless,
    // Anything else: after it the page's emulator and ours may differ.
    foreign,
};

// Splits terminal output into elements (characters, controls, escape
// sequences, strings) as a VT parser does, classifies each and follows the
// modes that change how a repaint would be drawn. Bytes may come in any
// pieces; an element cut between two is reported once complete.
class VtScanner {
public:
    // Calls `on_element(kind, end)` for each element completed in `bytes`,
    // `end` being the offset in `bytes` just past its last byte.
    template <typename OnElement>
    void scan(std::string_view bytes, OnElement&& on_element);

    // Between two elements (not inside a sequence or a character).
    bool at_boundary() const { return state_ == State::ground; }
    // The modes are those a repaint is drawn under: main screen, whole-screen
    // scrolling region, no origin or insert mode, wrap-around on, ASCII
    // character set, default tab stops and only the attributes a repaint
    // reproduces.
    bool plain() const {
        return !alt_screen_ && !margins_ && !origin_ && !autowrap_off_ && !insert_ && !newline_mode_ && !custom_tabs_ &&
               !unknown_modes_ && !exotic_pen_ && !single_shift_ && charsets_[shift_] == 'B';
    }
    // The scrolling region is checked against the screen's height.
    void set_rows(std::uint16_t rows) { rows_ = rows; }

private:
    enum class State : std::uint8_t { ground, utf8, escape, csi, string, string_escape };
    enum class StringKind : std::uint8_t { osc, dcs, ignored };

    struct Saved {
        bool origin = false;
        bool exotic_pen = false;
        std::array<char, 4> charsets{'B', 'B', 'B', 'B'};
        std::uint8_t shift = 0;
    };

    // Reads one byte in any state; the kind matters once back at a boundary.
    ElementKind step(unsigned char byte);
    ElementKind control(unsigned char byte);
    ElementKind finish_utf8();
    ElementKind finish_escape(unsigned char final);
    ElementKind finish_csi(unsigned char final);
    ElementKind finish_string();
    ElementKind select_graphic_rendition();
    ElementKind private_modes(bool set);
    ElementKind ansi_modes(bool set);
    ElementKind scrolling_region();
    ElementKind text_in_charset(ElementKind kind);
    void start_sequence(State state);
    void save_cursor();
    void restore_cursor();
    void reset_modes();
    void soft_reset();

    State state_ = State::ground;
    std::uint16_t rows_ = 24;

    // The sequence being read.
    char32_t code_point_ = 0;
    std::uint8_t utf8_left_ = 0;
    std::uint8_t utf8_length_ = 0;
    std::string params_;
    std::string intermediates_;
    bool tainted_ = false;
    StringKind string_kind_ = StringKind::ignored;

    // Modes a repaint depends on.
    bool alt_screen_ = false;
    bool margins_ = false;
    bool origin_ = false;
    bool autowrap_off_ = false;
    bool insert_ = false;
    bool newline_mode_ = false;
    bool custom_tabs_ = false;
    bool unknown_modes_ = false;
    bool exotic_pen_ = false;
    bool single_shift_ = false;
    std::array<char, 4> charsets_{'B', 'B', 'B', 'B'};
    std::uint8_t shift_ = 0;
    Saved saved_;
};

template <typename OnElement>
void VtScanner::scan(std::string_view bytes, OnElement&& on_element) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (state_ == State::ground && byte >= 0x20 && byte < 0x7f) {
            on_element(
                single_shift_ || charsets_[shift_] != 'B' ? text_in_charset(ElementKind::text) : ElementKind::text,
                at + 1);
            continue;
        }
        const ElementKind kind = step(byte);
        if (state_ == State::ground) on_element(kind, at + 1);
    }
}

}  // namespace plinthwick::terminal
