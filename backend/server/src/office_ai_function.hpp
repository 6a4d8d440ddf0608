#pragma once

#include "config.hpp"
#include "http_types.hpp"
#include "office_ai_provider.hpp"
#include "pg.hpp"
#include "request_auth.hpp"

#include <memory>

namespace plinthwick::backend {

// The "office-ai" edge function. A request names its "action"; the action
// "tool" runs the office tool its "name" gives (with the configured model);
// the persona's job actions (enqueue, tick, claim, heartbeat, context,
// complete, fail) are the database's procedures of the same names. Answers are the action's
// result plus "_timing" (server milliseconds); failures {error, code}.
class OfficeAiFunction {
public:
    OfficeAiFunction(const Config& config, PgPool& pool);

    HttpResponse handle(const Caller& caller, const Json& body) const;

private:
    HttpResponse search_sources(const Caller& caller, const Json& body) const;
    HttpResponse run_job_action(const Caller& caller, const std::string& action, const Json& body) const;

    PgPool& pool_;
    std::unique_ptr<SourceRanker> ranker_;  // null: no provider configured
};

}  // namespace plinthwick::backend
