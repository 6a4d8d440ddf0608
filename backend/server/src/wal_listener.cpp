/*
 * Reads committed row changes from PostgreSQL over a logical replication stream and passes each
 * one on as soon as it is decoded. A background thread repeats stream_once until stop is called;
 * one pass connects, creates a temporary slot, starts streaming and then turns wal2json messages
 * into RowChange values for the hub. Logical messages carrying the relay's prefix go to the relay
 * instead. Every failure ends the pass and the next one begins with a fresh connection and slot,
 * so streamed_before_ outlives a pass to tell a reconnect from the first start.
 */
#include "wal_listener.hpp"

#include "crypto.hpp"
#include "http_types.hpp"

#include <libpq-fe.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <poll.h>
#include <unistd.h>

namespace plinthwick::backend {
namespace {

// The short type names the realtime client converts values by.
std::string short_type_name(const std::string& type) {
    static const std::map<std::string, std::string> names = {{"integer", "int4"},
                                                             {"bigint", "int8"},
                                                             {"smallint", "int2"},
                                                             {"boolean", "bool"},
                                                             {"real", "float4"},
                                                             {"double precision", "float8"},
                                                             {"character varying", "varchar"},
                                                             {"character", "bpchar"},
                                                             {"timestamp with time zone", "timestamptz"},
                                                             {"timestamp without time zone", "timestamp"},
                                                             {"time with time zone", "timetz"},
                                                             {"time without time zone", "time"}};
    // Arrays are named by their element with a leading underscore: "integer[]" loses its brackets,
    // maps to "int4" and comes back as "_int4". A type absent from the map, such as "text", passes
    // through unchanged.
    if (type.ends_with("[]")) return "_" + short_type_name(type.substr(0, type.size() - 2));
    auto found = names.find(type);
    return found == names.end() ? type : found->second;
}

// Turns wal2json's array of name and value pairs into one object keyed by column name; a column
// without a value becomes null.
Json row_of(const Json& columns) {
    Json row = Json::object();
    for (const auto& column : columns) row[column.value("name", "")] = column.value("value", Json());
    return row;
}

// Big-endian, as the replication protocol sends integers. The cast matters where char is signed: a
// byte of 0xff would otherwise widen to all ones and overwrite the higher bytes.
std::uint64_t read_u64(const char* bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

void write_u64(char* bytes, std::uint64_t value) {
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<char>(value & 0xff);
        value >>= 8;
    }
}

// Standby status update: tells the server how far this consumer has read.
bool send_feedback(PGconn* conn, std::uint64_t lsn) {
    // The protocol counts microseconds from the start of 2000, the system clock from 1970; this is
    // the distance between them.
    constexpr std::int64_t postgres_epoch_offset_us = 946684800LL * 1000000;
    auto now_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() -
        postgres_epoch_offset_us;
    // One tag byte, three positions and a clock of 8 bytes each, and a reply flag: 1 + 24 + 8 + 1
    // = 34.
    char message[34];
    message[0] = 'r';
    // Written, flushed and applied positions are all the same, since nothing is stored here; the
    // server may discard WAL up to the flushed one.
    write_u64(message + 1, lsn);
    write_u64(message + 9, lsn);
    write_u64(message + 17, lsn);
    write_u64(message + 25, static_cast<std::uint64_t>(now_us));
    message[33] = 0;
    return PQputCopyData(conn, message, sizeof message) == 1 && PQflush(conn) == 0;
}

}  // namespace

// Replaces the first space with T and a trailing "+00" with Z; other offsets stay as they are.
std::string iso_timestamp(const std::string& postgres_timestamp) {
    std::string text = postgres_timestamp;
    if (auto space = text.find(' '); space != std::string::npos) text[space] = 'T';
    if (text.ends_with("+00")) text = text.substr(0, text.size() - 3) + "Z";
    return text;
}

// Gives nullopt for any action other than I, U or D, which is how transaction begins fall out of
// the stream.
std::optional<RowChange> parse_wal2json_change(const Json& message) {
    std::string action = message.value("action", "");
    static const std::map<std::string, std::string> types = {{"I", "INSERT"}, {"U", "UPDATE"}, {"D", "DELETE"}};
    auto type = types.find(action);
    if (type == types.end()) return std::nullopt;
    RowChange change;
    change.schema = message.value("schema", "");
    change.table = message.value("table", "");
    change.type = type->second;
    change.commit_timestamp = iso_timestamp(message.value("timestamp", ""));
    change.xid = message.value("xid", std::uint32_t{0});
    // A delete carries no new row, so its column list comes from the identity, the old key or row.
    const Json& described = message.contains("columns") ? message["columns"] : message.value("identity", Json::array());
    for (const auto& column : described) {
        change.columns.push_back(
            {{"name", column.value("name", "")}, {"type", short_type_name(column.value("type", ""))}});
    }
    if (message.contains("columns")) change.record = row_of(message["columns"]);
    if (message.contains("identity")) change.old_record = row_of(message["identity"]);
    return change;
}

// The flag must be set before the join, or the loop would never end. The join can block for the
// one-second pause between passes, or longer during a connection attempt.
void WalListener::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void WalListener::start() {
    thread_ = std::thread([this] { run(); });
}

void WalListener::run() {
    while (!stopping_) {
        auto streamed = stream_once();
        if (!streamed) std::cerr << "plinthwick-backend: realtime changes: " << streamed.error() << std::endl;
        if (!stopping_) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

std::expected<void, std::string> WalListener::stream_once() {
    // The option is appended as text, so conninfo_ has to be in keyword=value form. Closing the
    // connection on any return also drops the temporary slot.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb((conninfo_ + " replication=database").c_str()),
                                                      &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) return std::unexpected(PQerrorMessage(conn.get()));
    // The random part keeps a reconnect from colliding with a slot the server has not dropped yet.
    std::string slot = "plinthwick_realtime_" + std::to_string(getpid()) + "_" + random_hex(4);
    auto run_command = [&](const std::string& sql, ExecStatusType wanted) -> std::expected<void, std::string> {
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), sql.c_str()), &PQclear);
        if (PQresultStatus(result.get()) != wanted) return std::unexpected(PQerrorMessage(conn.get()));
        return {};
    };
    if (auto made = run_command("CREATE_REPLICATION_SLOT " + slot + " TEMPORARY LOGICAL wal2json", PGRES_TUPLES_OK);
        !made) {
        return made;
    }
    // Position 0/0 lets the slot start from its own position. Format version 2 sends one JSON
    // object per change, the shape parse_wal2json_change expects.
    if (auto started = run_command("START_REPLICATION SLOT " + slot +
                                       " LOGICAL 0/0 (\"format-version\" '2', \"include-types\" '1', "
                                       "\"include-typmod\" '0', \"include-timestamp\" '1', \"include-xids\" '1')",
                                   PGRES_COPY_BOTH);
        !started) {
        return started;
    }
    // A new slot decodes from now on: what was committed while no stream
    // was read is lost to it, and the subscribers must reload.
    if (streamed_before_) hub_.changes_interrupted();
    streamed_before_ = true;
    relay_.stream_started();
    std::uint64_t received = 0;
    while (!stopping_) {
        char* buffer = nullptr;
        // The last argument makes the call return 0 instead of blocking, so the loop can check
        // stopping_.
        int length = PQgetCopyData(conn.get(), &buffer, 1);
        if (length == 0) {
            // Nothing buffered: wait a little for the socket, so a stop is seen.
            pollfd readable{PQsocket(conn.get()), POLLIN, 0};
            if (poll(&readable, 1, 200) < 0 && errno != EINTR)
                return std::unexpected("cannot wait for the replication stream");
            // Moves bytes from the socket into libpq's buffer; without it PQgetCopyData would keep
            // returning 0.
            if (!PQconsumeInput(conn.get()))
                return std::unexpected(std::string("replication stream ended: ") + PQerrorMessage(conn.get()));
            continue;
        }
        if (length < 0) return std::unexpected(std::string("replication stream ended: ") + PQerrorMessage(conn.get()));
        std::unique_ptr<char, decltype(&PQfreemem)> data(buffer, &PQfreemem);
        // A keepalive is a tag, a position, a clock and a flag: 1 + 8 + 8 + 1 = 18 bytes. A
        // nonzero flag at 17 demands an answer before the server times the connection out.
        if (length >= 18 && buffer[0] == 'k') {
            received = std::max(received, read_u64(buffer + 1));
            if (buffer[17] && !send_feedback(conn.get(), received)) return std::unexpected("cannot answer a keepalive");
            continue;
        }
        // WAL data has a 25-byte header, a tag and three 8-byte fields, with the JSON after it.
        if (length < 25 || buffer[0] != 'w') continue;
        received = std::max(received, read_u64(buffer + 1));
        Json message = parse_wire_json(std::string_view(buffer + 25, static_cast<std::size_t>(length - 25)));
        if (message.is_discarded()) continue;
        // Logical decoding sends a transaction only once it has committed,
        // and each change carries its commit time: it goes out as it is
        // read, so a transaction of any size holds one change in memory.
        std::string action = message.value("action", "");
        // Progress is reported once per transaction, after its changes were dispatched.
        if (action == "C") {
            if (!send_feedback(conn.get(), received)) return std::unexpected("cannot report progress");
        } else if (action == "M") {
            if (message.value("prefix", "") == RealtimeRelay::prefix) relay_.receive(message.value("content", ""));
        } else if (auto change = parse_wal2json_change(message)) {
            hub_.dispatch(*change);
        }
    }
    return {};
}

}  // namespace plinthwick::backend
