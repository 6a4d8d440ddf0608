// Load generator: the same work through the backend's REST endpoint (HTTP
// keep-alive connections) and straight through libpq, each with N concurrent
// connections for a fixed time: one row by key, 100 rows, one row with an
// embed of its 10 children, one row by key from either of two tables, and
// an insert. Prints requests per second, p99 latency and the HTTP/direct
// ratios.
//
//   plinthwick_backend_bench URL KEY CONNINFO [connections=50] [seconds=10] [query]
// With a query name ("one row", "100 rows", "embed 10", "two paths", "insert") only that
// one is measured, e.g. while profiling it.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Random keys are folded into this range, so the lookups by id expect ids 1 to 10000 to be present
// in the tables being measured.
constexpr int table_rows = 10000;

// Result of one shape over one road. Requests that failed are part of the rate and of the p99 too,
// so both figures mean little unless failures is 0.
struct Figures {
    double requests_per_second = 0;
    double p99_ms = 0;
    long failures = 0;
};

struct HttpCall {
    http::verb method;
    std::string target;
    std::string body;
};

struct SqlCall {
    // Borrowed pointer that nothing frees: shapes() fills it with string literals, and a
    // temporary's c_str() here would dangle.
    const char* sql;
    std::vector<std::string> params;
};

// One kind of request, as the REST call and as the SQL it stands for; both
// drawn from the same random key.
struct Shape {
    const char* name;
    std::function<HttpCall(long key)> http;
    std::function<SqlCall(long key)> sql;
};

// Builds the table of queries that main walks. The lambdas capture id and offset by copy, because
// they live on inside the std::function members after this call returns.
std::vector<Shape> shapes() {
    // Gives 1..10000 for keys of 0 and up: 12345 becomes 12345 % 10000 + 1 = 2346.
    auto id = [](long key) { return std::to_string(key % table_rows + 1); };
    // Stops at 9899, so that a table of 10000 rows still has a full page of 100 behind the highest
    // offset; a shorter page would make that request cheaper than the others.
    auto offset = [](long key) { return std::to_string(key % (table_rows - 100)); };
    return {
        {"one row",
         [=](long key) {
             return HttpCall{http::verb::get, "/rest/v1/bench_rows?select=*&id=eq." + id(key), ""};
         },
         [=](long key) {
             return SqlCall{"SELECT * FROM public.bench_rows WHERE id = $1", {id(key)}};
         }},
        {"100 rows",
         [=](long key) {
             return HttpCall{http::verb::get,
                             "/rest/v1/bench_rows?select=*&order=id.asc&limit=100&offset=" + offset(key), ""};
         },
         [=](long key) {
             return SqlCall{"SELECT * FROM public.bench_rows ORDER BY id OFFSET $1 LIMIT 100", {offset(key)}};
         }},
        {"embed 10",
         [=](long key) {
             return HttpCall{http::verb::get, "/rest/v1/bench_rows?select=*,bench_children(*)&id=eq." + id(key), ""};
         },
         [=](long key) {
             return SqlCall{
                 "SELECT r.*, (SELECT coalesce(json_agg(c), '[]') FROM public.bench_children c "
                 "WHERE c.row_id = r.id) AS bench_children FROM public.bench_rows r WHERE r.id = $1",
                 {id(key)}};
         }},
        // requests of two paths side by side: their request settings differ,
        // so a database connection fits one of them without a prelude
        {"two paths",
         [=](long key) {
             // The lowest bit picks the table and the rest picks the row. Without key / 2 below,
             // even keys would reach only odd ids: 24 picks bench_children and id 24 / 2 + 1 = 13.
             const char* table = key % 2 ? "bench_rows" : "bench_children";
             return HttpCall{http::verb::get, std::string("/rest/v1/") + table + "?select=*&id=eq." + id(key / 2), ""};
         },
         [=](long key) {
             return SqlCall{key % 2 ? "SELECT * FROM public.bench_rows WHERE id = $1"
                                    : "SELECT * FROM public.bench_children WHERE id = $1",
                            {id(key / 2)}};
         }},
        {"insert",
         [=](long key) {
             // Key 41 gives {"name":"insert 42","value":42}. The number needs no quotes here,
             // while the SQL road passes it as a text parameter.
             return HttpCall{http::verb::post, "/rest/v1/bench_inserts",
                             "{\"name\":\"insert " + id(key) + "\",\"value\":" + id(key) + "}"};
         },
         [=](long key) {
             return SqlCall{"INSERT INTO public.bench_inserts (name, value) VALUES ($1, $2)",
                            {"insert " + id(key), id(key)}};
         }},
    };
}

// Runs `worker` on `connections` threads until the deadline; each worker
// returns its latencies in microseconds.
template <typename Worker>
Figures measure(int connections, int seconds, Worker worker) {
    // One slot per thread, sized before the threads start, so each worker appends to its own
    // vector without a lock and no slot moves under it.
    std::vector<std::vector<long>> latencies(connections);
    std::atomic<long> failures{0};
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int i = 0; i < connections; ++i) {
        // The index is captured by value because the loop changes i while earlier threads already
        // run. The references stay valid since all threads are joined before this function
        // returns.
        threads.emplace_back([&, i] { worker(i, deadline, latencies[i], failures); });
    }
    for (auto& thread : threads) thread.join();
    std::vector<long> all;
    for (auto& part : latencies) all.insert(all.end(), part.begin(), part.end());
    std::sort(all.begin(), all.end());
    Figures figures;
    // Divides by the nominal time. A request started just before the deadline is still finished
    // and counted, so slow requests can stretch the real run a little past it.
    figures.requests_per_second = static_cast<double>(all.size()) / seconds;
    // The index is rounded down: 1000 samples give 990, and a single sample gives 0, so it stays
    // inside the sorted vector.
    figures.p99_ms = all.empty() ? 0 : all[static_cast<std::size_t>(all.size() * 0.99)] / 1000.0;
    figures.failures = failures;
    return figures;
}

