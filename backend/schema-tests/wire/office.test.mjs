// The office as the web UI reaches it: supabase-js against the real server and
// database started by scripts/suites/21-backend-schema.sh. The account's
// presence channel is private to its members, and what a receiver learns of
// a sender (a chat signal's "from", a presence entry's user_id) comes from
// the sender's token, never from what the sender wrote.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(new URL("../../../web/package.json", import.meta.url));
const { createClient } = require("@supabase/supabase-js");
const WebSocket = require("ws");

const url = process.env.PLINTHWICK_BACKEND_URL;
const publishableKey = process.env.PLINTHWICK_PUBLISHABLE_KEY;
const serviceKey = process.env.PLINTHWICK_SERVICE_KEY;

function newClient(key) {
  return createClient(url, key, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket },
  });
}

const admin = newClient(serviceKey);
const password = "correct-horse-battery";
const suffix = `office-${Date.now().toString(36)}`;

async function signedInUser(name) {
  const email = `${name}.${suffix}@test.local`;
  const created = await admin.auth.admin.createUser({ email, password, email_confirm: true });
  assert.equal(created.error, null, `create ${name}: ${created.error?.message}`);
  const client = newClient(publishableKey);
  const signedIn = await client.auth.signInWithPassword({ email, password });
  assert.equal(signedIn.error, null, `sign in ${name}: ${signedIn.error?.message}`);
  await client.realtime.setAuth(signedIn.data.session.access_token);
  return { client, id: signedIn.data.user.id, email };
}

async function rpc(user, name, args) {
  const { data, error } = await user.client.rpc(name, args);
  assert.equal(error, null, `${name}: ${error?.message}`);
  return data;
}

function subscribe(channel) {
  return new Promise((resolve) => {
    channel.subscribe((status, err) => {
      if (status !== "JOINING") resolve({ status, message: err?.message ?? "" });
    });
  });
}

async function until(check, what) {
  const deadline = Date.now() + 10000;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

describe("the office through supabase-js", () => {
  let alice;
  let bob;
  let carol;
  let alfa;

  before(async () => {
    [alice, bob, carol] = await Promise.all(["alice", "bob", "carol"].map(signedInUser));
    alfa = (await rpc(alice, "create_account", { p_name: "Alfa" })).id;
    await rpc(carol, "create_account", { p_name: "Beta" });
    const joined = await admin.from("account_members").insert({ account_id: alfa, user_id: bob.id, role: "member" });
    assert.equal(joined.error, null);
  });
  after(async () => {
    await Promise.all([alice, bob, carol].map((user) => {
      user?.client.realtime.disconnect();
      return user?.client.auth.signOut();
    }));
  });

  it("loads a fresh office and refuses a stale furniture save", async () => {
    const structure = await rpc(bob, "office_get_structure", { p_account_id: alfa });
    assert.equal(structure.spaces.length, 1);
    const room = structure.rooms.find((entry) => entry.kind === "work");
    const documents = await rpc(alice, "office_get_presentation", { p_account_id: alfa });
    const furniture = documents.find((entry) => entry.room_id === room.id && entry.kind === "furniture");
    const saved = await rpc(alice, "office_save_presentation", {
      p_room_id: room.id, p_space_id: null, p_kind: "furniture", p_value: furniture.value,
      p_expected_revision: furniture.revision });
    assert.equal(saved, furniture.revision + 1);
    const stale = await alice.client.rpc("office_save_presentation", {
      p_room_id: room.id, p_space_id: null, p_kind: "furniture", p_value: [], p_expected_revision: furniture.revision });
    assert.equal(stale.error?.code, "OF101");
  });

  it("keeps the presence channel to the account and stamps every sender", async () => {
    const topic = `app-presence:${alfa}`;
    const outsider = carol.client.channel(topic, { config: { private: true } });
    const refused = await subscribe(outsider);
    assert.notEqual(refused.status, "SUBSCRIBED");
    await carol.client.removeChannel(outsider);

    const signals = [];
    const listening = bob.client.channel(topic, { config: { private: true, presence: { key: "bob-session" } } })
      .on("broadcast", { event: "office-chat-signal" }, (message) => signals.push(message.payload))
      .on("presence", { event: "sync" }, () => {});
    assert.equal((await subscribe(listening)).status, "SUBSCRIBED");
    const speaking = alice.client.channel(topic, {
      config: { private: true, broadcast: { ack: true }, presence: { key: "alice-session" } } });
    assert.equal((await subscribe(speaking)).status, "SUBSCRIBED");

    const sent = await speaking.send({ type: "broadcast", event: "office-chat-signal",
      payload: { from: bob.id, kind: "offer" } });
    assert.equal(sent, "ok");
    await until(() => signals.length === 1, "the chat signal");
    assert.deepEqual(signals[0], { from: alice.id, kind: "offer" });

    assert.equal(await speaking.track({ user_id: bob.id, session_id: "alice-session", in_call: false, can_call: true }), "ok");
    await until(() => (listening.presenceState()["alice-session"] ?? []).length === 1, "alice's presence");
    assert.equal(listening.presenceState()["alice-session"][0].user_id, alice.id);
    await Promise.all([bob.client.removeChannel(listening), alice.client.removeChannel(speaking)]);
  });
});
