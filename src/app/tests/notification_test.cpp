// Desktop notifications from the page API, through the real window, with a
// real notification daemon (dunst) on a private session bus.
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "desktop_fixture.hpp"
#include "dunst.hpp"
#include "session_bus.hpp"

namespace plinthwick::testing {
namespace {

using namespace std::chrono_literals;

class NotificationTest : public DesktopTest {
protected:
    Json shell(const std::string& operation, const std::string& args = "{}") {
        return eval("return await __PLINTHWICK_SHELL__.shell('" + operation + "', " + args + ")");
    }
    Json refusal(const std::string& operation, const std::string& args) {
        return rejection("__PLINTHWICK_SHELL__.shell('" + operation + "', " + args + ")");
    }
    Json ids(const Json& notifications) {
        Json list = Json::array();
        for (const auto& notification : notifications) list.push_back(notification.at("id"));
        return list;
    }
    bool page_says(const std::string& condition) { return app.wait_until("return " + condition); }
};

// The session bus leads nowhere: there is no notification service at all.
class NoDaemonTest : public NotificationTest {
protected:
    void SetUp() override {
        point_at_no_bus(app);
        NotificationTest::SetUp();
    }
};

using DaemonTest = WithDunst<NotificationTest>;

TEST_F(NoDaemonTest, PostingRejectsWithItsReasonAndBadArgumentsAreRefused) {
    for (const auto* operation : {"notification.requestPermission", "notification.permissionState"}) {
        EXPECT_EQ(shell(operation), "granted");
    }
    EXPECT_EQ(shell("notification.isPermissionGranted"), true);
    auto posted = refusal("notification.notify", "{title: 'Titolo', body: 'Testo'}");
    EXPECT_EQ(posted.get<std::string>().rfind("Notifica non inviata: ", 0), 0u) << posted;
    EXPECT_EQ(shell("notification.getActive"), Json::array());

    struct Case {
        const char* operation;
        const char* args;
        const char* rejection;
    };
    for (const auto& [operation, args, expected] : {
             Case{"notification.notify", "{title: 5}", "Argomenti non validi per notification.notify: "},
             Case{"notification.notify", "{title: 'x', id: 1.5}", "id deve essere un numero intero."},
             Case{"notification.notify", "{title: 'x', actionTypeId: 'nessuno'}",
                  "Tipo di azioni nessuno non registrato."},
             Case{"notification.notify", "{title: 'x', channelId: 'nessuno'}",
                  "Canale di notifica nessuno inesistente."},
             Case{"notification.notify", "{title: 'x', schedule: {at: 'non una data'}}",
                  "Data di pianificazione non valida: non una data"},
             Case{"notification.notify", "{title: 'x', schedule: {at: {date: Date.now() + 1000, repeating: true}}}",
                  "Le notifiche ripetute non sono supportate."},
             Case{"notification.notify", "{title: 'x', schedule: {interval: {interval: {minute: 1}}}}",
                  "Sono supportate solo notifiche pianificate con at."},
             Case{"notification.batch", "{notifications: [{title: 'ok'}, {body: 'senza titolo'}]}",
                  "Argomenti non validi per notification.batch: "},
             Case{"notification.createChannel", "{id: 'c', name: 'C', importance: 9}",
                  "importance deve essere un intero da 0 a 5."},
             Case{"notification.createChannel", "{id: 'c'}", "Argomenti non validi per notification.createChannel: "},
             Case{"notification.registerActionTypes", "{types: [{id: 't', actions: [{id: 'default', title: 'A'}]}]}",
                  "L'azione default è riservata al clic sulla notifica."},
             Case{"notification.registerListener",
                  "{event: 'boh', handler: __PLINTHWICK_SHELL__.createChannel(() => {})}",
                  "Evento di notifica sconosciuto: boh."},
             Case{"notification.removeListener", "{event: 'notification'}", "removeListener richiede channelId o id."},
         }) {
        auto answer = refusal(operation, args);
        ASSERT_TRUE(answer.is_string()) << operation << " " << args << ": " << answer;
        EXPECT_EQ(answer.get<std::string>().rfind(expected, 0), 0u) << operation << " " << args << ": " << answer;
    }

    open_window("desktop-avatar");
    for (const auto* operation : {"notification.notify", "notification.getActive", "notification.registerListener"}) {
        EXPECT_EQ(
            rejection(std::string("__PLINTHWICK_SHELL__.shell('") + operation + "', {title: 'x'})", "desktop-avatar"),
            std::string("Operazione ") + operation + " non consentita per la finestra desktop-avatar.");
    }
}

TEST_F(DaemonTest, PostedNotificationsAreActiveUntilClosed) {
    EXPECT_EQ(
        shell("notification.notify", "{id: 7, title: 'Riunione', body: '1 < 2 & 3', group: 'g', extra: {task: 42}}"),
        Json(nullptr));
    auto active = shell("notification.getActive");
    ASSERT_EQ(active.size(), 1u) << active;
    EXPECT_EQ(active[0]["id"], 7);
    EXPECT_EQ(active[0]["title"], "Riunione");
    EXPECT_EQ(active[0]["body"], "1 < 2 & 3");
    EXPECT_EQ(active[0]["group"], "g");
    EXPECT_EQ(active[0]["extra"], Json({{"task", 42}}));
    ASSERT_TRUE(displayed(1));

    // the user closes it on the daemon
    ASSERT_TRUE(dunst->ctl("close").has_value());
    EXPECT_TRUE(page_says("(await __PLINTHWICK_SHELL__.shell('notification.getActive')).length === 0"));
    auto closed = dunst->history();
    ASSERT_EQ(closed.size(), 1u) << closed;
    EXPECT_EQ(closed[0]["summary"], "Riunione");
    EXPECT_EQ(closed[0]["appname"], "Plinthwick Office");
    // dunst does not claim "body-markup", so the body goes as plain text, unescaped
    EXPECT_EQ(closed[0]["body"], "1 < 2 & 3");
}

TEST_F(DaemonTest, BatchesPostTogetherAndRemoveActiveClosesThem) {
    // a bad entry rejects the batch before anything is posted
    EXPECT_EQ(
        refusal("notification.batch", "{notifications: [{id: 5, title: 'Cinque'}, {title: 'x', channelId: 'no'}]}"),
        "Canale di notifica no inesistente.");
    EXPECT_EQ(shell("notification.batch",
                    "{notifications: [{id: 1, title: 'Uno'}, {id: 2, title: 'Due'}, {title: 'Senza id'}]}"),
              Json(nullptr));
    auto active = shell("notification.getActive");
    ASSERT_EQ(active.size(), 3u) << active;
    EXPECT_EQ(active[0]["id"], 1);
    EXPECT_EQ(active[1]["id"], 2);
    EXPECT_TRUE(active[2]["id"].is_number_integer());
    EXPECT_NE(active[2]["id"], 1);
    EXPECT_NE(active[2]["id"], 2);
    ASSERT_TRUE(displayed(3));  // not 4: posting is in order, and "Cinque" never went out

    // the same id again replaces the shown one in place
    EXPECT_EQ(shell("notification.notify", "{id: 2, title: 'Due, aggiornata'}"), Json(nullptr));
    EXPECT_EQ(shell("notification.getActive")[1]["title"], "Due, aggiornata");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(dunst->displayed(), 3);

    EXPECT_EQ(shell("notification.removeActive", "{notifications: [{id: 1}, 404]}"), Json(nullptr));
    EXPECT_EQ(ids(shell("notification.getActive")), Json::array({2, active[2]["id"]}));
    EXPECT_TRUE(displayed(2));
    EXPECT_EQ(shell("notification.removeActive", "{notifications: [2]}"), Json(nullptr));
    EXPECT_TRUE(displayed(1));
    EXPECT_EQ(shell("notification.removeActive"), Json(nullptr));  // none named: all of them
    EXPECT_EQ(shell("notification.getActive"), Json::array());
    EXPECT_TRUE(displayed(0));
}

TEST_F(DaemonTest, ActionsReachTheListenersOfTheirEvent) {
    EXPECT_EQ(eval(R"(
        const shell = window.__PLINTHWICK_SHELL__;
        window.got = {first: [], second: [], posted: []};
        window.first = shell.createChannel(m => got.first.push(m));
        const second = shell.createChannel(m => got.second.push(m));
        const posted = shell.createChannel(m => got.posted.push(m));
        const ids = [
          await shell.shell('notification.registerListener', {event: 'actionPerformed', handler: first}),
          await shell.shell('notification.registerListener', {event: 'actionPerformed', handler: second}),
          await shell.shell('notification.registerListener', {event: 'notification', handler: posted}),
        ];
        await shell.shell('notification.registerActionTypes', {types: [{id: 'messaggio', actions: [
          {id: 'reply', title: 'Rispondi'}, {id: 'later', title: 'Più tardi'}]}]});
        await shell.shell('notification.notify',
          {id: 3, title: 'Nuovo messaggio', actionTypeId: 'messaggio', extra: {room: 'r1'}});
        return ids.every(id => typeof id === 'number') && new Set(ids).size === 3;)"),
              true);
    ASSERT_TRUE(page_says("got.posted.length === 1 && got.posted[0].id === 3"));
    ASSERT_TRUE(displayed(1));

    // the user picks "Rispondi" from the notification's menu
    ASSERT_TRUE(dunst->ctl("context").has_value());
    ASSERT_TRUE(page_says("got.first.length === 1 && got.second.length === 1"));
    auto performed = eval("return got.first[0]");
    EXPECT_EQ(performed["actionId"], "reply");
    EXPECT_EQ(performed["notification"]["id"], 3);
    EXPECT_EQ(performed["notification"]["extra"], Json({{"room", "r1"}}));
    // dunst closes a notification once an action was taken
    EXPECT_TRUE(page_says("(await __PLINTHWICK_SHELL__.shell('notification.getActive')).length === 0"));

    // a click on the notification itself is "tap"; a removed listener hears nothing more
    EXPECT_EQ(shell("notification.removeListener", "{event: 'actionPerformed', channelId: first.id}"), Json(nullptr));
    EXPECT_EQ(shell("notification.notify", "{id: 4, title: 'Clic'}"), Json(nullptr));
    ASSERT_TRUE(displayed(1));
    ASSERT_TRUE(dunst->ctl("action 0").has_value());
    ASSERT_TRUE(page_says("got.second.length === 2"));
    EXPECT_EQ(eval("return got.second[1].actionId"), "tap");
    EXPECT_EQ(eval("return got.second[1].notification.id"), 4);
    EXPECT_EQ(eval("return got.first.length"), 1);
    EXPECT_EQ(eval("return got.posted.map(n => n.id)"), Json::array({3, 4}));
}

TEST_F(DaemonTest, ScheduledNotificationsArePendingUntilPosted) {
    EXPECT_EQ(eval(R"(
        const shell = window.__PLINTHWICK_SHELL__;
        await shell.shell('notification.notify', {id: 11, title: 'Promemoria', body: 'Tra poco',
          schedule: {at: new Date(Date.now() + 1500).toISOString()}});
        await shell.shell('notification.notify', {id: 12, title: 'Annullata', schedule: {at: Date.now() + 1500}});
        await shell.shell('notification.notify', {id: 13, title: 'Domani',
          schedule: {at: {date: new Date(Date.now() + 86400000), allowWhileIdle: true}}});
        await shell.shell('notification.notify', {id: 14, title: 'Già passata', schedule: {at: Date.now() - 1000}});
        return null;)"),
              Json(nullptr));
    auto pending = shell("notification.getPending");
    EXPECT_EQ(ids(pending), Json::array({11, 12, 13})) << pending;
    EXPECT_EQ(pending[0]["title"], "Promemoria");
    EXPECT_EQ(pending[0]["body"], "Tra poco");
    EXPECT_TRUE(pending[0]["schedule"]["at"].is_string());
    EXPECT_TRUE(pending[2]["schedule"]["at"].is_object());
    EXPECT_EQ(ids(shell("notification.getActive")), Json::array({14}));  // a past date posts at once

    EXPECT_EQ(shell("notification.cancel", "{notifications: [12, 99]}"), Json(nullptr));
    EXPECT_EQ(ids(shell("notification.getPending")), Json::array({11, 13}));
    ASSERT_TRUE(page_says("(await __PLINTHWICK_SHELL__.shell('notification.getActive')).some(n => n.id === 11)"));
    EXPECT_EQ(ids(shell("notification.getPending")), Json::array({13}));
    std::this_thread::sleep_for(700ms);  // past the time the cancelled one was due
    EXPECT_EQ(ids(shell("notification.getActive")), Json::array({11, 14}));
    EXPECT_EQ(dunst->displayed(), 2);

    EXPECT_EQ(shell("notification.cancel"), Json(nullptr));  // none named: every pending one
    EXPECT_EQ(shell("notification.getPending"), Json::array());
}

TEST_F(DaemonTest, ChannelsAreKeptAndGiveTheirUrgency) {
    EXPECT_EQ(shell("notification.createChannel", "{id: 'urgenti', name: 'Urgenti', importance: 5}"), Json(nullptr));
    EXPECT_EQ(shell("notification.createChannel",
                    "{id: 'discreti', name: 'Discreti', description: 'In sottofondo', importance: 1}"),
              Json(nullptr));
    auto channels = shell("notification.listChannels");
    ASSERT_EQ(channels.size(), 2u) << channels;
    EXPECT_EQ(channels[0],
              Json({{"id", "discreti"}, {"name", "Discreti"}, {"description", "In sottofondo"}, {"importance", 1}}));
    EXPECT_EQ(channels[1]["id"], "urgenti");

    EXPECT_EQ(shell("notification.batch", R"({notifications: [{id: 21, title: 'Allarme', channelId: 'urgenti'},
        {id: 22, title: 'Sussurro', channelId: 'discreti'}, {id: 23, title: 'Normale'}]})"),
              Json(nullptr));
    ASSERT_TRUE(displayed(3));
    ASSERT_TRUE(dunst->ctl("close-all").has_value());
    std::map<std::string, std::int64_t> timeouts;  // by title
    ASSERT_TRUE(eventually([&] {
        timeouts.clear();
        for (const auto& closed : dunst->history()) timeouts[closed["summary"]] = closed["timeout"].get<std::int64_t>();
        return timeouts.size() == 3;
    }));
    EXPECT_EQ(timeouts["Allarme"], critical_urgency_timeout) << Json(timeouts);
    EXPECT_EQ(timeouts["Sussurro"], low_urgency_timeout) << Json(timeouts);
    EXPECT_EQ(timeouts["Normale"], 0) << Json(timeouts);

    EXPECT_EQ(shell("notification.deleteChannel", "{id: 'urgenti'}"), Json(nullptr));
    EXPECT_EQ(shell("notification.listChannels").size(), 1u);
    EXPECT_EQ(refusal("notification.notify", "{title: 'x', channelId: 'urgenti'}"),
              "Canale di notifica urgenti inesistente.");
}

}  // namespace
}  // namespace plinthwick::testing
