/*
 * Runs a WebSocket connection over loopback to check that frames handed to CoalescingStream and
 * the control frames Beast writes through the same stream each arrive whole. The accept handler
 * sends all messages, a ping and the close, while the client reads in a loop until the close
 * reaches it. Both sides share one io_context and handlers that refer to the test's locals, so the
 * results are compared after io.run has returned.
 */
#include "coalescing_stream.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plinthwick::backend;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// A server socket over the stream writes frames of its own between the
// WebSocket layer's control frames, then closes; a plain client must read
// every message whole and in order, then the close.
TEST(CoalescingStream, OwnFramesAndTheWebSocketLayersInterleaveWhole) {
    asio::io_context io;
    // Port 0 lets the system pick a free one; the client learns it from local_endpoint.
    tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    websocket::stream<beast::tcp_stream> client(io);
    std::shared_ptr<websocket::stream<CoalescingStream>> server;

    // lengths on each side of the 7-, 16- and 64-bit length forms
    const std::vector<std::size_t> sizes = {0, 125, 126, 65535, 65536, 300000, 1};
    std::vector<std::string> sent;
    // Each message repeats a letter of its own, so mixed-up frames show in the content and not
    // just in the length.
    for (std::size_t i = 0; i < sizes.size(); ++i) sent.push_back(std::string(sizes[i], static_cast<char>('a' + i)));

    acceptor.async_accept([&](beast::error_code error, tcp::socket socket) {
        ASSERT_FALSE(error);
        server = std::make_shared<websocket::stream<CoalescingStream>>(beast::tcp_stream(std::move(socket)));
        server->async_accept([&](beast::error_code accepted) {
            ASSERT_FALSE(accepted);
            CoalescingStream& out = server->next_layer();
            for (std::size_t i = 0; i < sent.size(); ++i) {
                out.take_frame(nullptr, sent[i], i % 2 == 1);
                out.flush();
                // Starts the ping after the third message with four still to come, so Beast's
                // frame has to find its place between the others.
                if (i == 2) server->async_ping({}, [](beast::error_code) {});
            }
            server->async_close(websocket::close_code::normal, [](beast::error_code) {});
        });
    });

    std::vector<std::pair<std::string, bool>> heard;
    int pings = 0;
    beast::flat_buffer buffer;
    // Starts itself again from its own handler, so it has to outlive io.run.
    std::function<void()> read_next = [&] {
        client.async_read(buffer, [&](beast::error_code error, std::size_t) {
            if (error) {
                // A closing handshake is the one accepted end; a broken frame would give another
                // error.
                EXPECT_EQ(error, websocket::error::closed);
                return;
            }
            heard.emplace_back(beast::buffers_to_string(buffer.data()), client.got_binary());
            // Without this the next message would be appended to the one just read.
            buffer.consume(buffer.size());
            read_next();
        });
    };
    client.control_callback([&](websocket::frame_type kind, beast::string_view) {
        if (kind == websocket::frame_type::ping) ++pings;
    });
    client.next_layer().async_connect(acceptor.local_endpoint(), [&](beast::error_code error) {
        ASSERT_FALSE(error);
        client.async_handshake("127.0.0.1", "/", [&](beast::error_code shaken) {
            ASSERT_FALSE(shaken);
            read_next();
        });
    });
    io.run();

    ASSERT_EQ(heard.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(heard[i].first, sent[i]) << "message " << i;
        EXPECT_EQ(heard[i].second, i % 2 == 1) << "message " << i;
    }
    EXPECT_EQ(pings, 1);
    EXPECT_EQ(client.reason().code, websocket::close_code::normal);
}
