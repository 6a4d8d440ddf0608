/*
 * Runs a Janus gateway on loopback for tests and talks to it over its HTTP API. First
 * prepare_namespace_network() makes a device that carries the loopback address; its name goes to
 * JanusServer, whose start() writes the configuration, launches the process and waits until it
 * answers. A JanusClient then creates a session, attaches plugin handles and sends messages, while
 * wait_event() long-polls for what Janus sends back. Both classes go through http(), which turns
 * transport and parse failures into error strings.
 */
#include "janus_fixture.hpp"

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace plinthwick::calls::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBase = "http://127.0.0.1:" + std::to_string(JanusServer::kPort) + "/janus";

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// libcurl may deliver a reply in several pieces, hence the append. Returning a different count
// than it passed would make it abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Without a body this is a GET, with one a JSON POST. Proxies are switched off for every host, or
// one set in the environment could catch the loopback requests. libcurl copies neither the POST
// text nor the header list, so both have to last until the transfer is done.
std::expected<Json, std::string> http(const std::string& url, const std::string* body, long timeout_s) {
    auto curl = curl_easy_init();
    std::string reply;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_s);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    if (body) {
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->c_str());
    }
    auto code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) return std::unexpected(std::string("http: ") + curl_easy_strerror(code));
    auto parsed = Json::parse(reply, nullptr, false);
    if (parsed.is_discarded()) return std::unexpected("http: not JSON: " + reply);
    return parsed;
}

std::string janus_library_folder() {
    for (const auto& entry : fs::directory_iterator("/usr/lib"))
        if (fs::exists(entry.path() / "janus" / "plugins")) return (entry.path() / "janus").string();
    return "/usr/lib/janus";
}

// Every library in `folder` except `keep`, as Janus's "disable" list.
std::string all_but(const std::string& folder, const std::string& keep) {
    std::string list;
    for (const auto& entry : fs::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        if (!name.ends_with(".so") || name == keep) continue;
        list += (list.empty() ? "" : ",") + name;
    }
    return list;
}

}  // namespace

// Needs the right to change the network. It tries an ifb device, then a dummy one, and a failure
// at any of the three steps moves on to the next type. The returned name, pwifb0 or pwdummy0, is
// the interface that start() confines Janus's ICE to.
std::expected<std::string, std::string> prepare_namespace_network() {
    if (!run("ip link set lo up")) return std::unexpected("cannot bring lo up");
    for (const char* type : {"ifb", "dummy"}) {
        std::string device = std::string("pw") + type + "0";
        if (run("ip link add " + device + " type " + type) && run("ip link set " + device + " up") &&
            run("ip addr add 127.0.0.1/32 dev " + device))
            return device;
    }
    return std::unexpected("cannot add a device for 127.0.0.1 (ifb or dummy)");
}

JanusServer::JanusServer(const std::string& ice_device) : ice_device_(ice_device) {
    char name[] = "/tmp/plinthwick-janus-XXXXXX";
    folder_ = mkdtemp(name);
}

