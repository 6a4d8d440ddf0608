// Load generator: the same selects through the backend's REST endpoint (HTTP
// keep-alive connections) and straight through libpq, each with N concurrent
// connections for a fixed time. Prints requests per second, p99 latency and
// the HTTP/direct ratios.
//
//   plinthwick_backend_bench URL KEY CONNINFO [connections=50] [seconds=10]
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

constexpr int table_rows = 10000;

struct Figures {
    double requests_per_second = 0;
    double p99_ms = 0;
    long failures = 0;
};

struct Shape {
    const char* name;
    bool one_row;
};

// Runs `worker` on `connections` threads until the deadline; each worker
// returns its latencies in microseconds.
template <typename Worker>
Figures measure(int connections, int seconds, Worker worker) {
    std::vector<std::vector<long>> latencies(connections);
    std::atomic<long> failures{0};
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int i = 0; i < connections; ++i) {
        threads.emplace_back([&, i] { worker(i, deadline, latencies[i], failures); });
    }
    for (auto& thread : threads) thread.join();
    std::vector<long> all;
    for (auto& part : latencies) all.insert(all.end(), part.begin(), part.end());
    std::sort(all.begin(), all.end());
    Figures figures;
    figures.requests_per_second = static_cast<double>(all.size()) / seconds;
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
            std::mt19937 random(index);
            beast::flat_buffer buffer;
            while (Clock::now() < deadline) {
                std::string path =
                    shape.one_row ? "/rest/v1/bench_rows?select=*&id=eq." + std::to_string(random() % table_rows + 1)
                                  : "/rest/v1/bench_rows?select=*&order=id.asc&limit=100&offset=" +
                                        std::to_string(random() % (table_rows - 100));
                http::request<http::empty_body> request{http::verb::get, path, 11};
                request.set(http::field::host, target.host);
                request.set("apikey", key);
                request.set(http::field::authorization, "Bearer " + key);
                request.keep_alive(true);
                auto start = Clock::now();
                http::write(stream, request);
                http::response<http::string_body> response;
                http::read(stream, buffer, response);
                if (response.result_int() != 200) ++failures;
                out.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
            }
        });
}

Figures run_libpq(const std::string& conninfo, const Shape& shape, int connections, int seconds) {
    return measure(
        connections, seconds,
        [&](int index, Clock::time_point deadline, std::vector<long>& out, std::atomic<long>& failures) {
            PGconn* conn = PQconnectdb(conninfo.c_str());
            std::mt19937 random(index);
            const char* sql = shape.one_row ? "SELECT * FROM public.bench_rows WHERE id = $1"
                                            : "SELECT * FROM public.bench_rows ORDER BY id OFFSET $1 LIMIT 100";
            while (Clock::now() < deadline) {
                std::string value =
                    std::to_string(shape.one_row ? random() % table_rows + 1 : random() % (table_rows - 100));
                const char* params[] = {value.c_str()};
                auto start = Clock::now();
                PGresult* result = PQexecParams(conn, sql, 1, nullptr, params, nullptr, nullptr, 0);
                if (PQresultStatus(result) != PGRES_TUPLES_OK) ++failures;
                PQclear(result);
                out.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
            }
            PQfinish(conn);
        });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: plinthwick_backend_bench URL KEY CONNINFO [connections] [seconds]\n";
        return 2;
    }
    std::string url = argv[1], key = argv[2], conninfo = argv[3];
    int connections = argc > 4 ? std::stoi(argv[4]) : 50;
    int seconds = argc > 5 ? std::stoi(argv[5]) : 10;
    std::printf("%-10s %-7s %12s %10s %9s\n", "query", "road", "requests/s", "p99 ms", "failures");
    for (Shape shape : {Shape{"one row", true}, Shape{"100 rows", false}}) {
        Figures direct = run_libpq(conninfo, shape, connections, seconds);
        Figures http = run_http(url, key, shape, connections, seconds);
        std::printf("%-10s %-7s %12.0f %10.2f %9ld\n", shape.name, "libpq", direct.requests_per_second, direct.p99_ms,
                    direct.failures);
        std::printf("%-10s %-7s %12.0f %10.2f %9ld\n", shape.name, "http", http.requests_per_second, http.p99_ms,
                    http.failures);
        std::printf("%-10s ratio   throughput %.2f   p99 direct/http %.2f\n", shape.name,
                    http.requests_per_second / direct.requests_per_second, direct.p99_ms / http.p99_ms);
    }
    return 0;
}
