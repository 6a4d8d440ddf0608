// The local backend the suite started: its address and keys (from the
// environment scripts/backend printed) and the mail it wrote to its outbox.
import { randomBytes } from "node:crypto";
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

export function backendSettings() {
  const url = process.env.PLINTHWICK_BACKEND_URL;
  const publishableKey = process.env.PLINTHWICK_PUBLISHABLE_KEY;
  const dataDir = process.env.PLINTHWICK_BACKEND_DIR;
  if (!url || !publishableKey || !dataDir) {
    throw new Error(
      "PLINTHWICK_BACKEND_URL, PLINTHWICK_PUBLISHABLE_KEY and PLINTHWICK_BACKEND_DIR must name the running backend",
    );
  }
  return { url, publishableKey, outbox: path.join(dataDir, "outbox") };
}

function header(text, name) {
  const match = new RegExp(`^${name}: (.*)$`, "mi").exec(text);
  return match ? match[1].trim() : null;
}

/** The link of the newest mail of `kind` to `address` written after `since` (ms), waiting for it. */
export async function waitForMailLink(address, kind, since, timeoutMs = 10_000) {
  const { outbox } = backendSettings();
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    let names;
    try {
      names = (await readdir(outbox))
        .filter((name) => name.endsWith(".eml"))
        .sort()
        .reverse();
    } catch {
      names = [];
    }
    for (const name of names) {
      if (Number(name.split("-")[0]) / 1000 < since) break;
      const text = await readFile(path.join(outbox, name), "utf8");
      if (header(text, "To")?.toLowerCase() === address.toLowerCase() && header(text, "X-Plinthwick-Kind") === kind) {
        return header(text, "X-Plinthwick-Link");
      }
    }
    await sleep(100);
  }
  throw new Error(`no ${kind} mail to ${address} arrived in the outbox`);
}

