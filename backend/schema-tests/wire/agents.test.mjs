// Agents and work leases as the web UI reaches them: supabase-js against the
// real server and database started by scripts/suites/21-backend-schema.sh.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(new URL("../../../web/package.json", import.meta.url));
const { createClient } = require("@supabase/supabase-js");

const url = process.env.PLINTHWICK_BACKEND_URL;
const publishableKey = process.env.PLINTHWICK_PUBLISHABLE_KEY;
const serviceKey = process.env.PLINTHWICK_SERVICE_KEY;

// No realtime here; a transport that refuses keeps Node 20 from asking for a
// WebSocket implementation.
class NoRealtime {
  constructor() {
    throw new Error("realtime is not used by these tests");
  }
}

function newClient(key) {
  return createClient(url, key, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: NoRealtime },
  });
}

const admin = newClient(serviceKey);
const password = "correct-horse-battery";
const suffix = `agents-${Date.now().toString(36)}`;

async function signedInUser(name) {
  const email = `${name}.${suffix}@test.local`;
  const created = await admin.auth.admin.createUser({ email, password, email_confirm: true });
  assert.equal(created.error, null, `create ${name}: ${created.error?.message}`);
  const client = newClient(publishableKey);
  const signedIn = await client.auth.signInWithPassword({ email, password });
  assert.equal(signedIn.error, null, `sign in ${name}: ${signedIn.error?.message}`);
  return { client, id: signedIn.data.user.id };
}

async function adminInsert(table, rows) {
  const { data, error } = await admin.from(table).insert(rows).select();
  assert.equal(error, null, `insert into ${table}: ${error?.message}`);
  return data;
}

const profile = {
  version: 1, innovation: 50, technical_depth: 50, precision: 50, creativity: 50,
  standards_compliance: 50, autonomy: 50, risk_tolerance: 50, self_criticism: 50, collaboration: 50,
};

describe("agents and work leases through supabase-js", () => {
  let alice;
  let bob;
  let carol;
  let alfa;
  let project;

  before(async () => {
    [alice, bob, carol] = await Promise.all(["alice", "bob", "carol"].map(signedInUser));
    alfa = (await alice.client.rpc("create_account", { p_name: "Alfa" })).data.id;
    assert.equal((await carol.client.rpc("create_account", { p_name: "Beta" })).error, null);
    await adminInsert("account_members", [{ account_id: alfa, user_id: bob.id, role: "member" }]);
    [project] = await adminInsert("projects", [{ account_id: alfa, user_id: alice.id, name: "Sito" }]);
    await admin.from("project_members").upsert(
      [alice, bob].map((user, index) => ({ project_id: project.id, user_id: user.id, role: index ? "member" : "owner" })),
      { onConflict: "project_id,user_id" });
    await adminInsert("office_autonomy_rules",
      [alice, bob].map((user) => ({ account_id: alfa, user_id: user.id, project_id: project.id, enabled: true })));
  });
  after(async () => {
    await Promise.all([alice, bob, carol].map((user) => user?.client.auth.signOut()));
  });

  it("creates an agent with its skills and keeps it to the account", async () => {
    const [skill] = await adminInsert("skills", [{ account_id: alfa, slug: "frontend", name: "Frontend" }]);
    const created = await alice.client.rpc("create_account_agent", {
      p_account_id: alfa,
      p_draft: { name: " Ada ", provider: "codex", model: "m", skillIds: [skill.id], capability_profile: profile,
                 quality_review_max_corrections: null },
    });
    assert.equal(created.error, null, created.error?.message);
    assert.equal(created.data.name, "Ada");
    const skills = await bob.client.from("agent_skills").select("skill_id").eq("agent_id", created.data.id);
    assert.deepEqual(skills.data, [{ skill_id: skill.id }]);
    const foreign = await carol.client.from("agents").select("id").eq("account_id", alfa);
    assert.deepEqual(foreign.data, []);
  });

  it("refuses with the stable code beside the text", async () => {
    const refused = await alice.client.rpc("create_account_agent", {
      p_account_id: alfa, p_draft: { name: "X", capability_profile: { ...profile, fast_mode: 3 } },
    });
    assert.equal(refused.error.code, "AG003");
    assert.equal(refused.error.message, "Capability profile: fast_mode must be 0 or 1");
    const denied = await bob.client.rpc("create_account_agent", { p_account_id: alfa, p_draft: { name: "X" } });
    assert.equal(denied.error.code, "42501");
  });

  it("hands one execution lease to one of two computers claiming at once", async () => {
    const [agent] = await adminInsert("agents", [{ account_id: alfa, name: "Dev" }]);
    const tasks = await adminInsert("tasks", [1, 2, 3].map((number) => ({
      account_id: alfa, project_id: project.id, task_number: 100 + number, name: `Corsa ${number}`, status: "da_fare",
      review_checklist: [{ id: crypto.randomUUID(), text: "ok", checked: false }],
    })));
    await adminInsert("task_agent_assignees", tasks.map((task) => ({ task_id: task.id, agent_id: agent.id })));

    const claim = (user) => user.client.rpc("office_claim_task_execution", { p_account_id: alfa, p_project_ids: [project.id] });
    const claims = [];
    for (let round = 0; round < 4; round += 1) {
      claims.push(...(await Promise.all([claim(alice), claim(bob), claim(alice), claim(bob)])));
    }
    for (const answer of claims) assert.equal(answer.error, null, answer.error?.message);
    const won = claims.map((answer) => answer.data).filter(Boolean);
    assert.equal(won.length, 3, "each of the three tasks is handed out once");
    assert.equal(new Set(won.map((lease) => lease.task_id)).size, 3);

    const [lease] = won;
    const stale = await bob.client.rpc("office_heartbeat_task_execution", { p_task_id: lease.task_id, p_token: crypto.randomUUID() });
    assert.equal(stale.data, false);
    // Whoever won finishes with the token, through the same REST call.
    const finished = await Promise.all([alice, bob].map((user) => user.client.rpc("office_finish_task_execution", {
      p_task_id: lease.task_id, p_token: lease.execution_token, p_success: true, p_error: null, p_before_dispatch: false,
    })));
    assert.deepEqual(finished.map((answer) => answer.data).sort(), [false, true]);
  });
});
