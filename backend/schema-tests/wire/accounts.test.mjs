// The accounts schema as the web UI reaches it: supabase-js against the real
// server and database started by scripts/suites/21-backend-schema.sh, which
// passes their address and keys in the environment.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(new URL("../../../web/package.json", import.meta.url));
const { createClient } = require("@supabase/supabase-js");

const url = process.env.PLINTHWICK_BACKEND_URL;
const publishableKey = process.env.PLINTHWICK_PUBLISHABLE_KEY;
const serviceKey = process.env.PLINTHWICK_SERVICE_KEY;

// These tests use no realtime; a transport that refuses keeps Node 20 from
// asking for a WebSocket implementation.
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
const suffix = Date.now().toString(36);

async function signedInUser(name) {
  const email = `${name}.${suffix}@test.local`;
  const created = await admin.auth.admin.createUser({ email, password, email_confirm: true });
  assert.equal(created.error, null, `create ${name}: ${created.error?.message}`);
  const client = newClient(publishableKey);
  const signedIn = await client.auth.signInWithPassword({ email, password });
  assert.equal(signedIn.error, null, `sign in ${name}: ${signedIn.error?.message}`);
  return { client, id: signedIn.data.user.id, email };
}

describe("accounts through supabase-js", () => {
  let alice;
  let bob;
  let carol;
  let alfa;

  before(async () => {
    [alice, bob, carol] = await Promise.all(["alice", "bob", "carol"].map(signedInUser));
  });
  after(async () => {
    await Promise.all([alice, bob, carol].map((user) => user?.client.auth.signOut()));
  });

  it("gives a new user an approved profile", async () => {
    const { data, error } = await alice.client.from("profiles").select("*").eq("id", alice.id).maybeSingle();
    assert.equal(error, null);
    assert.equal(data.email, alice.email);
    assert.equal(data.status, "approved");
    const ensured = await alice.client.rpc("ensure_my_profile");
    assert.equal(ensured.error, null);
  });

  it("creates an account and lists it with the caller's role", async () => {
    const created = await alice.client.rpc("create_account", { p_name: "Alfa" });
    assert.equal(created.error, null);
    const listed = await alice.client.rpc("list_my_accounts");
    assert.deepEqual(listed.data.map((account) => [account.name, account.role]), [["Alfa", "owner"]]);
    alfa = listed.data[0].id;
    const profile = await alice.client.from("profiles").select("current_account_id").eq("id", alice.id).single();
    assert.equal(profile.data.current_account_id, alfa);
    assert.equal((await carol.client.rpc("create_account", { p_name: "Beta" })).error, null);
  });

  // A procedure returning one row answers one JSON object, as the REST layer
  // of a hosted project does; the UI reads the created account's id from it.
  it("answers a procedure that returns one row with an object", async () => {
    const { data } = await carol.client.rpc("ensure_my_profile");
    assert.equal(data.id, carol.id);
  });

  it("lets an invited user join with the invitation's role", async () => {
    const invited = await alice.client.rpc("create_account_invite", { p_email: bob.email, p_role: "member", p_permissions: null });
    assert.equal(invited.error, null);
    const invites = await alice.client.from("account_invites").select("token, role")
      .eq("account_id", alfa).gt("expires_at", new Date().toISOString()).order("created_at", { ascending: false });
    assert.deepEqual(invites.data.map((invite) => invite.role), ["member"]);
    const { token } = invites.data[0];
    assert.equal((await bob.client.rpc("accept_account_invite", { p_token: token })).error, null);
    const listed = await bob.client.rpc("list_my_accounts");
    assert.deepEqual(listed.data.map((account) => [account.id, account.role]), [[alfa, "member"]]);
    const again = await bob.client.rpc("accept_account_invite", { p_token: token });
    assert.equal(again.error.message, "Invito non valido o scaduto");
  });

  it("keeps each account's rows to its members", async () => {
    const accounts = await alice.client.from("accounts").select("id, name");
    assert.deepEqual(accounts.data, [{ id: alfa, name: "Alfa" }]);
    const profiles = await alice.client.from("profiles").select("id").in("id", [bob.id, carol.id]);
    assert.deepEqual(profiles.data, [{ id: bob.id }]);
    const members = await carol.client.from("account_members").select("*", { count: "exact", head: true }).eq("account_id", alfa);
    assert.equal(members.count, 0);
  });

  it("refuses a member's attempt to raise their own rights", async () => {
    const role = await bob.client.from("account_members").update({ role: "owner" }).eq("user_id", bob.id);
    assert.equal(role.error.code, "42501");
    const status = await bob.client.from("profiles").update({ status: "approved", current_account_id: null }).eq("id", bob.id);
    assert.equal(status.error.code, "42501");
    const procedure = await bob.client.rpc("set_account_member_role", { p_user_id: bob.id, p_role: "manager" });
    assert.equal(procedure.error.code, "42501");
    assert.equal(procedure.error.message, "Solo il proprietario dell'account può gestire ruoli, permessi e membri.");
  });

  it("lets a user write the display fields of their own profile", async () => {
    const { error } = await bob.client.from("profiles").update({ full_name: "Roberto", locale: "it" }).eq("id", bob.id);
    assert.equal(error, null);
    const { data } = await alice.client.from("profiles").select("full_name").eq("id", bob.id).single();
    assert.equal(data.full_name, "Roberto");
  });

  it("answers an anonymous caller with nothing", async () => {
    const { data, error } = await newClient(publishableKey).rpc("list_my_accounts");
    assert.ok(error || (Array.isArray(data) && data.length === 0));
  });
});
