#pragma once

#include "config.hpp"

#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace plinthwick::backend {

// A piece of project knowledge the ranking sees: what it is and a short excerpt.
struct SourceCandidate {
    std::string id;
    std::string title;
    std::string excerpt;
};

struct ProviderError {
    std::string code;  // "office_ai_provider_failed"
    std::string message;
};

// The language model that orders candidate sources by relevance to a query.
// The answer names only ids of the candidates, at most `limit`, best first;
// candidates it leaves out are not relevant.
class SourceRanker {
public:
    virtual ~SourceRanker() = default;
    virtual std::expected<std::vector<std::string>, ProviderError> rank(const std::string& query,
                                                                        const std::vector<SourceCandidate>& candidates,
                                                                        std::size_t limit) const = 0;
};

// The ranker the settings name, or null when they name none.
std::unique_ptr<SourceRanker> make_source_ranker(const Config& config);

// The lower-case words of at least three letters or digits, distinct, in order.
std::vector<std::string> query_terms(const std::string& text, std::size_t most);

}  // namespace plinthwick::backend