/** REST calls of its own (Node, no browser), made as the given user. */
export async function signedInRest(email, password) {
  const { url, publishableKey } = backendSettings();
  const signIn = await fetch(`${url}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { apikey: publishableKey, "Content-Type": "application/json" },
    body: JSON.stringify({ email, password }),
  });
  if (!signIn.ok) throw new Error(`sign-in of ${email} failed: ${signIn.status} ${await signIn.text()}`);
  const { access_token: token } = await signIn.json();
  const headers = { apikey: publishableKey, Authorization: `Bearer ${token}`, "Content-Type": "application/json" };
  const answer = async (response) => {
    const text = await response.text();
    if (!response.ok) throw new Error(`${response.status} ${text}`);
    return text ? JSON.parse(text) : null;
  };
  return {
    headers,
    rpc: (name, args) =>
      fetch(`${url}/rest/v1/rpc/${name}`, { method: "POST", headers, body: JSON.stringify(args) }).then(answer),
    select: (table, query) => fetch(`${url}/rest/v1/${table}?${query}`, { headers }).then(answer),
  };
}

/** A plain task of the project, made through REST as the person of `rest`. */
export function createPlainTask(
  rest,
  { accountId, projectId, name, startDate, endDate, status = "backlog", agentIds = [] },
) {
  return rest.rpc("create_task_atomic", {
    p_account_id: accountId,
    p_project_id: projectId,
    p_task_id: null,
    p_task_data: {
      name,
      description: null,
      start_date: startDate,
      end_date: endDate,
      color: "#26314e",
      status,
      progress: 0,
      sort_order: 0,
      parent_task_id: null,
      code: false,
      create_git_branch: false,
      git_base_branch: null,
      difficulty: "medium",
      review_checklist: [],
      review_notes: "",
    },
    p_dependencies: [],
    p_assignee_ids: [],
    p_agent_ids: agentIds,
  });
}

/** A confirmed user with an account of their own, made through the operator's key. */
export async function createWorkingUser(email, password, accountName) {
  const { url } = backendSettings();
  const serviceKey = process.env.PLINTHWICK_SERVICE_KEY;
  if (!serviceKey) throw new Error("PLINTHWICK_SERVICE_KEY must name the running backend's service key");
  const created = await fetch(`${url}/auth/v1/admin/users`, {
    method: "POST",
    headers: { apikey: serviceKey, Authorization: `Bearer ${serviceKey}`, "Content-Type": "application/json" },
    body: JSON.stringify({ email, password, email_confirm: true }),
  });
  if (!created.ok) throw new Error(`creating ${email} failed: ${created.status} ${await created.text()}`);
  const rest = await signedInRest(email, password);
  return rest.rpc("create_account", { p_name: accountName });
}

/**
 * A confirmed user with an account of their own and REST calls as them; `tag`
 * names them. The address is unique across test files running side by side.
 */
export async function newPerson(tag) {
  const email = `${tag}-${Date.now().toString(36)}-${randomBytes(3).toString("hex")}@example.test`;
  const password = `${tag}-password`;
  const account = await createWorkingUser(email, password, `Studio ${tag}`);
  const rest = await signedInRest(email, password);
  const [profile] = await rest.select("profiles", `select=id&email=eq.${encodeURIComponent(email)}`);
  return { email, password, account, rest, id: profile.id };
}

/** Makes `member` a plain member of the owner's account. */
export async function joinAccount(owner, member) {
  const invite = await owner.rest.rpc("create_account_invite", { p_email: member.email, p_role: "member" });
  await member.rest.rpc("accept_account_invite", { p_token: (Array.isArray(invite) ? invite[0] : invite).token });
}

/** Makes `member` a member of the owner's account and of the owner's project. */
export async function joinProject(owner, member, projectId) {
  await joinAccount(owner, member);
  await owner.rest.rpc("add_project_member", { p_project_id: projectId, p_user_id: member.id });
}

/**
 * A scripted agent in a new team whose new work room it sits in, run by the
 * person's own computer (a desktop runner offering its provider), so that it
 * shows on the floor. Answers the agent and the room.
 */
export async function roomWithTeamAgent(person, { agentName, teamName, roomName, deviceId }) {
  const accountId = person.account.id;
  const structure = await person.rest.rpc("office_get_structure", { p_account_id: accountId });
  const agent = await person.rest.rpc("create_account_agent", {
    p_account_id: accountId,
    p_draft: { name: agentName, provider: "scripted", model: "scripted" },
  });
  const team = await person.rest.rpc("office_save_team", {
    p_account_id: accountId,
    p_team_id: null,
    p_name: teamName,
    p_description: null,
  });
  await person.rest.rpc("office_set_team_agent", { p_team_id: team, p_agent_id: agent.id, p_enabled: true });
  const room = await person.rest.rpc("office_create_room", {
    p_space_id: structure.spaces[0].id,
    p_name: roomName,
    p_kind: "work",
    p_access_mode: "inherit",
    p_team_ids: [],
    p_associated_team_ids: [team],
  });
  await person.rest.rpc("touch_desktop_runner", {
    p_device_id: deviceId,
    p_label: "Banco",
    p_platform: "linux",
    p_project_ids: [],
    p_providers: ["scripted"],
    p_remote_providers: [],
    p_shared_account_ids: [],
    p_isolation: "none",
  });
  return { agent, room: { ...room, id: room.id ?? room } };
}

/** Rows written with the operator's key: what no user may write directly, such as a plan's state. */
export function operatorRest() {
  const { url } = backendSettings();
  const serviceKey = process.env.PLINTHWICK_SERVICE_KEY;
  if (!serviceKey) throw new Error("PLINTHWICK_SERVICE_KEY must name the running backend's service key");
  const headers = {
    apikey: serviceKey,
    Authorization: `Bearer ${serviceKey}`,
    "Content-Type": "application/json",
    Prefer: "return=representation",
  };
  return {
    insert: async (table, rows) => {
      const response = await fetch(`${url}/rest/v1/${table}`, { method: "POST", headers, body: JSON.stringify(rows) });
      const text = await response.text();
      if (!response.ok) throw new Error(`inserting into ${table} failed: ${response.status} ${text}`);
      return JSON.parse(text);
    },
    /** Changes the rows the PostgREST filter (for example "id=eq.1") selects. */
    update: async (table, filter, values) => {
      const response = await fetch(`${url}/rest/v1/${table}?${filter}`, {
        method: "PATCH",
        headers,
        body: JSON.stringify(values),
      });
      const text = await response.text();
      if (!response.ok) throw new Error(`updating ${table} failed: ${response.status} ${text}`);
      return JSON.parse(text);
    },
  };
}

/** A new project of `person`'s with `draft` saved as its analysis draft, and with a scripted agent when asked. */
export async function projectWithAnalysisDraft(person, draft, { name = "Sito", scriptedAgent = false } = {}) {
  const projectId = await person.rest.rpc("create_project", {
    project_name: name,
    project_description: null,
    p_expected_account_id: person.account.id,
  });
  if (scriptedAgent)
    await person.rest.rpc("create_account_agent", {
      p_account_id: person.account.id,
      p_draft: { name: "Analista", provider: "scripted", model: "scripted" },
    });
  await person.rest.rpc("save_project_analysis", {
    p_account_id: person.account.id,
    p_project_id: projectId,
    p_document: draft,
    p_expected_revision: 0,
  });
  const [{ id: analysisId }] = await person.rest.select("project_analyses", `select=id&project_id=eq.${projectId}`);
  return { projectId, analysisId };
}
