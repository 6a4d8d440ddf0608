// Projects and tasks as the web UI reaches them: supabase-js against the real
// server and database started by scripts/suites/21-backend-schema.sh.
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
const suffix = `tasks-${Date.now().toString(36)}`;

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

describe("projects and tasks through supabase-js", () => {
  let alice;
  let bob;
  let carol;
  let alfa;
  let site;
  let other;

  before(async () => {
    [alice, bob, carol] = await Promise.all(["alice", "bob", "carol"].map(signedInUser));
    alfa = (await rpc(alice, "create_account", { p_name: "Alfa" })).id;
    await rpc(carol, "create_account", { p_name: "Beta" });
    const joined = await admin.from("account_members").insert({ account_id: alfa, user_id: bob.id, role: "member" });
    assert.equal(joined.error, null);
    site = await rpc(alice, "create_project", {
      project_name: "Sito", project_description: null, p_expected_account_id: alfa, p_git_enabled: true });
    other = await rpc(alice, "create_project", {
      project_name: "Altro", project_description: null, p_expected_account_id: alfa });
    await rpc(alice, "add_project_member", { p_project_id: site, p_user_id: bob.id });
  });
  after(async () => {
    await Promise.all([alice, bob, carol].map((user) => {
      user?.client.realtime.disconnect();
      return user?.client.auth.signOut();
    }));
  });

  it("creates a task with dependencies, assignees and tags in one call and reads it embedded", async () => {
    const first = await rpc(bob, "create_task_atomic", {
      p_account_id: alfa, p_project_id: site, p_task_id: null,
      p_task_data: { name: "Primo", status: "backlog", color: "#26314e" }, p_dependencies: [], p_assignee_ids: null });
    assert.equal(first.task_number, 1);
    const { data: tag } = await bob.client.from("tags")
      .insert({ account_id: alfa, name: "urgente", color: "#c05a4e" }).select().single();
    const second = await rpc(bob, "create_task_atomic", {
      p_account_id: alfa, p_project_id: site, p_task_id: null, p_task_data: { name: "Secondo", status: "da_fare" },
      p_dependencies: [first.id], p_assignee_ids: [bob.id, alice.id], p_agent_ids: null, p_tag_ids: [tag.id] });
    const { data, error } = await bob.client.from("tasks")
      .select("id, name, task_assignees(user_id), task_tags(tag_id)").eq("id", second.id).single();
    assert.equal(error, null);
    assert.deepEqual(data.task_assignees.map((row) => row.user_id).sort(), [alice.id, bob.id].sort());
    assert.deepEqual(data.task_tags, [{ tag_id: tag.id }]);
    const deps = await bob.client.from("task_dependencies").select("depends_on_task_id").eq("task_id", second.id);
    assert.deepEqual(deps.data, [{ depends_on_task_id: first.id }]);
  });

  it("answers refusals with their stable code and Italian text", async () => {
    const cases = [
      [bob, "create_task_atomic", { p_account_id: alfa, p_project_id: site, p_task_id: null, p_task_data: { name: "x", colour: "red" } },
        "TK002", "Dati del task non validi: colour."],
      [carol, "create_task_atomic", { p_account_id: alfa, p_project_id: site, p_task_id: null, p_task_data: { name: "x" } },
        "PJ001", "Progetto non trovato."],
      [bob, "add_project_member", { p_project_id: site, p_user_id: carol.id },
        "42501", "Non hai il permesso di gestire questo progetto."],
      [alice, "create_project", { project_name: "Sito", project_description: null, p_expected_account_id: alfa },
        "PR002", "Nome già utilizzato"],
    ];
    for (const [user, name, args, code, message] of cases) {
      const { data, error } = await user.client.rpc(name, args);
      assert.equal(data, null, name);
      assert.equal(error?.code, code, `${name}: ${error?.message}`);
      assert.equal(error.message, message);
    }
  });

  it("announces a new chat message through notify-chat-message, as its author only", async () => {
    const message = await rpc(alice, "save_project_message", {
      p_message_id: null, p_project_id: site, p_content: "Pronti?", p_mention_user_ids: [] });
    const body = { project_id: site, message_id: message.id };
    const sent = await alice.client.functions.invoke("notify-chat-message", { body });
    assert.equal(sent.error, null);
    assert.deepEqual(sent.data, { notified: 1 });
    const { data: told } = await bob.client.from("notifications").select("type, project_message_id")
      .eq("project_message_id", message.id);
    assert.deepEqual(told, [{ type: "chat", project_message_id: message.id }]);

    const refusals = [
      [bob, body, 400, "Messaggio non trovato."],
      [alice, { project_id: site, message_id: "x" }, 400, "project_id and message_id must be UUIDs"],
    ];
    for (const [user, args, status, text] of refusals) {
      const { error } = await user.client.functions.invoke("notify-chat-message", { body: args });
      assert.equal(error?.context.status, status);
      assert.equal((await error.context.json()).error, text);
    }
  });

  it("moves a task on the board and answers every changed position", async () => {
    const { data: tasks } = await bob.client.from("tasks").select("id, name").eq("project_id", site).order("task_number");
    const moved = await rpc(bob, "move_task_board_atomic", {
      p_account_id: alfa, p_task_id: tasks[0].id, p_column_id: "da_fare", p_sort_order: null,
      p_sibling_ids: [tasks[0].id, tasks[1].id], p_updates: {} });
    assert.equal(moved.board.column_id, "da_fare");
    assert.deepEqual(moved.states, {
      [tasks[0].id]: { column_id: "da_fare", sort_order: 0 },
      [tasks[1].id]: { column_id: "da_fare", sort_order: 1 },
    });
  });

  it("gives a requested plan action to exactly one of two concurrent claimers", async () => {
    for (let round = 1; round <= 5; round += 1) {
      const { data: plan, error } = await bob.client.from("project_plans")
        .insert({ project_id: site, version: round, document: {} }).select().single();
      assert.equal(error, null, error?.message);
      await rpc(alice, "approve_project_plan", { p_plan_id: plan.id, p_expected_version: round });
      // A worker action, as the backend hands them out when it advances the plan.
      const advanced = await admin.from("project_plans")
        .update({ action: { kind: "phase_checkpoint", phase_key: "p1" }, action_status: "pending" }).eq("id", plan.id);
      assert.equal(advanced.error, null, advanced.error?.message);
      const claims = await Promise.all([alice, bob].map((user) =>
        rpc(user, "claim_project_plan", { p_account_id: alfa, p_project_ids: [site] })));
      const winners = claims.filter((claim) => claim !== null);
      assert.equal(winners.length, 1, `round ${round}: ${JSON.stringify(claims)}`);
      const holder = claims[0] ? alice : bob;
      const loser = claims[0] ? bob : alice;
      assert.equal(await rpc(loser, "heartbeat_project_plan", { p_plan_id: plan.id, p_token: winners[0].token }), false);
      assert.equal(await rpc(holder, "finish_project_plan_action", {
        p_plan_id: plan.id, p_token: winners[0].token, p_report: { round }, p_error: null }), true);
    }
  });

  it("refuses a plan approval on a version the caller did not read", async () => {
    const { data } = await alice.client.from("project_plans").select("id, version")
      .eq("project_id", site).order("version", { ascending: false }).limit(1).single();
    const { error } = await alice.client.rpc("approve_project_plan", { p_plan_id: data.id, p_expected_version: data.version - 1 });
    assert.equal(error?.code, "PJ009");
    assert.equal(error.message, "Il piano è stato modificato da un altro membro. Ricarica il piano.");
  });

  it("delivers task changes filtered by project, and none of a project the subscriber cannot read", async () => {
    const received = [];
    const channel = bob.client.channel(`tasks-sync:project:${suffix}`)
      .on("postgres_changes", { event: "INSERT", schema: "public", table: "tasks", filter: `project_id=eq.${site}` },
        (change) => received.push(change.new.name));
    const carolSaw = [];
    const carolChannel = carol.client.channel(`tasks-sync:carol:${suffix}`)
      .on("postgres_changes", { event: "INSERT", schema: "public", table: "tasks", filter: `project_id=eq.${site}` },
        (change) => carolSaw.push(change.new.name));
    await Promise.all([channel, carolChannel].map((subscribed) => new Promise((resolve, reject) => {
      subscribed.subscribe((status, err) => {
        if (status === "SUBSCRIBED") resolve();
        else if (status === "CHANNEL_ERROR" || status === "TIMED_OUT") reject(err ?? new Error(status));
      });
    })));
    await rpc(alice, "create_task_atomic", {
      p_account_id: alfa, p_project_id: other, p_task_id: null, p_task_data: { name: "Altrove" } });
    await rpc(alice, "create_task_atomic", {
      p_account_id: alfa, p_project_id: site, p_task_id: null, p_task_data: { name: "Qui" } });
    const deadline = Date.now() + 15000; // the change stream may lag while other suites write
    while (!received.includes("Qui") && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.deepEqual(received, ["Qui"]);
    assert.deepEqual(carolSaw, []);
    await Promise.all([bob.client.removeChannel(channel), carol.client.removeChannel(carolChannel)]);
  });
});
