#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

namespace plinthwick::env::test_support {

// A loopback HTTP server answering GETs from a fixed table of paths, and
// with a 301 to the given address for each path of `moved`; any other path
// is a 404.
class FileServer {
public:
    explicit FileServer(std::map<std::string, std::string> files, std::map<std::string, std::string> moved = {})
        : files_(std::move(files)), moved_(std::move(moved)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        // The port was left at 0, so the system chose a free one; getsockname reads it back for
        // url().
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last because serve() uses the listener and the tables from the new thread.
        thread_ = std::thread([this] { serve(); });
    }
    ~FileServer() {
        // The join comes before the close, so the thread cannot poll a descriptor that is already
        // closed.
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int requests() const { return requests_; }

private:
    void serve() {
        while (!stopping_) {
            pollfd ready{listener_, POLLIN, 0};
            // The 50 ms timeout brings the loop back to stopping_; waiting in accept instead would
            // leave the destructor stuck in join.
            if (::poll(&ready, 1, 50) <= 0) continue;
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            answer(client);
            ::close(client);
        }
    }
    void answer(int client) {
        std::string request;
        char buffer[4096];
        // Headers may arrive in pieces, so the blank line is searched for in the text gathered so
        // far. A client that leaves before it gets no reply and is not counted.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got <= 0) return;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        ++requests_;
        // For "GET /a HTTP/1.1" start is 4 and the next space is at 6, which gives "/a".
        auto start = request.find(' ') + 1;
        std::string path = request.substr(start, request.find(' ', start) - start);
        auto found = files_.find(path);
        auto moved = moved_.find(path);
        std::string status = found == files_.end() ? "404 Not Found" : "200 OK";
        std::string body = found == files_.end() ? "missing" : found->second;
        std::string extra;
        if (moved != moved_.end()) {
            status = "301 Moved Permanently";
            extra = "Location: " + moved->second + "\r\n";
        }
        std::string reply = "HTTP/1.1 " + status + "\r\n" + extra + "Content-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body;
        // send may take part of the reply, so the rest is sent from the new offset. MSG_NOSIGNAL
        // makes a closed connection an error return instead of a signal that would end the test
        // process.
        for (std::size_t sent = 0; sent < reply.size();) {
            ssize_t wrote = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0) return;
            sent += static_cast<std::size_t>(wrote);
        }
    }

    std::map<std::string, std::string> files_;
    std::map<std::string, std::string> moved_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::atomic<int> requests_ = 0;
    std::thread thread_;
};

}  // namespace plinthwick::env::test_support
