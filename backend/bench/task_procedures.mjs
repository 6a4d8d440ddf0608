// Load for task_procedures.sh: seeds a board through the REST endpoint, then
// either calls one procedure through /rest/v1 with N concurrent callers for a
// fixed time, or writes the pgbench script that makes the same call straight
// through libpq.
//   node task_procedures.mjs seed STATE_FILE
//   node task_procedures.mjs rest STATE_FILE move|create CALLERS SECONDS
//   node task_procedures.mjs pgbench STATE_FILE move|create SCRIPT_FILE
import { createRequire } from "node:module";
import { readFileSync, writeFileSync } from "node:fs";

const require = createRequire(new URL("../../web/package.json", import.meta.url));
const { createClient } = require("@supabase/supabase-js");

const url = process.env.PLINTHWICK_BACKEND_URL;
const publishableKey = process.env.PLINTHWICK_PUBLISHABLE_KEY;
const serviceKey = process.env.PLINTHWICK_SERVICE_KEY;
const columnSize = 1000;
const relations = 5;

class NoRealtime {
  constructor() {
    throw new Error("realtime is not used by the benchmark");
  }
}
const newClient = (key) => createClient(url, key, {
  auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
  realtime: { transport: NoRealtime },
});

async function must(promise, what) {
  const { data, error } = await promise;
  if (error) throw new Error(`${what}: ${error.message}`);
  return data;
}

async function seed(stateFile) {
  const admin = newClient(serviceKey);
  const password = "bench-password-long-enough";
  const users = [];
  for (let i = 0; i < relations; i += 1) {
    const email = `bench${i}.${Date.now().toString(36)}@bench.local`;
    await must(admin.auth.admin.createUser({ email, password, email_confirm: true }), "create user");
    const client = newClient(publishableKey);
    const session = await must(client.auth.signInWithPassword({ email, password }), "sign in");
    users.push({ client, id: session.user.id, token: session.session.access_token });
  }
  const [owner] = users;
  const account = (await must(owner.client.rpc("create_account", { p_name: "Bench" }), "account")).id;
  await must(admin.from("account_members").insert(users.slice(1).map((u) => ({ account_id: account, user_id: u.id }))),
    "members");
  const board = await must(owner.client.rpc("create_project", {
    project_name: "Board", project_description: null, p_expected_account_id: account }), "board project");
  const creations = await must(owner.client.rpc("create_project", {
    project_name: "Creations", project_description: null, p_expected_account_id: account }), "creations project");
  for (const project of [board, creations]) {
    for (const user of users.slice(1)) {
      await must(owner.client.rpc("add_project_member", { p_project_id: project, p_user_id: user.id }), "add member");
    }
  }
  const column = [];
  for (let i = 0; i < columnSize; i += 1) {
    const task = await must(owner.client.rpc("create_task_atomic", {
      p_account_id: account, p_project_id: board, p_task_id: null,
      p_task_data: { name: `Colonna ${i}`, status: "da_fare", sort_order: i } }), "column task");
    column.push(task.id);
  }
  const dependencies = [];
  for (let i = 0; i < relations; i += 1) {
    const task = await must(owner.client.rpc("create_task_atomic", {
      p_account_id: account, p_project_id: creations, p_task_id: null, p_task_data: { name: `Base ${i}` } }), "dep");
    dependencies.push(task.id);
  }
  const tags = await must(owner.client.from("tags")
    .insert(Array.from({ length: relations }, (_, i) => ({ account_id: account, name: `tag ${i}`, color: "#26314e" })))
    .select("id"), "tags");
  writeFileSync(stateFile, JSON.stringify({
    account, board, creations, column, dependencies, tags: tags.map((t) => t.id),
    assignees: users.map((u) => u.id), owner: owner.id, token: owner.token,
  }));
}