struct Target {
    std::string host;
    std::string port;
};

Target parse_url(const std::string& url) {
    std::string rest = url.substr(url.find("://") + 3);
    auto colon = rest.find(':');
    return {rest.substr(0, colon), rest.substr(colon + 1)};
}

Figures run_http(const std::string& url, const std::string& key, const Shape& shape, int connections, int seconds) {
    Target target = parse_url(url);
    return measure(
        connections, seconds,
        [&](int index, Clock::time_point deadline, std::vector<long>& out, std::atomic<long>& failures) {
            boost::asio::io_context context;
            tcp::resolver resolver(context);
            beast::tcp_stream stream(context);
            stream.connect(resolver.resolve(target.host, target.port));
            // Seeded with the connection's index, as in run_libpq, so connection 3 draws the same
            // sequence of keys on both roads and the two do comparable work.
            std::mt19937 random(index);
            // Lives as long as the connection, because a read may take in bytes beyond the current
            // response and the next read has to find them here.
            beast::flat_buffer buffer;
            while (Clock::now() < deadline) {
                HttpCall call = shape.http(random());
                http::request<http::string_body> request{call.method, call.target, 11};
                request.set(http::field::host, target.host);
                request.set("apikey", key);
                request.set(http::field::authorization, "Bearer " + key);
                if (!call.body.empty()) {
                    request.set(http::field::content_type, "application/json");
                    // Asks for no row in the answer, which matches the SQL insert without
                    // RETURNING.
                    request.set("Prefer", "return=minimal");
                    request.body() = call.body;
                }
                request.keep_alive(true);
                // Sets Content-Length from the body, so it must come after the body has been
                // filled in.
                request.prepare_payload();
                auto start = Clock::now();
                http::write(stream, request);
                http::response<http::string_body> response;
                http::read(stream, buffer, response);
                if (response.result_int() >= 300) ++failures;
                out.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
            }
        });
}

Figures run_libpq(const std::string& conninfo, const Shape& shape, int connections, int seconds) {
    return measure(
        connections, seconds,
        [&](int index, Clock::time_point deadline, std::vector<long>& out, std::atomic<long>& failures) {
            // Opened before the loop, so connecting is not part of the latencies. If it fails, the
            // queries end up in the failure count.
            PGconn* conn = PQconnectdb(conninfo.c_str());
            std::mt19937 random(index);
            while (Clock::now() < deadline) {
                SqlCall call = shape.sql(random());
                std::vector<const char*> params;
                // The pointers borrow from call.params, which has to stay alive and unchanged
                // until PQexecParams returns.
                for (const auto& param : call.params) params.push_back(param.c_str());
                auto start = Clock::now();
                // No parameter types are given, so the server infers them from the SQL; values
                // travel as text and, with the final 0, results do too.
                PGresult* result = PQexecParams(conn, call.sql, static_cast<int>(params.size()), nullptr, params.data(),
                                                nullptr, nullptr, 0);
                auto status = PQresultStatus(result);
                if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) ++failures;
                // Cleared before the clock is read, so freeing the result is part of the measured
                // time.
                PQclear(result);
                out.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
            }
            PQfinish(conn);
        });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: plinthwick_backend_bench URL KEY CONNINFO [connections] [seconds] [query]\n";
        return 2;
    }
    std::string url = argv[1], key = argv[2], conninfo = argv[3];
    int connections = argc > 4 ? std::stoi(argv[4]) : 50;
    int seconds = argc > 5 ? std::stoi(argv[5]) : 10;
    // Compared with the whole name, so a name with a space must arrive as one argument. Empty runs
    // every shape.
    std::string only = argc > 6 ? argv[6] : "";
    std::printf("%-10s %-7s %12s %10s %9s\n", "query", "road", "requests/s", "p99 ms", "failures");
    for (const Shape& shape : shapes()) {
        if (!only.empty() && only != shape.name) continue;
        // The roads run one after the other, so they do not compete with each other for the
        // database.
        Figures direct = run_libpq(conninfo, shape, connections, seconds);
        Figures http = run_http(url, key, shape, connections, seconds);
        std::printf("%-10s %-7s %12.0f %10.2f %9ld\n", shape.name, "libpq", direct.requests_per_second, direct.p99_ms,
                    direct.failures);
        std::printf("%-10s %-7s %12.0f %10.2f %9ld\n", shape.name, "http", http.requests_per_second, http.p99_ms,
                    http.failures);
        // Both ratios are turned so that below 1 means HTTP is slower: 15000 against 20000
        // requests/s gives 0.75, and a p99 of 2 ms direct against 4 ms gives 0.50.
        std::printf("%-10s ratio   throughput %.2f   p99 direct/http %.2f\n", shape.name,
                    http.requests_per_second / direct.requests_per_second, direct.p99_ms / http.p99_ms);
    }
    return 0;
}
