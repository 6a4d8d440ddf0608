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
  };
}