// The moved task goes to a random place among its column's tasks.
function moveArgs(state, random) {
  const pick = Math.floor(random() * columnSize);
  const order = state.column.filter((_, i) => i !== pick);
  order.splice(Math.floor(random() * columnSize), 0, state.column[pick]);
  return { p_account_id: state.account, p_task_id: state.column[pick], p_column_id: "da_fare", p_sort_order: null,
    p_sibling_ids: order, p_updates: {} };
}

function createArgs(state) {
  return { p_account_id: state.account, p_project_id: state.creations, p_task_id: null,
    p_task_data: { name: "Creato", status: "backlog" }, p_dependencies: state.dependencies,
    p_assignee_ids: state.assignees, p_agent_ids: null, p_tag_ids: state.tags };
}

async function rest(stateFile, shape, callers, seconds) {
  const state = JSON.parse(readFileSync(stateFile, "utf8"));
  const procedure = shape === "move" ? "move_task_board_atomic" : "create_task_atomic";
  const deadline = Date.now() + seconds * 1000;
  let calls = 0;
  let failures = 0;
  const latencies = [];
  await Promise.all(Array.from({ length: callers }, async (_, index) => {
    let seedValue = index + 1;
    const random = () => ((seedValue = (seedValue * 48271) % 2147483647) / 2147483647);
    while (Date.now() < deadline) {
      const body = JSON.stringify(shape === "move" ? moveArgs(state, random) : createArgs(state));
      const start = performance.now();
      const response = await fetch(`${url}/rest/v1/rpc/${procedure}`, {
        method: "POST", body,
        headers: { apikey: publishableKey, authorization: `Bearer ${state.token}`, "content-type": "application/json" },
      });
      await response.arrayBuffer();
      latencies.push(performance.now() - start);
      if (response.ok) calls += 1;
      else failures += 1;
    }
  }));
  latencies.sort((a, b) => a - b);
  const p99 = latencies[Math.floor(latencies.length * 0.99)] ?? 0;
  console.log(JSON.stringify({ calls_per_second: calls / seconds, p99_ms: p99, failures }));
}

// pgbench substitutes :pick and :pos; everything else is written out here.
function pgbenchScript(stateFile, shape, scriptFile) {
  const state = JSON.parse(readFileSync(stateFile, "utf8"));
  const claims = JSON.stringify({ sub: state.owner, role: "authenticated" });
  const literal = (text) => `'${text.replaceAll("'", "''")}'`;
  const uuidArray = (ids) => `ARRAY[${ids.map(literal).join(",")}]::uuid[]`;
  const prelude = [
    "BEGIN;",
    `SELECT set_config('request.jwt.claims', ${literal(claims)}, true), set_config('role', 'authenticated', true);`,
  ];
  const call = shape === "move"
    ? [
      "\\set pick random(0, 999)",
      "\\set pos random(0, 999)",
      ...prelude,
      `SELECT move_task_board_atomic(${literal(state.account)}, (SELECT id FROM bench.board_column WHERE ord = :pick),` +
        ` 'da_fare', NULL, (SELECT array_agg(id ORDER BY CASE WHEN ord = :pick THEN :pos - 0.5 ELSE ord END)` +
        " FROM bench.board_column), '{}');",
    ]
    : [
      ...prelude,
      `SELECT create_task_atomic(${literal(state.account)}, ${literal(state.creations)}, NULL,` +
        ` '{"name": "Creato", "status": "backlog"}', ${literal(JSON.stringify(state.dependencies))},` +
        ` ${uuidArray(state.assignees)}, NULL, ${uuidArray(state.tags)});`,
    ];
  writeFileSync(scriptFile, [...call, "COMMIT;", ""].join("\n"));
}

const [mode, stateFile, shape, a, b] = process.argv.slice(2);
if (mode === "seed") await seed(stateFile);
else if (mode === "rest") await rest(stateFile, shape, Number(a), Number(b));
else if (mode === "pgbench") pgbenchScript(stateFile, shape, a);
else throw new Error(`unknown mode ${mode}`);