JanusServer::~JanusServer() {
    // A pid of -1 would make kill() signal every process it may, so a child already reaped by
    // start() is skipped. Janus gets 50 tries of 100 ms, about 5 seconds, to end before SIGKILL.
    // If the loop has reaped it, the second waitpid returns -1, not 0, and no signal goes to a pid
    // that may be in use again.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::expected<void, std::string> JanusServer::start() {
    auto lib = janus_library_folder();
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before Janus starts.
    std::ofstream(folder_ / "janus.jcfg")
        << "general: {\n configs_folder = \"" << folder_.string() << "\"\n"
        << " plugins_folder = \"" << lib << "/plugins\"\n transports_folder = \"" << lib
        << "/transports\"\n events_folder = \"" << lib << "/events\"\n loggers_folder = \"" << lib
        << "/loggers\"\n debug_level = 4\n session_timeout = 60\n}\n"
        << "media: {\n ipv6 = false\n rtp_port_range = \"20000-20100\"\n}\n"
        << "nat: {\n nice_debug = false\n full_trickle = false\n ice_lite = false\n ice_tcp = false\n"
        << " ignore_mdns = true\n ice_enforce_list = \"" << ice_device_ << "\"\n}\n"
        << "plugins: {\n disable = \"" << all_but(lib + "/plugins", "libjanus_videoroom.so") << "\"\n}\n"
        << "transports: {\n disable = \"" << all_but(lib + "/transports", "libjanus_http.so") << "\"\n}\n"
        << "loggers: {\n disable = \"libjanus_jsonlog.so\"\n}\n"
        << "events: {\n broadcast = false\n}\n";
    std::ofstream(folder_ / "janus.transport.http.jcfg")
        << "general: {\n json = \"compact\"\n base_path = \"/janus\"\n http = true\n port = " << kPort
        << "\n https = false\n ip = \"127.0.0.1\"\n}\n"
        << "admin: {\n admin_http = false\n admin_https = false\n}\n";
    std::ofstream(folder_ / "janus.plugin.videoroom.jcfg") << "general: {\n}\n";

    auto log_path = (folder_ / "janus.log").string();
    auto config = (folder_ / "janus.jcfg").string();
    auto configs = folder_.string();
    pid_ = fork();
    if (pid_ == 0) {
        auto out = fopen(log_path.c_str(), "w");
        if (out) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        execlp("janus", "janus", "-C", config.c_str(), "-F", configs.c_str(), nullptr);
        // Reached when exec fails. _exit ends the child without running the exit handlers it
        // inherited from the test process.
        _exit(127);
    }
    if (pid_ < 0) return std::unexpected("cannot start janus");
    // The first /info reply means ready. A child that dies early is reaped here, and pid_ is reset
    // so that the destructor leaves it alone; one that never answers keeps its pid_ for the
    // destructor to stop.
    for (int i = 0; i < 100; ++i) {
        if (http(kBase + "/info", nullptr, 1)) return {};
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return std::unexpected("janus exited: " + log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::unexpected("janus did not answer: " + log());
}

std::string JanusServer::log() const {
    std::ifstream in(folder_ / "janus.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::expected<Json, std::string> JanusClient::post(const std::string& path, Json body) {
    body["transaction"] = "t" + std::to_string(++transaction_);
    auto text = body.dump();
    auto reply = http(kBase + path, &text, 10);
    if (!reply) return reply;
    if (reply->value("janus", "") == "error") return std::unexpected("janus: " + reply->dump());
    return reply;
}

std::expected<void, std::string> JanusClient::create_session() {
    auto reply = post("", {{"janus", "create"}});
    if (!reply) return std::unexpected(reply.error());
    session_ = (*reply)["data"]["id"].get<std::uint64_t>();
    return {};
}

std::expected<std::uint64_t, std::string> JanusClient::attach(const std::string& plugin) {
    auto reply = post("/" + std::to_string(session_), {{"janus", "attach"}, {"plugin", plugin}});
    if (!reply) return std::unexpected(reply.error());
    return (*reply)["data"]["id"].get<std::uint64_t>();
}

// The reply may be a bare ack, with the plugin's result following as an event for wait_event().
std::expected<Json, std::string> JanusClient::message(std::uint64_t handle, const Json& body, const Json& jsep) {
    Json request{{"janus", "message"}, {"body", body}};
    if (!jsep.is_null()) request["jsep"] = jsep;
    return post("/" + std::to_string(session_) + "/" + std::to_string(handle), request);
}

// Events already received are searched first, and those that don't match stay queued, so they may
// be awaited in a different order than they arrive. The limit is checked between polls, and a poll
// can last up to 35 seconds, so a wait may run past it.
std::expected<Json, std::string> JanusClient::wait_event(const std::function<bool(const Json&)>& matches,
                                                         std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        for (auto it = events_.begin(); it != events_.end(); ++it)
            if (matches(*it)) {
                auto found = *it;
                events_.erase(it);
                return found;
            }
        if (std::chrono::steady_clock::now() >= deadline) return std::unexpected("no such janus event");
        auto polled = http(kBase + "/" + std::to_string(session_) + "?maxev=5", nullptr, 35);
        if (!polled) return std::unexpected(polled.error());
        // With maxev=5 a poll may return an array. A single object is taken too, unless it is a
        // keepalive, which carries no event.
        std::vector<Json> arrived;
        if (polled->is_array())
            arrived.assign(polled->begin(), polled->end());
        else if (polled->value("janus", "") != "keepalive")
            arrived.push_back(*polled);
        events_.insert(events_.end(), arrived.begin(), arrived.end());
        history_.insert(history_.end(), arrived.begin(), arrived.end());
    }
}

std::string JanusClient::history() const {
    std::string text;
    for (const auto& event : history_) text += event.dump() + "\n";
    return text;
}

// Clearing the id makes a second call do nothing.
void JanusClient::destroy() {
    if (session_) post("/" + std::to_string(session_), {{"janus", "destroy"}});
    session_ = 0;
}

}  // namespace plinthwick::calls::testing
