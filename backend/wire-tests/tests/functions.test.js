import { test } from 'node:test';
import assert from 'node:assert/strict';
import { admin, client, lastMailTo, signedInClient, uniqueEmail, url } from './helpers.js';

test('invite-account-member creates the invitation as the caller and mails its link', async () => {
  const owner = await signedInClient('fn-owner');
  const { data: account, error: created } = await owner.supabase.rpc('create_account', { p_name: 'Inviting team' });
  assert.equal(created, null);
  const invitee = uniqueEmail('fn-invitee');
  const { data, error } = await owner.supabase.functions.invoke('invite-account-member', {
    body: { email: invitee, role: 'member', permissions: null },
  });
  assert.equal(error, null);
  assert.equal(data.email, invitee);

  const { data: invites } = await admin().from('account_invites').select('token, account_id').eq('email', invitee);
  assert.equal(invites[0].account_id, account.id);
  const mail = lastMailTo(invitee);
  assert.equal(mail.kind, 'account_invite');
  assert.equal(mail.link, `${process.env.PLINTHWICK_SITE_URL}/accept-invite?token=${invites[0].token}`);
  assert.equal(mail.subject, 'Sei stato invitato in Inviting team', 'without a language the default, Italian');
});

test('the invitation mail opens the inviter\'s page in the inviter\'s language', async () => {
  const owner = await signedInClient('fn-lang');
  assert.equal((await owner.supabase.rpc('create_account', { p_name: 'Équipe\r\nBcc: x@y.z' })).error, null);
  const cases = [
    // page address the inviter names, language, link base, subject
    ['http://127.0.0.1:4173/', 'fr', 'http://127.0.0.1:4173', 'Invitation à rejoindre Équipe\r\nBcc: x@y.z'],
    ['plinthwick://app', 'de-CH', 'plinthwick://app', 'Einladung zu Équipe\r\nBcc: x@y.z'],
    ['https://evil.example', 'en', process.env.PLINTHWICK_SITE_URL, 'You have been invited to Équipe\r\nBcc: x@y.z'],
    ['plinthwick://other', 'xx', process.env.PLINTHWICK_SITE_URL, 'Sei stato invitato in Équipe\r\nBcc: x@y.z'],
  ];
  for (const [redirectTo, language, base, subject] of cases) {
    const invitee = uniqueEmail('fn-lang-invitee');
    const { error } = await owner.supabase.functions.invoke('invite-account-member', {
      body: { email: invitee, role: 'member', permissions: null, redirect_to: redirectTo, language },
    });
    assert.equal(error, null);
    const mail = lastMailTo(invitee);
    assert.ok(mail.link.startsWith(`${base}/accept-invite?token=`), `${redirectTo}: ${mail.link}`);
    assert.equal(mail.subject, subject);
    assert.doesNotMatch(mail.text.split('\r\n\r\n')[0], /^Bcc:/m, 'a line break in the name never starts a header');
  }
});

test('the procedure\'s checks apply to the caller, and failures answer {error}', async () => {
  const loner = await signedInClient('fn-loner');
  const refused = await loner.supabase.functions.invoke('invite-account-member', { body: { email: uniqueEmail('x') } });
  assert.equal(refused.error?.name, 'FunctionsHttpError');
  assert.equal(refused.error.context.status, 400);
  assert.deepEqual(await refused.error.context.json(), { error: 'Nessun account selezionato.' });

  const cases = [
    [client(), 'invite-account-member', { email: 'a@b.cd' }, 401, /Sign in to invite members/],
    [loner.supabase, 'office-room-chat', {}, 400, /phase must be route, reply or verify/],
    [loner.supabase, 'no-such-function', {}, 404, /Function not found: no-such-function/],
    [loner.supabase, 'invite-account-member', [1, 2], 400, /must be a JSON object/],
  ];
  for (const [caller, name, body, status, message] of cases) {
    const { error } = await caller.functions.invoke(name, { body });
    assert.equal(error.context.status, status, name);
    assert.match((await error.context.json()).error, message);
  }
  const noToken = await fetch(`${url}/functions/v1/invite-account-member`, { method: 'POST', body: '{}' });
  assert.equal(noToken.status, 401);
});
