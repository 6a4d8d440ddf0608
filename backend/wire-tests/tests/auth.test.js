import { test } from 'node:test';
import assert from 'node:assert/strict';
import { client, admin, uniqueEmail, lastMailTo, openLink, signedInClient, url, anonKey } from './helpers.js';

const appUrl = 'http://127.0.0.1:5173/app';
const password = 'correct-horse-battery';

test('sign-up needs the confirmation link before sign-in', async () => {
  const supabase = client();
  const email = uniqueEmail('signup');
  const signUp = await supabase.auth.signUp({ email, password, options: { data: { full_name: 'Ada' }, emailRedirectTo: appUrl } });
  assert.equal(signUp.error, null, JSON.stringify(signUp.error));
  assert.equal(signUp.data.session, null);
  assert.equal(signUp.data.user.email, email);
  assert.equal(signUp.data.user.user_metadata.full_name, 'Ada');

  const early = await supabase.auth.signInWithPassword({ email, password });
  assert.equal(early.error.code, 'email_not_confirmed');

  const mail = lastMailTo(email);
  assert.equal(mail.kind, 'signup');
  assert.ok(mail.link.startsWith(`${url}/auth/v1/verify?`), mail.link);
  const opened = await openLink(mail.link);
  assert.equal(opened.status, 303);
  assert.ok(opened.location.startsWith(appUrl + '#'), opened.location);
  assert.equal(opened.fragment.get('type'), 'signup');
  const fromLink = client();
  const { data: restored } = await fromLink.auth.setSession({
    access_token: opened.fragment.get('access_token'),
    refresh_token: opened.fragment.get('refresh_token'),
  });
  assert.equal(restored.user.email, email);
  assert.ok(restored.user.email_confirmed_at);

  const again = await openLink(mail.link);
  assert.match(again.location, /#error=access_denied&error_code=otp_expired/);

  const signIn = await supabase.auth.signInWithPassword({ email, password });
  assert.equal(signIn.error, null);
  assert.equal(signIn.data.user.id, signUp.data.user.id);

  const duplicate = await client().auth.signUp({ email, password });
  assert.equal(duplicate.error.code, 'user_already_exists');
});

test('sign-in and sign-up errors carry the codes the client maps', async () => {
  const { email } = await signedInClient('errors');
  const cases = [
    [() => client().auth.signInWithPassword({ email, password: 'wrong-password' }), 400, 'invalid_credentials'],
    [() => client().auth.signInWithPassword({ email: uniqueEmail('nobody'), password }), 400, 'invalid_credentials'],
    [() => client().auth.signUp({ email: uniqueEmail('weak'), password: '123' }), 422, 'weak_password'],
    [() => client().auth.signUp({ email: 'not-an-address', password }), 400, 'email_address_invalid'],
  ];
  for (const [run, status, code] of cases) {
    const { error } = await run();
    assert.equal(error.status, status, code);
    assert.equal(error.code, code);
  }
  const { error: weak } = await client().auth.signUp({ email: uniqueEmail('weak'), password: '123' });
  assert.equal(weak.name, 'AuthWeakPasswordError');
  assert.deepEqual(weak.reasons, ['length']);
});

test('refresh rotates the token and a spent token ends the session', async () => {
  const { supabase, session } = await signedInClient('refresh');
  const first = session.refresh_token;
  const { data: rotated, error } = await supabase.auth.refreshSession();
  assert.equal(error, null);
  assert.notEqual(rotated.session.refresh_token, first);

  const reuse = await client().auth.refreshSession({ refresh_token: first });
  assert.equal(reuse.error.code, 'refresh_token_already_used');
  const child = await client().auth.refreshSession({ refresh_token: rotated.session.refresh_token });
  assert.equal(child.error.code, 'refresh_token_not_found');
  const { error: gone } = await client().auth.getUser(rotated.session.access_token);
  assert.equal(gone.name, 'AuthSessionMissingError');
});

test('user update: metadata, password (not the same one), e-mail through a link', async () => {
  const { supabase, email } = await signedInClient('update');
  const meta = await supabase.auth.updateUser({ data: { theme: 'dark' } });
  assert.equal(meta.data.user.user_metadata.theme, 'dark');

  const same = await supabase.auth.updateUser({ password });
  assert.equal(same.error.code, 'same_password');
  const changed = await supabase.auth.updateUser({ password: 'another-long-password' });
  assert.equal(changed.error, null);
  assert.equal((await client().auth.signInWithPassword({ email, password: 'another-long-password' })).error, null);

  const newEmail = uniqueEmail('moved');
  const moving = await supabase.auth.updateUser({ email: newEmail });
  assert.equal(moving.data.user.new_email, newEmail);
  assert.equal(moving.data.user.email, email);
  const opened = await openLink(lastMailTo(newEmail).link);
  assert.equal(opened.status, 303);
  const { data } = await client().auth.getUser(opened.fragment.get('access_token'));
  assert.equal(data.user.email, newEmail);
});

test('password recovery through the outbox link', async () => {
  const { email } = await signedInClient('recover');
  const asked = await client().auth.resetPasswordForEmail(email, { redirectTo: appUrl });
  assert.equal(asked.error, null);
  const unknown = await client().auth.resetPasswordForEmail(uniqueEmail('ghost'));
  assert.equal(unknown.error, null, 'an unknown address gets the same answer');

  const again = await client().auth.resetPasswordForEmail(email);
  assert.equal(again.error.code, 'over_email_send_rate_limit');
  assert.equal(again.error.status, 429);

  const opened = await openLink(lastMailTo(email).link);
  assert.equal(opened.fragment.get('type'), 'recovery');
  const recovering = client();
  await recovering.auth.setSession({
    access_token: opened.fragment.get('access_token'),
    refresh_token: opened.fragment.get('refresh_token'),
  });
  assert.equal((await recovering.auth.updateUser({ password: 'brand-new-password' })).error, null);
  assert.equal((await client().auth.signInWithPassword({ email, password: 'brand-new-password' })).error, null);
});

test('link mails speak the user\'s language, else the browser\'s, else Italian', async () => {
  const cases = [
    // saved locale, Accept-Language, subject
    ['es', 'de', 'Restablece tu contraseña'],
    [null, 'fr-CA, en;q=0.5', 'Réinitialisez votre mot de passe'],
    [null, 'de;q=0, en', 'Reset your password'],
    [null, null, 'Reimposta la tua password'],
  ];
  for (const [locale, acceptLanguage, subject] of cases) {
    const email = uniqueEmail('mail-language');
    const made = await admin().auth.admin.createUser({
      email, password, email_confirm: true, user_metadata: locale ? { locale } : {},
    });
    assert.equal(made.error, null);
    const headers = acceptLanguage ? { 'Accept-Language': acceptLanguage } : {};
    assert.equal((await client(anonKey, { global: { headers } }).auth.resetPasswordForEmail(email)).error, null);
    assert.equal(lastMailTo(email).subject, subject, `${locale} / ${acceptLanguage}`);
  }
});

test('links may open the desktop application through its own scheme', async () => {
  const { email } = await signedInClient('desktop-link');
  await client().auth.resetPasswordForEmail(email, { redirectTo: 'plinthwick://app/reset-password' });
  const opened = await openLink(lastMailTo(email).link);
  assert.ok(opened.location.startsWith('plinthwick://app/reset-password#'), opened.location);
});

test('links only redirect to the site or loopback', async () => {
  const { email } = await signedInClient('redirect');
  await client().auth.resetPasswordForEmail(email, { redirectTo: 'https://evil.example/steal' });
  const { link } = lastMailTo(email);
  assert.ok(!link.includes('evil.example'), link);
  const opened = await openLink(link);
  assert.ok(opened.location.startsWith(process.env.PLINTHWICK_SITE_URL), opened.location);
});

test('sign-out: local ends one session, global ends them all', async () => {
  const { email } = await signedInClient('signout');
  const sessions = [];
  for (let i = 0; i < 3; i += 1) {
    const supabase = client();
    const { data } = await supabase.auth.signInWithPassword({ email, password });
    sessions.push({ supabase, session: data.session });
  }
  assert.equal((await sessions[0].supabase.auth.signOut({ scope: 'local' })).error, null);
  assert.equal((await client().auth.refreshSession({ refresh_token: sessions[0].session.refresh_token })).error.code,
    'refresh_token_not_found');
  assert.equal((await client().auth.getUser(sessions[1].session.access_token)).error, null);

  assert.equal((await sessions[1].supabase.auth.signOut()).error, null);
  for (const { session } of sessions.slice(1)) {
    assert.equal((await client().auth.getUser(session.access_token)).error.name, 'AuthSessionMissingError');
  }
});

test('invitations: service key only, accepted through the link', async () => {
  const email = uniqueEmail('invited');
  const refused = await client().auth.admin.inviteUserByEmail(email);
  assert.equal(refused.error.status, 403);
  assert.equal(refused.error.code, 'not_admin');

  const invited = await admin().auth.admin.inviteUserByEmail(email, { data: { role_hint: 'member' }, redirectTo: appUrl });
  assert.equal(invited.error, null, JSON.stringify(invited.error));
  assert.ok(invited.data.user.invited_at);
  const opened = await openLink(lastMailTo(email).link);
  assert.equal(opened.fragment.get('type'), 'invite');
  const accepting = client();
  await accepting.auth.setSession({
    access_token: opened.fragment.get('access_token'),
    refresh_token: opened.fragment.get('refresh_token'),
  });
  assert.equal((await accepting.auth.updateUser({ password })).error, null);
  const signIn = await client().auth.signInWithPassword({ email, password });
  assert.equal(signIn.data.user.user_metadata.role_hint, 'member');
});

test('settings and the services that are not available yet', async () => {
  const settings = await (await fetch(`${url}/auth/v1/settings`, { headers: { apikey: anonKey } })).json();
  assert.equal(settings.external.email, true);
  assert.equal(settings.mailer_autoconfirm, false);
  const storage = await fetch(`${url}/storage/v1/object/move`, { method: 'POST', headers: { apikey: anonKey } });
  assert.equal(storage.status, 501);
  assert.match((await storage.json()).message, /not available yet/);
  const otp = await client().auth.signInWithOtp({ email: uniqueEmail('otp') });
  assert.equal(otp.error.status, 400);
  assert.match(otp.error.message, /not available yet/);
  const noKey = await fetch(`${url}/auth/v1/settings`);
  assert.equal(noKey.status, 401);
});

test('admin: update a user (ban, metadata, password) and list users', async () => {
  const { email, session } = await signedInClient('managed');
  const id = session.user.id;
  const updated = await admin().auth.admin.updateUserById(id, { app_metadata: { plan: 'team' }, ban_duration: '1h' });
  assert.equal(updated.error, null, JSON.stringify(updated.error));
  assert.equal(updated.data.user.app_metadata.plan, 'team');
  assert.equal(updated.data.user.app_metadata.provider, 'email');
  assert.equal((await client().auth.signInWithPassword({ email, password })).error.code, 'user_banned');

  await admin().auth.admin.updateUserById(id, { ban_duration: 'none', password: 'reset-by-admin' });
  assert.equal((await client().auth.signInWithPassword({ email, password: 'reset-by-admin' })).error, null);

  const refused = await client().auth.admin.updateUserById(id, { app_metadata: { role: 'owner' } });
  assert.equal(refused.error.code, 'not_admin');

  const { data: page, error } = await admin().auth.admin.listUsers({ page: 1, perPage: 2 });
  assert.equal(error, null);
  assert.equal(page.users.length, 2);
  assert.ok(page.total >= 2);
  assert.equal(page.nextPage, 2);
});
