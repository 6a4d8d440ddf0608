#include "desktop/text_labels.hpp"

#include <algorithm>

#include "common/utf8_text.hpp"
#include "ipc/arg_types.hpp"

namespace plinthwick::desktop {

std::string resolve_label(std::span<const LabelField> fields, std::span<const std::string> values,
                          std::string_view key) {
    auto found = std::ranges::find(fields, key, &LabelField::key);
    if (found == fields.end()) return std::string(key);
    auto trimmed = unicode::trim_unicode_space(values[static_cast<std::size_t>(found - fields.begin())]);
    return std::string(trimmed.empty() ? found->fallback : trimmed);
}

std::optional<std::string> read_label_text(const Json& value, std::string& into) {
    static const ipc::ArgType text = ipc::string_type();
    if (auto error = text.check(value)) return error;
    into = value.get<std::string>();
    return std::nullopt;
}

}  // namespace plinthwick::desktop
